#pragma once
// Shared fixture of the core library's tests: clean scene, clocks, main-thread queue, delay
// timer, and a log capture. Each test runs in its own process, so the library's static lists
// start fresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtTask.h"
#include "engine/Assets.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/async/Delay.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::MainThread::SetMainThread();
    Reset();
  }
  void TearDown() override {
    Reset();
    engine::Assets::UnloadAll();
  }
  static void Reset() {
    engine::DelayTimer::Clear();
    engine::MainThread::Clear();
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    engine::Time::timeScale = 1.0f;
    Quorvane::ExtTask::globalToken = std::stop_source();
  }

  size_t LogCount(std::string_view text, engine::LogType type) const {
    size_t n = 0;
    for (const auto& e : log.Entries())
      if (e.type == type && e.message == text) ++n;
    return n;
  }

  engine::LogCapture log;
  engine::HeadlessHost host{0.1f};  // big steps keep second-long waits short
};

// Events in the order they happened.
struct Trace {
  std::vector<std::string> events;
  void operator()(std::string e) { events.push_back(std::move(e)); }
};

}  // namespace coretest
