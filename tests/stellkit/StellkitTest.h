/*
 * Gives each test a folder named after the process id, suite and test, points the engine's
 * persistent data path at it, and restores the previous path afterwards. A derived fixture that
 * overrides SetUp or TearDown has to call these versions too, or the path is never switched or
 * never put back.
 */
#pragma once
// Shared fixture: a clean scene and a private persistent data folder for every test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Application.h"
#include "engine/TestScene.h"

namespace stellkittest {

class StellkitTest : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string label = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterized tests carry slashes in their names, such as "Suite/0"; left in, they would
    // split the label into nested folders.
    std::replace(label.begin(), label.end(), '/', '_');
    dataDir = std::filesystem::temp_directory_path() / ("stellkit-" + std::to_string(::getpid()) + "-" + label);
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    previousDataDir = engine::Application::persistentDataPath();
    engine::Application::SetPersistentDataPath(dataDir);
  }
  void TearDown() override {
    SceneTest::TearDown();
    engine::Application::SetPersistentDataPath(previousDataDir);
    // With an error_code, a failed removal does not throw out of teardown.
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
  }

  std::filesystem::path dataDir;
  std::filesystem::path previousDataDir;
};

}  // namespace stellkittest
