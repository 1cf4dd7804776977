#pragma once
// Fixture for the parts that wait: also clears the delay timer, the main-thread queue and the
// library's tick and safe-area listeners, and drives frames in big steps.
#include "AppUtil.h"
#include "ExtTask.h"
#include "StellkitTest.h"
#include "engine/MainThread.h"
#include "engine/async/Delay.h"

namespace stellkittest {

class AsyncStellkitTest : public StellkitTest {
 protected:
  void SetUp() override {
    engine::MainThread::SetMainThread();
    Reset();
    StellkitTest::SetUp();
  }
  void TearDown() override {
    Reset();
    StellkitTest::TearDown();
  }
  static void Reset() {
    engine::DelayTimer::Clear();  // tears down waiting loops, which clears their running flags
    engine::MainThread::Clear();
    Quorvane::ExtTask::globalToken = std::stop_source();
    Stellkit::AppUtil::CallUpdate.RemoveAllListeners();
    Stellkit::AppUtil::CallSafeAreaChange.RemoveAllListeners();
    Stellkit::AppUtil::lastSafeArea = engine::Rect(0, 0, 0, 0);
    engine::Screen::SetSize(540, 960);
  }
  engine::HeadlessHost slow{0.1f};
};

}  // namespace stellkittest
