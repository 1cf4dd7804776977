/*
 * Tests how coroutine tasks start, wait, end and get torn down. A task body runs inside the call
 * until its first real wait; a wait that ends later goes on in the main-thread drain of an
 * Engine::Frame, so the tests step time with Frames and look at the task between steps. The queue,
 * the delay timer and the clock are static state shared by the tests, which the fixture resets so
 * that none inherits another's waits.
 */
#include "engine/async/Task.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/MainThread.h"
#include "engine/Time.h"
#include "engine/async/Delay.h"
#include "engine/async/WhenAll.h"

using namespace engine;

namespace {

// As a float this lands slightly above 1/60, so three steps come to just over 0.05 and six to just
// over 0.1.
constexpr float kDt = 1.0f / 60.0f;

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::SetMainThread();
    MainThread::Clear();
    DelayTimer::Clear();
    Time::Reset();
  }
  void TearDown() override {
    DelayTimer::Clear();
    MainThread::Clear();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame(kDt);
  }
};

// Counts destructions of a coroutine's locals, to see frames torn down.
struct Guard {
  // Must outlive the coroutine frame holding the guard, since the destructor writes through it.
  int* counter;
  ~Guard() { ++*counter; }
};

Task<int> Immediate(int v) { co_return v * 2; }

// resumedFrame is written after the wait, so its target must live until the task ends, not just
// for this call.
Task<int> AfterDelay(double seconds, int v, int64_t* resumedFrame = nullptr) {
  co_await Delay(seconds);
  if (resumedFrame) *resumedFrame = Time::frameCount;
  co_return v;
}

// The awaited task has already ended, so nothing suspends and the returned task is faulted at
// once.
Task<void> Throws(std::string what) {
  co_await Task<void>::CompletedTask();
  throw std::runtime_error(what);
}

Task<void> Wait(double seconds) { co_await Delay(seconds); }

// Takes the text by value: the coroutine frame keeps its own copy, where a reference would dangle
// once the caller's temporary is gone.
Task<void> ThrowsLater(std::string what) {
  co_await Delay(0.01);
  throw std::runtime_error(what);
}

std::string Message(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  }
}

}  // namespace

TEST_F(TaskTest, WorkWithoutRealWaitsCompletesInsideTheCall) {
  auto t = Immediate(21);
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(t.Result(), 42);

  bool ran = false;
  // Captures live in the lambda object, not in the coroutine frame, so a capturing body that may
  // suspend needs a named lambda that outlives its task.
  auto chainBody = [&]() -> Task<void> {
    co_await Task<void>::CompletedTask();
    EXPECT_EQ(co_await Immediate(1), 2);
    ran = true;
  };
  auto chain = chainBody();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(chain.IsCompletedSuccessfully());
  EXPECT_EQ(Task<void>::CompletedTask(), Task<void>::CompletedTask());
}

TEST_F(TaskTest, DelayResumesOnTheMainThreadInTheDrainOfTheDueFrame) {
  int64_t resumed = -1;
  // 0.05 s at 1/60 s per frame is due once the clock passes 0.05, in frame 3.
  auto t = AfterDelay(0.05, 7, &resumed);
  EXPECT_FALSE(t.IsCompleted());
  Frames(2);
  EXPECT_FALSE(t.IsCompleted());
  Frames(1);
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(resumed, 3);
  EXPECT_EQ(t.Result(), 7);

  // The clock does not move with a zero dt, so neither does the timer.
  auto stalled = AfterDelay(0.001, 1);
  for (int i = 0; i < 5; ++i) Engine::Frame(0.0f);
  EXPECT_FALSE(stalled.IsCompleted());
  Frames(1);
  EXPECT_TRUE(stalled.IsCompleted());
}

TEST_F(TaskTest, EndStatesAndTheirFailures) {
  auto faulted = Throws("boom");
  ASSERT_TRUE(faulted.IsFaulted());
  ASSERT_EQ(faulted.Failures().size(), 1u);
  EXPECT_EQ(Message(faulted.Failures()[0]), "boom");
  // Result wraps the failure in an AggregateException, while co_await below rethrows the original
  // runtime_error.
  EXPECT_THROW(faulted.Result(), AggregateException);

  auto cancelled = []() -> Task<int> {
    throw OperationCanceledException();
    // Never reached, but it makes the lambda a coroutine; without it the exception would leave the
    // call instead of ending the task.
    co_return 0;
  }();
  EXPECT_TRUE(cancelled.IsCanceled());
  EXPECT_TRUE(cancelled.Failures().empty());

  // Awaiting rethrows the first failure, or the cancellation.
  auto outerBody = [&]() -> Task<std::string> {
    std::string seen;
    try {
      co_await faulted;
    } catch (const std::runtime_error& e) {
      seen += e.what();
    }
    try {
      co_await cancelled;
    } catch (const OperationCanceledException&) {
      seen += "+cancelled";
    }
    co_return seen;
  };
  EXPECT_EQ(outerBody().Result(), "boom+cancelled");

  Task<void> none;
  EXPECT_FALSE(none);
  auto awaitsNone = [&]() -> Task<void> { co_await none; };
  // Awaiting an empty handle faults the awaiting task; the call itself does not throw.
  EXPECT_TRUE(awaitsNone().IsFaulted());
}

