// Ordered action lists: key order, ties, buffers, snapshots, failures, the per-view family and
// the result providers.
#include <stdexcept>

#include "ActionResultMulti.h"
#include "ActionResultSingle.h"
#include "ActionSortedMulti.h"
#include "ActionSortedSingle.h"
#include "CoreTest.h"
#include "ExtTask.h"

using namespace Quorvane;
using engine::Task;
using Core::ActionSorted;
using Core::TaskDelegate;

namespace {

// Drives the ordered lists with small handlers and compares what they leave behind: events in the
// fixture's trace, call counts, the state of the returned task and the error log. Handlers made by
// Note finish inside the call, so their events show the order in which the list starts them.
// Handlers that wait are coroutines, and they move on only when a test advances host by frames or
// seconds. A test therefore checks the trace first right after Invoke and again after stepping,
// which separates what ran at once from what had to wait.
class ActionSortedTest : public coretest::CoreTest {
 protected:
  coretest::Trace trace;

  // A handler that records "<name>:<value>" and finishes at once.
  TaskDelegate<int> Note(const std::string& name) {
    // Holds its own copy of name, so a handler may outlive the argument given to Note. The lambda
    // is not a coroutine: the event is recorded during the call itself, and \"zero\" invoked with
    // 4 leaves \"zero:4\".
    return [this, name](int v) -> Task<void> {
      trace(name + ":" + std::to_string(v));
      return ExtTask::WaitInstant();
    };
  }
};

// Counts calls per object, so the same member function registered on two objects can be told
// apart.
struct Receiver {
  int calls = 0;
  Task<void> Handle(int) {
    ++calls;
    return ExtTask::WaitInstant();
  }
};
// Lives as long as the process and the fixture does not reset it. Another test that invokes
// FreeHandler has to compare against the value it started with.
int freeCalls = 0;
Task<void> FreeHandler(int) {
  ++freeCalls;
  return ExtTask::WaitInstant();
}

TEST_F(ActionSortedTest, RunsKeysAscendingAndWaitsForEveryTaskOfAKeyBeforeTheNext) {
  ActionSortedSingle<int> list;
  // Registered out of key order, 0 before -11 before -10, so the expected trace can only come from
  // sorting by key.
  list.Register(true, Note("zero"), ViewCore::ConstClient, 0);
  list.Register(true, Note("minus11"), ViewCore::ConstClient, -11);
  list.Register(
      true,
      [this](int) -> Task<void> {
        trace("slow-start");
        co_await ExtTask::WaitSeconds(1.0f);
        trace("slow-end");
      },
      ViewCore::ConstClient, -10);
  list.Register(true, Note("quick"), ViewCore::ConstClient, -10);

  // Invoke runs on the caller's stack until a key has to wait: -11 is done and both handlers of
  // -10 have started by the time it returns.
  auto run = list.Invoke(4);
  // Ties start one after the other without waiting for each other; key 0 waits for both.
  EXPECT_EQ(trace.events, (std::vector<std::string>{"minus11:4", "slow-start", "quick:4"}));
  EXPECT_FALSE(run.IsCompleted());
  // Stops short of the 1.0 second wait; the next 0.3 brings the total to 1.2 and past it, so
  // neither check sits on the boundary.
  host.RunSeconds(0.9f);
  EXPECT_EQ(trace.events.size(), 3u);
  host.RunSeconds(0.3f);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"minus11:4", "slow-start", "quick:4", "slow-end", "zero:4"}));
  EXPECT_TRUE(run.IsCompletedSuccessfully());
}

TEST_F(ActionSortedTest, AllImmediateHandlersFinishInsideInvoke) {
  ActionSorted<int> list;
  for (int k : {3, 1, 2}) list.Register(true, Note(std::to_string(k)), k);
  auto run = list.Invoke(7);
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_EQ(trace.events, (std::vector<std::string>{"1:7", "2:7", "3:7"}));
}

