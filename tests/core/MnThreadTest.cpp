// The main-thread action queue and its drain loop, and actions on threads of their own.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "CoreTest.h"
#include "MnThread.h"
#include "QuorApp.h"
#include "engine/Application.h"

namespace Quorvane {
struct MnThreadAccess {
  static void DrainOnce() { MnThread::DrainOnce(); }
};
}  // namespace Quorvane

using namespace Quorvane;

namespace {

class MnThreadTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    engine::Application::RunStartupHooks(engine::StartupMoment::SubsystemRegistration);
  }
  void TearDown() override {
    MnThreadAccess::DrainOnce();  // the queue is process-wide: leave nothing for the next test
    QuorApp::InitAfterSceneLoad.ClearAll();
    CoreTest::TearDown();
  }
  coretest::Trace trace;  // written on the main thread only
};

int OwnNice() { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }

TEST_F(MnThreadTest, ActionsQueuedEarlyWaitForTheFirstPassAfterTheSceneHasLoaded) {
  MnThread::ExecuteInThread([this] { trace("early"); });
  host.RunFrames(3);
  EXPECT_TRUE(trace.events.empty());  // no drain loop yet
  QuorApp::AfterSceneLoad();
  EXPECT_TRUE(trace.events.empty());
  host.Step();
  EXPECT_EQ(trace.events, (std::vector<std::string>{"early"}));
}

TEST_F(MnThreadTest, ActionsFromAWorkerRunOnTheMainThreadInOrderInTheNextPass) {
  QuorApp::AfterSceneLoad();
  host.Step();
  const auto mainId = std::this_thread::get_id();
  std::thread([&] {
    for (const char* name : {"a", "b", "c"})
      MnThread::ExecuteInThread(
          [this, name, mainId] { trace(std::string(name) + (std::this_thread::get_id() == mainId ? "@main" : "@worker")); });
  }).join();
  EXPECT_TRUE(trace.events.empty());
  host.Step();
  EXPECT_EQ(trace.events, (std::vector<std::string>{"a@main", "b@main", "c@main"}));
}

// The queue keeps the order in which actions were queued across threads, not only per thread:
// B is queued by a worker that the main thread joins before it queues C.
TEST_F(MnThreadTest, AnActionQueuedAfterAnotherRunsAfterItWhicheverThreadsQueuedThem) {
  QuorApp::AfterSceneLoad();
  host.Step();
  for (int round = 0; round < 50; ++round) {
    trace.events.clear();
    MnThread::ExecuteInThread([this] { trace("A"); });
    std::thread([this] { MnThread::ExecuteInThread([this] { trace("B"); }); }).join();
    MnThread::ExecuteInThread([this] { trace("C"); });
    std::thread([this] { MnThread::ExecuteInThread([this] { trace("D"); }); }).join();
    host.Step();
    ASSERT_EQ(trace.events, (std::vector<std::string>{"A", "B", "C", "D"})) << "round " << round;
  }
}