TEST_F(TaskTest, WhenAllWaitsForEveryTaskAndKeepsEveryFailureInTaskOrder) {
  // "second" fails inside the call and "first" only in frame 1, so the order checked below is that
  // of the list, not of time. The 0.1 s wait outlasts both.
  auto all = WhenAll(std::vector<Task<void>>{ThrowsLater("first"), Wait(0.1), Throws("second")});
  Frames(2);
  EXPECT_FALSE(all.IsCompleted()) << "the 0.1 s wait is still running";
  Frames(5);
  ASSERT_TRUE(all.IsFaulted());
  auto f = all.Failures();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(Message(f[0]), "first");
  EXPECT_EQ(Message(f[1]), "second");

  // Cancelled without failures gives cancelled; all fine gives the values in task order.
  auto c = WhenAll(std::vector<Task<void>>{Task<void>::CompletedTask(), Task<void>::FromCanceled()});
  EXPECT_TRUE(c.IsCanceled());
  // The second task is done at once with 5 * 2 = 10, the first ends in frame 3 with 1; the values
  // still come as 1, 10.
  auto values = WhenAll(std::vector<Task<int>>{AfterDelay(0.05, 1), Immediate(5)});
  Frames(4);
  ASSERT_TRUE(values.IsCompletedSuccessfully());
  EXPECT_EQ(values.Result(), (std::vector<int>{1, 10}));
  EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompletedSuccessfully());
  // An empty handle in the list is refused by the call itself, not through a faulted task.
  EXPECT_THROW(WhenAll(std::vector<Task<void>>{Task<void>()}), std::invalid_argument);
}

TEST_F(TaskTest, StopTokenCancelsAPendingDelayAndAnAlreadyStoppedOneAtOnce) {
  std::stop_source source;
  bool after = false;
  auto body = [&]() -> Task<void> {
    // Ten seconds would take about 600 frames and only three run, so just the stop request can end
    // this wait.
    co_await Delay(10.0, source.get_token());
    after = true;
  };
  auto t = body();
  Frames(2);
  source.request_stop();
  Frames(1);
  EXPECT_TRUE(t.IsCanceled());
  EXPECT_FALSE(after);
  EXPECT_EQ(DelayTimer::Pending(), 0u);
  EXPECT_TRUE(Delay(1.0, source.get_token()).IsCanceled());
  EXPECT_TRUE(Delay(0.0).IsCompletedSuccessfully());
}

TEST_F(TaskTest, CompletionOnAnotherThreadResumesOnTheMainThreadInTheDrain) {
  TaskCompletionSource<int> source;
  std::thread::id resumedOn;
  auto tBody = [&]() -> Task<int> {
    int v = co_await source.GetTask();
    resumedOn = std::this_thread::get_id();
    co_return v + 1;
  };
  auto t = tBody();
  std::thread worker([&] { source.TrySetResult(41); });
  // Joining first means the result is surely set before the checks, so a task still not completed
  // shows that its continuation was queued, not run on the worker.
  worker.join();
  EXPECT_FALSE(t.IsCompleted()) << "the rest waits for the drain";
  EXPECT_EQ(MainThread::Pending(), 1u);
  Frames(1);
  ASSERT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(t.Result(), 42);
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
  EXPECT_FALSE(source.TrySetResult(0)) << "an ended task stays ended";
}

TEST_F(TaskTest, YieldGoesOnInTheNextDrainOnce) {
  int passes = 0;
  auto tBody = [&]() -> Task<void> {
    // The call runs up to the first Yield, leaving passes at 0; each frame then allows one pass,
    // and the third also ends the task.
    for (int i = 0; i < 3; ++i) {
      co_await Yield();
      ++passes;
    }
  };
  auto t = tBody();
  EXPECT_EQ(passes, 0);
  Frames(1);
  EXPECT_EQ(passes, 1) << "what a drained action posts waits for the next frame";
  Frames(2);
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(t.IsCompletedSuccessfully());
}

TEST_F(TaskTest, AStartedTaskRunsOnWhenItsHandleIsDropped) {
  int done = 0;
  auto body = [&]() -> Task<void> {
    co_await Delay(0.01);
    ++done;
  };
  body();
  Frames(2);
  EXPECT_EQ(done, 1);
}

// Waits that can never go on are torn down: frames destroyed (locals run their destructors),
// their tasks cancelled, nothing leaked (the sanitizer build checks the last part).
TEST_F(TaskTest, ClearedTimerAndQueueTearDownWaitingChains) {
  int destroyed = 0;
  bool resumed = false;
  auto inner = [&]() -> Task<void> {
    Guard g{&destroyed};
    co_await Delay(100.0);
    resumed = true;
  };
  auto outerBody = [&]() -> Task<void> {
    Guard g{&destroyed};
    co_await inner();
    resumed = true;
  };
  auto outer = outerBody();
  // Joined waits on outer, which waits on inner, so clearing the one pending delay has to cancel
  // the whole chain.
  auto joined = WhenAll(std::vector<Task<void>>{outer});
  Frames(1);
  DelayTimer::Clear();
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(outer.IsCanceled());
  EXPECT_TRUE(joined.IsCanceled());

  auto yieldingBody = [&]() -> Task<void> {
    Guard g{&destroyed};
    co_await Yield();
    resumed = true;
  };
  auto yielding = yieldingBody();
  // This body waits in the main-thread queue rather than in the timer, so clearing the queue is
  // what destroys its frame and raises the count from 2 to 3.
  MainThread::Clear();
  EXPECT_EQ(destroyed, 3);
  EXPECT_TRUE(yielding.IsCanceled());
  Frames(1);
  EXPECT_FALSE(resumed);
}

TEST_F(TaskTest, DroppedCompletionSourceCancelsItsTask) {
  Task<int> t;
  {
    // The source goes out of scope with no result set; its task, held outside, must end as
    // cancelled or its waiters would never go on.
    TaskCompletionSource<int> source;
    t = source.GetTask();
  }
  EXPECT_TRUE(t.IsCanceled());
}
