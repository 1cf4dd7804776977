// The main-thread action queue and its drain loop, and actions on threads of their own.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <future>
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