// Threads started off the main thread post their results and end, many at once; the main
// thread drains until every result is in (with a safety bound far above the real need).
TEST_F(MnThreadTest, ResultsPostedByShortLivedThreadsAllArriveOnTheMainThread) {
  QuorApp::AfterSceneLoad();
  host.Step();
  constexpr int kThreads = 32, kPerThread = 20;
  std::vector<std::vector<int>> seen(kThreads);  // main thread only
  std::atomic<int> finished{0};
  for (int t = 0; t < kThreads; ++t)
    MnThread::ExecuteInThread(
        [&, t] {
          for (int i = 0; i < kPerThread; ++i) MnThread::ExecuteInThread([&seen, t, i] { seen[t].push_back(i); });
          finished.fetch_add(1);
        },
        false);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto total = [&] {
    size_t n = 0;
    for (const auto& s : seen) n += s.size();
    return n;
  };
  while (total() < static_cast<size_t>(kThreads * kPerThread) && std::chrono::steady_clock::now() < giveUp) {
    host.Step();
    std::this_thread::yield();
  }
  ASSERT_EQ(total(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<int> inOrder(kPerThread);
  std::iota(inOrder.begin(), inOrder.end(), 0);
  for (const auto& s : seen) EXPECT_EQ(s, inOrder);
  while (finished.load() < kThreads) std::this_thread::yield();  // the counter outlives its writers
}

TEST_F(MnThreadTest, APriorityOutsideTheFiveLevelsIsRefusedBeforeAnythingRuns) {
  QuorApp::AfterSceneLoad();
  for (int bad : {-1, 5, 1000}) {
    bool ran = false;
    for (bool onMain : {true, false}) {
      try {
        MnThread::ExecuteInThread([&ran] { ran = true; }, onMain, static_cast<ThreadPriority>(bad));
        ADD_FAILURE() << bad << " accepted";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("thread priority " + std::to_string(bad)), std::string::npos) << e.what();
      }
    }
    host.Step();
    EXPECT_FALSE(ran) << bad;
    EXPECT_THROW(ApplyThreadPriority(static_cast<ThreadPriority>(bad)), std::invalid_argument);
  }
}

// Without the right to raise a thread's priority the request is refused; that is said once,
// not for every thread. Run in a child process that gives up root's rights first.
TEST_F(MnThreadTest, ARefusedPriorityIsLoggedOncePerLevel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the fixture has started threads
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0) std::_Exit(3);
        engine::LogCapture capture;
        for (int i = 0; i < 3; ++i) {
          std::promise<bool> applied;
          MnThread::ExecuteInThread([&] { applied.set_value(OwnNice() == -10); }, false, ThreadPriority::Highest);
          if (applied.get_future().get()) std::_Exit(4);  // raised after all: nothing to check
        }
        size_t lines = 0;
        for (const auto& e : capture.Entries())
          if (e.type == engine::LogType::Warning && e.message.find("MnThread:ThreadPriority:Highest") != std::string::npos)
            ++lines;
        std::_Exit(lines == 1 ? 0 : 10 + static_cast<int>(lines));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MnThreadTest, OnePassRunsWhatItsActionsQueueAndSurvivesAFailingAction) {
  QuorApp::AfterSceneLoad();
  MnThread::ExecuteInThread([this] {
    trace("first");
    MnThread::ExecuteInThread([this] { trace("queued by first"); });
  });
  MnThread::ExecuteInThread([] { throw std::runtime_error("action broke"); });
  MnThread::ExecuteInThread(nullptr);  // skipped
  MnThread::ExecuteInThread([this] { trace("after the failure"); });
  host.Step();
  EXPECT_EQ(trace.events, (std::vector<std::string>{"first", "after the failure", "queued by first"}));
  EXPECT_EQ(LogCount("action broke", engine::LogType::Exception), 1u);

  MnThread::ExecuteInThread([this] { trace("next frame"); });  // the loop goes on
  host.Step();
  EXPECT_EQ(trace.events.back(), "next frame");
}

TEST_F(MnThreadTest, TheLoopEndsWhenTheAppStopsPlaying) {
  QuorApp::AfterSceneLoad();
  host.Step();
  engine::Application::isPlaying = false;
  host.Step();  // the loop's last pass sees it and ends
  engine::Application::isPlaying = true;
  MnThread::ExecuteInThread([this] { trace("never"); });
  host.RunFrames(3);
  EXPECT_TRUE(trace.events.empty());
}

TEST_F(MnThreadTest, ExecuteInThreadOffTheMainThreadRunsOnANewThreadWithItsPriority) {
  const int callerNice = OwnNice();
  std::promise<std::pair<std::thread::id, int>> lowest, highest;
  MnThread::ExecuteInThread([&] { lowest.set_value({std::this_thread::get_id(), OwnNice()}); }, false, ThreadPriority::Lowest);
  MnThread::ExecuteInThread([&] { highest.set_value({std::this_thread::get_id(), OwnNice()}); }, false, ThreadPriority::Highest);
  auto [lowId, lowNice] = lowest.get_future().get();
  auto [highId, highNice] = highest.get_future().get();
  EXPECT_NE(lowId, std::this_thread::get_id());
  EXPECT_NE(highId, std::this_thread::get_id());
  EXPECT_EQ(lowNice, std::max(10, callerNice));  // lowering one's own priority is always allowed
  // Raising it needs a privilege; without it the thread simply keeps the caller's.
  EXPECT_TRUE(highNice == -10 || highNice == callerNice) << highNice;
  EXPECT_EQ(OwnNice(), callerNice);  // the caller's thread is untouched
}

}  // namespace
