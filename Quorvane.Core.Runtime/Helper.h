#pragma once
// Numbers are formatted with "." on every thread, whatever the user's locale: the culture
// fix makes a copy of the invariant ("C") number format the process-wide locale, the current
// thread's locale, and the default of threads started later. It runs at start-up and again
// after every pause and focus change, at most once per distinct unscaled time.
#include <locale>
#include <optional>

#include "ExtTask.h"
#include "TaskDelegate.h"

namespace Quorvane::Core::Runtime {

class Helper {
 public:
  // The culture the fix applies; none until the first fix.
  static inline std::optional<std::locale> customCulture;

  static void FixCultureInfo();
  static void Register();  // subsystem registration
  // How many times the culture was actually applied (a second call at one moment is free).
  static int AppliedCount() { return appliedCount; }

  // |a - b| < max(0.000001 * max(|a|, |b|), 8 * the smallest positive float).
  static bool Approximately(float a, float b);

 private:
  static engine::Task<void> InitBeforeSceneLoad(object value);
  static engine::Task<void> OnApplication_Pause(bool pauseStatus);
  static engine::Task<void> OnApplication_Focus(bool hasFocus);

  static inline float timeFixCultureInfo = -1.0f;
  static inline int appliedCount = 0;
};

}  // namespace Quorvane::Core::Runtime
