// The game's own content: the main scene, its level templates and data assets load without
// a single error, and a scripted run goes down the road and stays inside the lane.
#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "player/PlayerData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/UpgradesConfigData.h"
#include "ui/CameraManager.h"

namespace {

using namespace Project::Zarnick;

class MainScene : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::Screen::SetSize(540, 960);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    engine::Input::Reset();
    GameTest::TearDown();
  }
};

TEST_F(MainScene, ContentLoadsWithoutErrors) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* levels = engine::Assets::Get<LevelData>("LevelData");
  ASSERT_NE(levels, nullptr);
  ASSERT_GE(levels->levelTemplates.size(), 2u);
  for (const auto& t : levels->levelTemplates) EXPECT_TRUE(t);
  for (const char* table : {"FireRateConfigData", "RangeConfigData", "IncomeConfigData", "PowerConfigData"}) {
    auto* t = engine::Assets::Get<UpgradesConfigData>(table);
    ASSERT_NE(t, nullptr) << table;
    EXPECT_FALSE(t->UpgradeDataList.empty()) << table;
  }
  auto* player = engine::Assets::Get<PlayerData>("PlayerData");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->upgradeData.size(), 4u);
  EXPECT_EQ(engine::Assets::Get<PlayerSocketButtonBulletValueData>("PlayerSocketButtonBulletValueData")->playerSocketButtonBulletValueData.size(), 4u);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(GameManager::instance->cLevel->gameObject()->name, "Level_0(Clone)");  // first run: the tutorial
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
}

TEST_F(MainScene, ABotRunDrivesDownTheRoadInsideTheLane) {
  ASSERT_TRUE(engine::Assets::LoadScene("Main"));
  host.Step();
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(runner, nullptr);
  host.RunSeconds(0.5f);
  EXPECT_EQ(runner->transform()->position(), glm::vec3(0));

  engine::InputBackend::Press(0, {270, 300});
  engine::InputBackend::MoveTo({540, 300}, 20);   // hard right
  engine::InputBackend::MoveTo({0, 300}, 60);     // hard left
  engine::InputBackend::Release(0, {0, 300}, 90);
  float maxAbsX = 0;
  for (int i = 0; i < 180; ++i) {
    host.Step();
    maxAbsX = std::max(maxAbsX, std::abs(runner->transform()->position().x));
  }
  EXPECT_LE(maxAbsX, runner->DefaultXMin);
  EXPECT_EQ(runner->transform()->position().x, -runner->DefaultXMin);
  EXPECT_NEAR(runner->transform()->position().z, 8.0f * 3.0f, 0.2f);
  // The follow camera has moved in behind the runner.
  auto* cams = engine::FindObjectOfType<CameraManager>();
  EXPECT_FLOAT_EQ(cams->PlayerFollow->GetFollowOffsetBody()->FollowOffset.z, -5.5f);
}

}  // namespace
