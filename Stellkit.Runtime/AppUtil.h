#pragma once
// The library's process-wide tick and safe-area watch.
//
// CallUpdate is raised once per frame with the frame's delta time while the application plays;
// CallSafeAreaChange whenever the screen's safe area differs from the one seen last, checked
// once per second (so the first check, one second after start, always fires). The first use
// of AppUtil (its registration at start-up) creates the save folder and starts both loops; the
// boot phase after the code is loaded makes sure they run. Each loop runs at most once at a time.
// The editor tick exists for editor tooling; in a build it ends at once and nothing starts it.
#include "QuorApp.h"
#include "engine/Rect.h"
#include "engine/Signal.h"
#include "engine/async/Task.h"

namespace Stellkit {

class AppUtil {
 public:
  static inline engine::Signal<float> CallUpdate;
  static inline engine::Signal<float> CallEditorUpdate;
  static inline engine::Signal<> CallSafeAreaChange;
  static inline engine::Rect lastSafeArea{0, 0, 0, 0};

  static bool HasFocus() { return true; }

  // At subsystem registration: joins the boot phase after the code is loaded (order -1).
  static void Register();
  static engine::Task<void> InitAfterAssembliesLoaded(Quorvane::object value);

  static engine::Task<void> TickUpdate();
  static engine::Task<void> TickEditor();
  static engine::Task<void> CheckSafeArea();

  // Starts whichever of the two loops is not running.
  static void StartLoops();
  static bool IsTickRunning() { return tickRunning_; }
  static bool IsSafeAreaWatchRunning() { return safeAreaRunning_; }

 private:
  static void EnsureInitialized();
  static inline bool initialized_ = false;
  static inline bool tickRunning_ = false;
  static inline bool safeAreaRunning_ = false;
};

}  // namespace Stellkit
