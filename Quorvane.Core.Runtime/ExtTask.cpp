/*
 * Builds every wait on one polling loop: WaitFrames and WaitSeconds turn their delay into an end
 * mark on an engine counter and hand WaitUntil a predicate that compares against it. They run
 * their own callback after that wait, so an exception from it skips the callback.
 */
#include "ExtTask.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/async/Delay.h"

namespace Quorvane {
namespace {

void ThrowIfCancelled() {
  if (ExtTask::globalToken.get_token().stop_requested()) throw engine::OperationCanceledException();
}

void LogFailure(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    engine::Log::Exception(ex);
  } catch (...) {
    engine::Log::Exception("unknown exception");
  }
}

}  // namespace

void ExtTask::LogFailures(const std::vector<std::exception_ptr>& failures) {
  for (const auto& e : failures) LogFailure(e);
}

// A predicate that already holds completes without any delay. Cancellation is checked before the
// first poll and again before the callback.
engine::Task<void> ExtTask::WaitUntil(std::function<bool()> predicate, int sleep, std::function<void()> call) {
  ThrowIfCancelled();
  // 0 would check again without ever yielding.
  const double seconds = std::max(sleep, 1) / 1000.0;
  while (!predicate()) co_await engine::Delay(seconds, globalToken.get_token());
  ThrowIfCancelled();
  if (call) call();
}

engine::Task<void> ExtTask::WaitFrames(int delayFrames, int sleep, std::function<void()> call) {
  // With frameCount 10 and delayFrames 1 the mark is 10, so the wait ends at frame 11; with
  // delayFrames 0 it is 9 and the wait ends at once.
  const float endFrame = static_cast<float>(engine::Time::frameCount + delayFrames - 1);
  co_await WaitUntil([endFrame] { return static_cast<float>(engine::Time::frameCount) > endFrame; }, sleep);
  if (call) call();
}

engine::Task<void> ExtTask::WaitSeconds(float delaySeconds, bool unscaled, std::function<void()> call) {
  if (unscaled) {
    const float end = engine::Time::unscaledTime + delaySeconds;
    co_await WaitUntil([end] { return engine::Time::unscaledTime > end; }, 1);
  } else {
    const float end = engine::Time::time + delaySeconds;
    co_await WaitUntil([end] { return engine::Time::time > end; }, 1);
  }
  if (call) call();
}

void ExtTask::ResetGlobalToken() {
  // Headless (batch) runs keep the old source uncancelled.
  if (!engine::Application::isHeadless && !globalToken.stop_requested()) globalToken.request_stop();
  // A stopped source cannot be re-armed; without a new one every later wait would throw at its
  // first check.
  globalToken = std::stop_source();
}

}  // namespace Quorvane
