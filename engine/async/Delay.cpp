/*
 * Keeps pending waits in one mutex-guarded map keyed by due time and ends them from the frame
 * loop. Delay adds an entry and hands out its task; Tick takes out the entries that are due or
 * stopped and posts their outcomes to the main thread, after releasing the lock.
 */
#include "engine/async/Delay.h"

#include <climits>
#include <map>
#include <mutex>
#include <vector>

#include "engine/Engine.h"
#include "engine/Time.h"

namespace engine {
namespace {

struct Entry {
  double due;
  std::stop_token token;
  TaskCompletionSource<void> source;
};

struct Timer {
  std::mutex mutex;
  std::multimap<double, Entry> entries;  // by due time, then by adding order
};

Timer& TheTimer() {
  static Timer timer;
  return timer;
}

void EnsureHooked() {
  // First in the input step: the clocks have just advanced, and what is posted here runs in
  // this frame's drain.
  static const bool hooked = (Engine::AddStageHook(FrameStage::Input, &DelayTimer::Tick, INT_MIN), true);
  (void)hooked;
}

}  // namespace

Task<void> Delay(double seconds, std::stop_token token) {
  if (token.stop_requested()) return Task<void>::FromCanceled();
  // Written as a negation so that NaN also completes at once and never becomes a map key.
  if (!(seconds > 0.0)) return Task<void>::CompletedTask();
  EnsureHooked();
  Entry e{Time::realtimeSinceStartup() + seconds, std::move(token), {}};
  auto task = e.source.GetTask();
  auto& t = TheTimer();
  std::lock_guard lock(t.mutex);
  t.entries.emplace(e.due, std::move(e));
  return task;
}

void DelayTimer::Tick() {
  const double now = Time::realtimeSinceStartup();
  std::vector<Entry> elapsed, cancelled;
  {
    auto& t = TheTimer();
    std::lock_guard lock(t.mutex);
    // Walks the whole map, since a stopped token may belong to an entry due much later. The token
    // is tested first, so an entry both stopped and due ends cancelled.
    for (auto it = t.entries.begin(); it != t.entries.end();) {
      if (it->second.token.stop_requested()) {
        cancelled.push_back(std::move(it->second));
        it = t.entries.erase(it);
      } else if (it->first <= now) {
        elapsed.push_back(std::move(it->second));
        it = t.entries.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& e : cancelled) MainThread::Post([s = e.source]() mutable { s.TrySetCanceled(); });
  for (auto& e : elapsed) MainThread::Post([s = e.source]() mutable { s.TrySetResult(); });
}

size_t DelayTimer::Pending() {
  auto& t = TheTimer();
  std::lock_guard lock(t.mutex);
  return t.entries.size();
}

void DelayTimer::Clear() {
  // Declared before the lock, so destroyed after its release: dropping the sources tears down
  // waiting frames, whose destructors may call back into this timer and need the mutex.
  std::multimap<double, Entry> dropped;
  auto& t = TheTimer();
  std::lock_guard lock(t.mutex);
  dropped.swap(t.entries);
}

}  // namespace engine
