#pragma once
// Application facts and notifications: persistent data folder, quitting, focus and pause,
// screen size and safe area, the device identifier, and the start-up moments at which the
// libraries' registration hooks run.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/Rect.h"
#include "engine/Signal.h"

namespace engine {

enum class StartupMoment {
  SubsystemRegistration,
  AfterAssembliesLoaded,
  BeforeSplashScreen,
  BeforeSceneLoad,
  AfterSceneLoad,
  Count
};

class Application {
 public:
  // $XDG_DATA_HOME/zarnick, default ~/.local/share/zarnick, or what --data-dir set.
  static const std::filesystem::path& persistentDataPath();
  static void SetPersistentDataPath(std::filesystem::path path);

  static inline bool isHeadless = true;
  static inline bool isPlaying = true;
  static inline bool isEditor = false;
  static inline std::string version = "0.1.0";
  static inline std::string buildNumber = "1";

  // Raised by Quit() before the host stops; the host polls QuitRequested().
  static Signal<>& quitting();
  static Signal<bool>& focusChanged();  // payload: has focus
  static Signal<bool>& pauseChanged();  // payload: is paused
  static void Quit();
  static bool QuitRequested() { return quitRequested_; }
  static void ResetQuit() { quitRequested_ = false; }

  // Registry of start-up hooks, run by the program at each moment in registration order.
  static void RegisterStartupHook(StartupMoment moment, std::function<void()> hook);
  static void RunStartupHooks(StartupMoment moment);
  static void ClearStartupHooks();

  // Derived from /etc/machine-id (hashed with an application salt); never the raw value.
  static const std::string& deviceUniqueIdentifier();

  // Opens a file or folder with the desktop's default handler (xdg-open); false when none.
  static bool OpenURL(const std::string& pathOrUrl);

 private:
  static inline bool quitRequested_ = false;
};

// Screen size in pixels (the window, or the headless host's virtual screen) and safe area
// (origin bottom-left). The windowed host writes them each frame; a flag simulates a notch.
struct Screen {
  static inline int width = 540;
  static inline int height = 960;
  static inline float dpi = 96.0f;
  static inline Rect safeArea{0, 0, 540, 960};
  static void SetSize(int w, int h, bool resetSafeArea = true);
};

}  // namespace engine
