// Waits by frames, seconds and predicate; the process-wide cancellation; CaptureErrors.
#include <stdexcept>

#include "CoreTest.h"
#include "engine/Application.h"
#include "engine/async/WhenAll.h"

namespace Quorvane {
// Starts waits and then steps frames by hand, so each test knows the frame or clock value at which
// a wait should end. The outcome is read from the task's state and from flags set by the
// callbacks. The waits share ExtTask::globalToken, which one test stops and another replaces
// through the access struct; the base fixture installs a fresh source before and after each test.
struct ExtTaskAccess {
  static void ResetGlobalToken() { ExtTask::ResetGlobalToken(); }
};
}  // namespace Quorvane

using namespace Quorvane;
using engine::Task;
using engine::Time;

namespace {

class ExtTaskTest : public coretest::CoreTest {
 protected:
  engine::HeadlessHost exact{0.0625f};  // exact in binary: clocks land on the boundaries
};

TEST_F(ExtTaskTest, WaitFramesEndsOnceTheCounterHasAdvancedByN) {
  for (int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    exact.RunFrames(2);
    const int64_t start = Time::frameCount;
    int64_t endedIn = -1;
    auto wait = ExtTask::WaitFrames(n, 1, [&] { endedIn = Time::frameCount; });
    if (n == 0) {
      EXPECT_TRUE(wait.IsCompletedSuccessfully());  // before it returns
    }
    // Five frames are more than the longest wait needs, so the callback must have noted its own
    // frame. For n = 3 it records start + 3 although the counter goes on to start + 5.
    exact.RunFrames(5);
    EXPECT_TRUE(wait.IsCompletedSuccessfully());
    EXPECT_EQ(endedIn, start + n);
  }
}

TEST_F(ExtTaskTest, ScaledSecondsStandStillAtTimeScaleZeroUnscaledDoNot) {
  exact.Step();
  bool scaledDone = false, unscaledDone = false;
  auto scaled = ExtTask::WaitSeconds(0.5f, false, [&] { scaledDone = true; });
  auto unscaled = ExtTask::WaitSeconds(0.5f, true, [&] { unscaledDone = true; });
  Time::timeScale = 0.0f;
  // Eight steps of 0.0625 add up to 0.5, which is not yet greater than 0.5. The ninth brings
  // 0.5625 and ends the unscaled wait.
  exact.RunFrames(8);  // exactly 0.5 s: the comparison is strictly greater
  EXPECT_FALSE(unscaledDone);
  exact.Step();
  EXPECT_TRUE(unscaledDone);
  exact.RunFrames(20);
  EXPECT_FALSE(scaledDone);
  EXPECT_FALSE(scaled.IsCompleted());

  // The 29 frames at scale zero added nothing to the scaled clock, so this wait still needs its
  // full nine steps: eight reach 0.5 and the ninth passes it.
  Time::timeScale = 1.0f;
  exact.RunFrames(8);
  EXPECT_FALSE(scaledDone);
  exact.Step();
  EXPECT_TRUE(scaledDone);
  EXPECT_TRUE(scaled.IsCompletedSuccessfully());
}

TEST_F(ExtTaskTest, WaitUntilChecksOncePerFrameAndRunsItsCallAtTheEnd) {
  int checks = 0, calls = 0;
  // The predicate holds at the first check, so the wait ends and its callback runs before the call
  // returns; the interval of 100 frames never comes into play.
  auto already = ExtTask::WaitUntil([&] { return ++checks > 0; }, 100, [&] { ++calls; });
  EXPECT_TRUE(already.IsCompletedSuccessfully());
  EXPECT_EQ(calls, 1);

  checks = 0;
  bool ready = false;
  auto wait = ExtTask::WaitUntil(
      [&] {
        ++checks;
        return ready;
      },
      0, [&] { ++calls; });  // sleep 0 acts as 1
  exact.RunFrames(3);
  EXPECT_EQ(checks, 4);  // the first check, then one per frame
  ready = true;
  exact.Step();
  EXPECT_TRUE(wait.IsCompletedSuccessfully());
  EXPECT_EQ(calls, 2);

  // The predicate throws during the first check, yet the call returns normally and the exception
  // is held in the task. A throwing end callback behaves the same way below.
  auto broken = ExtTask::WaitUntil([]() -> bool { throw std::runtime_error("bad predicate"); });
  EXPECT_TRUE(broken.IsFaulted());
  auto badCall = ExtTask::WaitFrames(0, 1, [] { throw std::runtime_error("bad call"); });
  EXPECT_TRUE(badCall.IsFaulted());
}

TEST_F(ExtTaskTest, TheGlobalTokenCancelsEveryPendingWaitAndWhoeverAwaitsIt) {
  bool called = false, awaiterSawCancel = false;
  auto frames = ExtTask::WaitFrames(10, 1, [&] { called = true; });
  auto seconds = ExtTask::WaitSeconds(5.0f, true, [&] { called = true; });
  auto awaitIt = [&]() -> Task<void> {  // named: the coroutine reads its captures through it
    try {
      co_await ExtTask::WaitUntil([] { return false; });
    } catch (const engine::OperationCanceledException&) {
      awaiterSawCancel = true;
      // Passing the exception on is what makes the awaiting task end as canceled; swallowing it
      // would let the task complete normally.
      throw;
    }
  };
  auto awaiter = awaitIt();
  exact.Step();
  ExtTask::globalToken.request_stop();
  exact.Step();
  EXPECT_TRUE(frames.IsCanceled());
  EXPECT_TRUE(seconds.IsCanceled());
  EXPECT_TRUE(awaiter.IsCanceled());
  EXPECT_TRUE(awaiterSawCancel);
  EXPECT_FALSE(called);
  // A wait of zero frames otherwise completes successfully at once, so the cancelled state here
  // comes from the token alone.
  EXPECT_TRUE(ExtTask::WaitFrames(0).IsCanceled());  // a cancelled token ends new waits at once
}

TEST_F(ExtTaskTest, ResetCancelsPendingWaitsOutsideBatchModeAndLaterWaitsRun) {
  engine::Application::isHeadless = false;
  bool pendingCalled = false, laterCalled = false;
  auto pending = ExtTask::WaitFrames(3, 1, [&] { pendingCalled = true; });
  // The pending wait holds a token of the old source, which is stopped here, while the next wait
  // takes its token from the new one.
  ExtTaskAccess::ResetGlobalToken();
  auto later = ExtTask::WaitFrames(3, 1, [&] { laterCalled = true; });
  exact.RunFrames(4);
  EXPECT_TRUE(pending.IsCanceled());
  EXPECT_FALSE(pendingCalled);
  EXPECT_TRUE(later.IsCompletedSuccessfully());
  EXPECT_TRUE(laterCalled);

  engine::Application::isHeadless = true;  // batch mode: the old source is left running
  auto kept = ExtTask::WaitFrames(2);
  ExtTaskAccess::ResetGlobalToken();
  exact.RunFrames(3);
  EXPECT_TRUE(kept.IsCompletedSuccessfully());
}

TEST_F(ExtTaskTest, CaptureErrorsLogsEveryInnerFailureAndCompletes) {
  auto fail = [](const char* what) -> Task<void> {
    // Waiting a frame first makes both tasks fail while they are being awaited, not while the list
    // is being built.
    co_await ExtTask::WaitFrames(1);
    throw std::runtime_error(what);
  };
  auto captured = ExtTask::CaptureErrors(engine::WhenAll({fail("one"), fail("two")}));
  exact.Step();
  EXPECT_TRUE(captured.IsCompletedSuccessfully());
  auto entries = log.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "one");
  EXPECT_EQ(entries[1].message, "two");
  EXPECT_EQ(entries[0].type, engine::LogType::Exception);

  // A cancelled task carries no failures: nothing to log, and the wrapper still completes.
  ExtTask::globalToken.request_stop();
  auto cancelled = ExtTask::CaptureErrors(ExtTask::WaitFrames(1));
  EXPECT_TRUE(cancelled.IsCompletedSuccessfully());
  // Still the two entries from the failures above.
  EXPECT_EQ(log.Count(), 2u);
}

}  // namespace
