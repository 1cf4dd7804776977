// The game's start-up: the library moments run in their order around building the first scene,
// the save folder is there before the scene's data assets are enabled, and a scene that cannot
// be built is reported by name without bringing anything down.
#include <string>
#include <vector>

#include "AppUtil.h"
#include "ExtTask.h"
#include "GameTestScene.h"
#include "QuorApp.h"
#include "engine/tween/Tweens.h"
#include "flow/GameBoot.h"
#include "flow/GameManager.h"

namespace {

using namespace Project::Zarnick;
using Quorvane::QuorApp;

std::vector<std::string> trace;

// What a moment saw of the scene: whether the game's manager and the app object were there yet.
Quorvane::Core::TaskDelegate<Quorvane::object> Note(const std::string& moment) {
  return [moment](const Quorvane::object&) -> engine::Task<void> {
    trace.push_back(moment + (GameManager::instance ? " manager" : " -") + (QuorApp::Instance() ? " app" : " -"));
    return Quorvane::ExtTask::WaitInstant();
  };
}

class Boot : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    trace.clear();
    std::filesystem::remove_all(dataDir / "QuorSave");  // as on a first start
  }
  void TearDown() override {
    for (auto* list : {&QuorApp::InitAfterAssembliesLoaded, &QuorApp::InitBeforeSplashScreen, &QuorApp::InitBeforeSceneLoad,
                       &QuorApp::InitAfterSceneLoad, &QuorApp::InitBeforeStart, &QuorApp::InitOnStart})
      list->ClearAll();
    engine::Tweens::KillAll();
    ShutdownGame();
    GameTest::TearDown();
  }
};

TEST_F(Boot, MomentsRunInOrderAroundTheFirstScene) {
  QuorApp::InitAfterAssembliesLoaded.Register(true, Note("assemblies"));
  QuorApp::InitBeforeSplashScreen.Register(true, Note("splash"));
  QuorApp::InitBeforeSceneLoad.Register(true, Note("beforeLoad"));
  QuorApp::InitAfterSceneLoad.Register(true, Note("afterLoad"));
  QuorApp::InitBeforeStart.Register(true, Note("beforeStart"));
  QuorApp::InitOnStart.Register(true, Note("onStart"));

  std::string error;
  ASSERT_TRUE(BootGame({.headless = true, .firstScene = "Spine"}, error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(engine::Application::isHeadless);
  EXPECT_TRUE(std::filesystem::is_directory(dataDir / "QuorSave"));  // made by the utility library's start
  EXPECT_EQ(trace, (std::vector<std::string>{"assemblies - -", "splash - -", "beforeLoad - -", "afterLoad manager app",
                                             "beforeStart manager app"}));

  // The app object starts with the scene's first frame; the level is placed at the manager's start.
  EXPECT_FALSE(GameManager::instance->cLevel);
  host.Step();
  EXPECT_EQ(trace.back(), "onStart manager app");
  // The utility library's tick runs with the frames.
  struct Ticks {
    int count = 0;
    void On(float) { ++count; }
  } ticks;
  Stellkit::AppUtil::CallUpdate.AddListener(&ticks, &Ticks::On);
  host.RunFrames(3);
  Stellkit::AppUtil::CallUpdate.RemoveListener(&ticks, &Ticks::On);
  EXPECT_EQ(ticks.count, 3);
  ASSERT_TRUE(GameManager::instance->cLevel);
  auto* app = QuorApp::Instance();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->gameObject()->name, "Quorvane.App");
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();

  // The next level keeps the app object.
  GameManager::instance->NextLevel();
  host.Step();
  EXPECT_EQ(QuorApp::Instance(), app);
  EXPECT_TRUE(std::filesystem::exists(SaveFile("GameSave")));

  ShutdownGame();
  EXPECT_EQ(QuorApp::Instance(), nullptr);
  EXPECT_FALSE(GameManager::instance);
}

TEST_F(Boot, AMissingFirstSceneIsNamedAndNothingElseBreaks) {
  std::string error;
  EXPECT_FALSE(BootGame({.headless = true, .firstScene = "NoSuchScene"}, error));
  EXPECT_NE(error.find("\"NoSuchScene\""), std::string::npos) << error;
  EXPECT_NE(error.find(engine::Assets::Root().string()), std::string::npos) << error;
  EXPECT_FALSE(GameManager::instance);
  host.RunFrames(3);  // the app object made before the load keeps running
  EXPECT_NE(QuorApp::Instance(), nullptr);
}

}  // namespace
