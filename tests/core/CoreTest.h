#pragma once
// Shared fixture of the core library's tests: clean scene, clocks, main-thread queue, delay
// timer, and a log capture. Each test runs in its own process, so the library's static lists
// start fresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtTask.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Preferences.h"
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

// A private persistent data folder for one test (other runs may share the temp folder).
class DataFolderTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    saved_ = engine::Application::persistentDataPath();
    base_ = std::filesystem::temp_directory_path() /
            ("quorvane-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(base_);
    data_ = base_ / "data";
    std::filesystem::create_directories(data_);
    engine::Application::SetPersistentDataPath(data_);
  }
  void TearDown() override {
    engine::Preferences::Close();
    engine::Application::SetPersistentDataPath(saved_);
    std::filesystem::remove_all(base_);
    CoreTest::TearDown();
  }
  std::filesystem::path saved_, base_, data_;
};

// Events in the order they happened.
struct Trace {
  std::vector<std::string> events;
  void operator()(std::string e) { events.push_back(std::move(e)); }
};

}  // namespace coretest
