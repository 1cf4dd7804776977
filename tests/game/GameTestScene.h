#pragma once
// Shared fixture of the game's tests: a clean scene, clocks, channels' listeners gone with
// their objects, and a private data folder so saves never touch the player's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Container.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"

namespace gametest {

inline std::filesystem::path GameFixtures() { return std::filesystem::path(ZARNICK_TEST_FIXTURES) / ".." / "game" / "assets"; }

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
    engine::Time::Reset();
    engine::Time::timeScale = 1.0f;
    engine::Container::Current().Clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = std::filesystem::temp_directory_path() / "zarnick-game-test" /
              (std::string(info->test_suite_name()) + "." + info->name() + "." + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir / "QuorSave");
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Assets::SetRoot(GameFixtures());
    engine::Assets::ClearErrors();
  }
  void TearDown() override {
    engine::SceneManager::ResetAll();
    engine::Assets::UnloadAll();
    engine::Container::Current().Clear();
    engine::Time::timeScale = 1.0f;
    std::filesystem::remove_all(dataDir);
  }
  std::filesystem::path SaveFile(const std::string& base) const { return dataDir / "QuorSave" / (base + ".json"); }
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dataDir;
  engine::HeadlessHost host{1.0f / 60.0f};
};

// The game's real assets in a portrait screen, with pointer, interface, sound and tweens reset
// around each test: the fixture of every test that loads the real Main scene.
class RealAssetsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::EventSystem::Reset();
    engine::Audio::SetBackend(nullptr);
    engine::Screen::SetSize(540, 960);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    engine::Input::Reset();
    engine::EventSystem::Reset();
    engine::Audio::SetBackend(nullptr);
    GameTest::TearDown();
  }
};

}  // namespace gametest