TEST_F(ActionSortedTest, AFailedTaskIsLoggedAndLaterKeysStillRun) {
  ActionSorted<int> list;
  list.Register(
      true,
      [](int) -> Task<void> {
        throw std::runtime_error("first broke");
        // Never reached, but its presence makes the lambda a coroutine. The exception is then kept
        // in the returned task instead of leaving the call, which is the case this test is about.
        co_return;
      },
      -1);
  // A second failure under the same key: both must be logged, so waiting for the group may not
  // stop at the first one.
  list.Register(
      true,
      [](int) -> Task<void> {
        throw std::runtime_error("second broke");
        co_return;
      },
      -1);
  list.Register(true, Note("after"), 0);
  auto run = list.Invoke(1);
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_EQ(LogCount("first broke", engine::LogType::Exception), 1u);
  EXPECT_EQ(LogCount("second broke", engine::LogType::Exception), 1u);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"after:1"}));
}

TEST_F(ActionSortedTest, AHandlerThatThrowsBeforeReturningItsTaskEndsTheRun) {
  ActionSorted<int> list;
  list.Register(true, [](int) -> Task<void> { throw std::runtime_error("no task"); }, 0);  // not a coroutine
  list.Register(true, Note("sameKey"), 0);
  list.Register(true, Note("later"), 1);
  auto run = list.Invoke(1);
  EXPECT_TRUE(run.IsFaulted());
  // The exception leaves the call before any task exists, so not even the next handler of the same
  // key is started.
  EXPECT_TRUE(trace.events.empty());
}

TEST_F(ActionSortedTest, AHandlerReturningNoneLetsItsGroupStartThenFailsTheRun) {
  ActionSorted<int> list;
  // The call itself succeeds and returns a task with nothing in it. The fault appears only when
  // the group is waited for, after sameKey has started and before key 1 is reached.
  list.Register(true, [](int) { return Task<void>(); }, 0);
  list.Register(true, Note("sameKey"), 0);
  list.Register(true, Note("later"), 1);
  auto run = list.Invoke(2);
  EXPECT_TRUE(run.IsFaulted());
  EXPECT_EQ(trace.events, (std::vector<std::string>{"sameKey:2"}));
}

TEST_F(ActionSortedTest, AnEmptyHandlerFailsItsRunLikeAHandlerThatThrows) {
  // The buffer value 3 plays no part here: neither registration asks to be called from it, and the
  // trace stays empty.
  ActionSorted<int> list(3);
  list.Register(true, TaskDelegate<int>(), 0);
  list.Register(true, Note("later"), 1);
  auto run = list.Invoke(1);
  ASSERT_TRUE(run.IsFaulted());
  EXPECT_TRUE(trace.events.empty());
  try {
    std::rethrow_exception(run.Failures().front());
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("empty handler"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(list.InvokeFirst(2).IsFaulted());

  // Called at once from the buffer: the failure stays in that call's task.
  ActionSortedSingle<int> buffered(5);
  EXPECT_NO_THROW(buffered.Register(true, TaskDelegate<int>(), ViewCore::ConstClient, 0, true));
  buffered.Register(true, Note("next"), ViewCore::ConstClient, 1, true);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"next:5"}));
}

TEST_F(ActionSortedTest, BufferedRegistration) {
  ActionSorted<int> plain;
  plain.Register(true, Note("plain"), 0, true);
  EXPECT_TRUE(trace.events.empty());  // no buffer: only added

  ActionSorted<int> buffered(5);
  buffered.Register(true, Note("late"), 0, true);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"late:5"}));
  ExtTask::NoWait(buffered.Invoke(6));  // buffering off: the buffer stays 5
  buffered.Register(true, Note("later"), 1, true);
  // Passing true stores 8 as the new buffer, so \"last\" is called with 8, whereas \"later\",
  // registered after the plain Invoke(6), still got 5.
  ExtTask::NoWait(buffered.Invoke(8, true));
  buffered.Register(true, Note("last"), 2, true);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"late:5", "late:6", "later:5", "late:8", "later:8", "last:8"}));

  buffered.Clear();  // keeps the buffer
  buffered.Register(true, Note("afterClear"), 0, true);
  EXPECT_EQ(trace.events.back(), "afterClear:8");
  buffered.ClearBuffer();
  buffered.Register(true, Note("unbuffered"), 0, true);
  // The last event is unchanged: with the buffer gone, asking for a buffered call only adds the
  // handler.
  EXPECT_EQ(trace.events.back(), "afterClear:8");
}

