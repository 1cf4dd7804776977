#pragma once
// Moves work between threads. Any thread can hand an action to the main thread, where a loop
// started after the first scene has loaded runs every waiting action once per frame; or run an
// action on a new dedicated thread of a chosen priority. No long-lived worker thread exists.
// Queued actions run in the order they were queued, across threads (see MpscQueue.h).
#include <functional>

#include "TaskDelegate.h"

namespace Quorvane {

enum class ThreadPriority { Lowest = 0, BelowNormal = 1, Normal = 2, AboveNormal = 3, Highest = 4 };

class MnThread {
 public:
  static void ExecuteInThread(std::function<void()> call, bool useMainThread = true,
                              ThreadPriority priority = ThreadPriority::Normal);

 private:
  friend struct MnThreadAccess;  // tests, and the program's start-up
  static void Register();
  static engine::Task<void> InitAfterSceneLoad(object value);
  static engine::Task<void> AsyncUpdate();
  static void DrainOnce();
  static const bool hooked_;  // registration with the program's start-up sequence
};

// Applies one of the five priorities to the calling thread where the OS allows it; a refusal
// (no privilege for a higher priority) leaves the thread as it was and is logged once per
// level. A value outside the five throws std::invalid_argument (as ExecuteInThread does before
// it queues or starts anything).
bool ApplyThreadPriority(ThreadPriority priority);

}  // namespace Quorvane
