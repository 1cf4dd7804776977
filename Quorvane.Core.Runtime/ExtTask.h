#pragma once
// Small toolkit for asynchronous code on the main thread: waits for a condition, a number of
// frames or seconds, the shared finished task, a wrapper that turns a task's failures into
// log lines, and markers for tasks that are started and not awaited. Every wait polls and
// observes one process-wide cancellation source, so all pending waits can be cancelled at once.
#include <functional>
#include <stop_token>
#include <vector>

#include "engine/async/Task.h"

namespace Quorvane {

class ExtTask {
 public:
  // Read anew at every check, so replacing it affects the checks made afterwards.
  static inline std::stop_source globalToken;

  template <class T>
  [[deprecated("use NoWait()")]] static void Skip(const engine::Task<T>&) {}
  template <class T>
  static void NoWait(const engine::Task<T>&) {}

  // Completes when `task` has ended; every inner failure of a faulted task is logged through
  // the engine's exception log, in order. A cancelled task is not a failure: nothing is logged.
  template <class T>
  static engine::Task<void> CaptureErrors(engine::Task<T> task) {
    if (!task) throw engine::NullTaskException();
    try {
      co_await task;
    } catch (...) {
    }
    if (task.IsFaulted()) LogFailures(task.Failures());
  }

  static engine::Task<void> WaitUntil(std::function<bool()> predicate, int sleep = 100, std::function<void()> call = {});
  static engine::Task<void> WaitFrames(int delayFrames = 1, int sleep = 1, std::function<void()> call = {});
  static engine::Task<void> WaitSeconds(float delaySeconds = 0.0f, bool unscaled = false, std::function<void()> call = {});
  static const engine::Task<void>& WaitInstant() { return engine::Task<void>::CompletedTask(); }

 private:
  friend struct ExtTaskAccess;  // tests
  static void ResetGlobalToken();
  static void LogFailures(const std::vector<std::exception_ptr>& failures);
};

}  // namespace Quorvane