TEST_F(ActionSortedTest, ACoroutineHandlersCapturesOutliveItsRegistration) {
  ActionSorted<int> list(1);
  {
    std::string label(40, 'x');  // on the heap: a dangling read shows under the sanitizer
    TaskDelegate<int> handler = [this, label](int) -> Task<void> {
      co_await ExtTask::WaitFrames(1);
      trace(label);
    };
    list.Register(true, handler, 0, true);  // called at once from the buffer, then suspended
    // Takes the handler out of the list while its call is still suspended. The closing brace then
    // destroys the local handler and label too, so the started call must itself keep the captures
    // alive until it resumes and reads label.
    list.Register(false, handler, 0);
  }
  host.Step();
  EXPECT_EQ(trace.events, (std::vector<std::string>{std::string(40, 'x')}));
}

TEST_F(ActionSortedTest, AHandlerIsHeldOncePerKeyByIdentity) {
  ActionSorted<int> list;
  Receiver a, b;
  list.Register(true, {&a, &Receiver::Handle}, 0);
  list.Register(true, {&a, &Receiver::Handle}, 0);  // same function on the same object
  list.Register(true, {&a, &Receiver::Handle}, 1);  // another key: held again
  list.Register(true, {&b, &Receiver::Handle}, 0);  // another object
  list.Register(true, &FreeHandler, 0);
  list.Register(true, &FreeHandler, 0);
  auto note = Note("copy");
  list.Register(true, note, 0);
  list.Register(true, note, 0);  // copies share their identity
  ExtTask::NoWait(list.Invoke(0));
  // Once under key 0, where the duplicate was dropped, and once under key 1.
  EXPECT_EQ(a.calls, 2);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(freeCalls, 1);
  EXPECT_EQ(trace.events.size(), 1u);

  list.Register(false, {&a, &Receiver::Handle}, 5);  // not under that key: nothing changes
  EXPECT_EQ(list.sortedList.count(1), 1u);
  list.Register(false, {&a, &Receiver::Handle}, 1);
  EXPECT_EQ(list.sortedList.count(1), 0u);  // the last handler of a key takes the key with it
}

TEST_F(ActionSortedTest, InvokeFirstAndLastRunOneHandlerAndPassItsFailureOn) {
  ActionSorted<int> list;
  auto empty = list.InvokeFirst(1);
  EXPECT_TRUE(empty.IsCompletedSuccessfully());

  list.Register(true, Note("low-a"), -3);
  list.Register(true, Note("low-b"), -3);
  list.Register(true, Note("high-a"), 9);
  // Shares key 9 with high-a but is registered after it, so the fault below shows that InvokeLast
  // takes the last handler of the highest key. Likewise InvokeFirst picks low-a over low-b.
  list.Register(
      true,
      [](int) -> Task<void> {
        throw std::runtime_error("last failed");
        co_return;
      },
      9);
  EXPECT_TRUE(list.InvokeFirst(2).IsCompletedSuccessfully());
  EXPECT_EQ(trace.events, (std::vector<std::string>{"low-a:2"}));
  auto last = list.InvokeLast(3);
  EXPECT_TRUE(last.IsFaulted());
  EXPECT_EQ(LogCount("last failed", engine::LogType::Exception), 0u);  // not caught, not logged
}

TEST_F(ActionSortedTest, ARunWalksItsOwnSnapshots) {
  ActionSorted<int> list;
  // Kept in a variable because the handler below must unregister the same identity that was
  // registered.
  TaskDelegate<int> removed = Note("removed");
  list.Register(
      true,
      [&](int v) -> Task<void> {
        trace("first");
        list.Register(true, Note("addedToExistingKey"), 5);
        list.Register(true, Note("newKey"), 3);  // created during the run: not visited
        list.Register(false, removed, 7);
        co_await ExtTask::WaitFrames(1);
        (void)v;
      },
      0);
  list.Register(true, Note("existing"), 5);
  list.Register(true, removed, 7);

  // The keys 0, 5 and 7 are fixed when the run starts, so key 3 is passed over. The handlers of a
  // key are taken when the run reaches it: key 5 includes the one added meanwhile, and key 7 has
  // none left.
  auto run = list.Invoke(1);
  host.RunFrames(2);
  EXPECT_TRUE(run.IsCompletedSuccessfully());
  EXPECT_EQ(trace.events, (std::vector<std::string>{"first", "existing:1", "addedToExistingKey:1"}));
}

TEST_F(ActionSortedTest, PerViewFamilyMakesListsWithItsDefaultBuffer) {
  ActionSortedMulti<int> family(42);
  family.Register(true, Note("client"), ViewCore::ConstClient, 0, true);
  family.Register(true, Note("shop"), "Shop", 0, true);
  EXPECT_EQ(trace.events, (std::vector<std::string>{"client:42", "shop:42"}));

  // Replaces the buffer of \"Shop\" with 1, so shop2 is called with 1 and not with the family's
  // default 42.
  ExtTask::NoWait(family.Invoke(1, "Shop", true));
  family.Register(true, Note("shop2"), "Shop", 1, true);
  EXPECT_EQ(trace.events.back(), "shop2:1");

  family.ClearAll();  // drops the lists with their buffers
  family.Register(true, Note("fresh"), "Shop", 0, true);
  // The list is made anew and starts from the default 42 again, not from the 1 stored before
  // ClearAll.
  EXPECT_EQ(trace.events.back(), "fresh:42");
  ExtTask::NoWait(family.Invoke(2, "Shop"));
  EXPECT_EQ(trace.events.back(), "fresh:2");  // the old handlers went with ClearAll

  ActionSortedMulti<int> noBuffer;
  noBuffer.Register(true, Note("none"), "Any", 0, true);
  EXPECT_EQ(trace.events.back(), "fresh:2");
}

TEST_F(ActionSortedTest, ResultProviders) {
  ActionResultSingle<std::string, int> single;
  auto missing = single.Invoke(1);
  ASSERT_TRUE(missing.IsCompletedSuccessfully());
  EXPECT_EQ(missing.Result(), "");
  EXPECT_EQ(LogCount("task is null!, returns default(R)", engine::LogType::Error), 1u);

  single.Set([](int v) -> Task<std::string> {
    co_await ExtTask::WaitFrames(1);
    co_return "got " + std::to_string(v);
  });
  // The second argument does not affect the result; the provider is called with 3 alone.
  auto later = single.Invoke(3, "ignored");
  EXPECT_FALSE(later.IsCompleted());
  host.Step();
  EXPECT_EQ(later.Result(), "got 3");

  ActionResultMulti<int, int> perView;
  perView.Set([](int v) { return Task<int>::FromResult(v * 2); }, "A");
  perView.Set(
      [](int) -> Task<int> {
        throw std::runtime_error("provider failed");
        co_return 0;
      },
      "B");
  EXPECT_EQ(perView.Invoke(5, "A").Result(), 10);
  EXPECT_TRUE(perView.Invoke(5, "B").IsFaulted());
  EXPECT_EQ(perView.Invoke(5, "C").Result(), 0);  // a new view has no function
  perView.ClearView("A");
  EXPECT_EQ(perView.Invoke(5, "A").Result(), 0);
  // The log adds up over the whole test: one from the single provider without a function, one from
  // view C and one from view A after ClearView. The failing provider of B adds none.
  EXPECT_EQ(LogCount("task is null!, returns default(R)", engine::LogType::Error), 3u);
}

}  // namespace
