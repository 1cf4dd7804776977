// The shipped jackpot content: every level ends in a row of ten cubes that a button can find
// and break, the road is the one its stack manager lays, and the row's sign and burst work in
// the real scene.
#include <nlohmann/json.hpp>

#include <glm/geometric.hpp>
#include <set>
#include <tuple>

#include "GameTestScene.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "jackpot/Jackpot.h"
#include "jackpot/LevelEndAnim.h"
#include "jackpot/Money.h"
#include "jackpot/RoadStackManager.h"
#include "player/PlayerMovement.h"
#include "ui/CameraManager.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

// Tests the real level assets in two ways: by inspecting copies of the level and road templates,
// and by playing the main scene loaded through LoadMain. The first kind checks what the game code
// relies on, such as cube order, tags, physics parts and hidden fragments. The second follows
// damage, money, the stored stage, cameras and the win panel through to the next level. Loading a
// level replaces the row, so a Jackpot pointer is good only until then.
class JackpotContent : public gametest::RealAssetsTest {
 protected:
  // Uses EXPECT because ASSERT needs a function returning void. The result may be null, so callers
  // check it before use.
  Jackpot* LoadMain() {
    EXPECT_TRUE(engine::Assets::LoadScene("Main"));
    host.Step();
    EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
    return engine::FindObjectOfType<Jackpot>();
  }
};

TEST_F(JackpotContent, EveryLevelEndsInARowOfTenRisingDistinctCubes) {
  auto* levels = engine::Assets::Get<LevelData>("LevelData");
  ASSERT_NE(levels, nullptr);
  for (const auto& level : levels->levelTemplates) {
    SCOPED_TRACE(level->gameObject()->name);
    // One copy lives at a time: it is destroyed at the end of the round, so the scene-wide tag
    // search below cannot find the trigger of an earlier level.
    engine::GameObject* copy = engine::Instantiate(level->gameObject());
    auto* row = copy->GetComponentInChildren<Jackpot>();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->JackpotCubes.size(), 10u);
    EXPECT_TRUE(row->GameData);
    ASSERT_TRUE(row->HighScoreSign);
    EXPECT_TRUE(row->HighScoreSign->ScoreText);
    std::set<std::tuple<float, float, float>> colours;
    // Starting at 0 also requires the first cube to have at least 1 health, while the very low
    // start for z lets the first cube stand anywhere.
    int lastHealth = 0;
    float lastZ = -1e9f;
    for (size_t i = 0; i < row->JackpotCubes.size(); ++i) {
      const JackpotCube* cube = row->JackpotCubes[i];
      // The stored stage is a cube's Index and is also used as a position in this list, so the two
      // have to agree.
      EXPECT_EQ(cube->Index, static_cast<int>(i));
      EXPECT_EQ(cube->gameObject()->tag, "JackpotCube");
      EXPECT_GT(cube->Health, lastHealth);
      lastHealth = cube->Health;
      EXPECT_GT(cube->transform()->position().z, lastZ);
      lastZ = cube->transform()->position().z;
      ASSERT_TRUE(cube->ColorMat);
      colours.insert({cube->ColorMat->color.r, cube->ColorMat->color.g, cube->ColorMat->color.b});
      EXPECT_TRUE(cube->MoneyObj && cube->MoneyObj->gameObject()->CompareTag("Money"));
      EXPECT_TRUE(cube->GetComponent<engine::Collider>() && cube->GetComponent<engine::Collider>()->isTrigger);
      ASSERT_FALSE(cube->Sockets.empty());
      for (const auto& s : cube->Sockets) {
        EXPECT_TRUE(s->OnJackpot);
        EXPECT_FALSE(s->SocketHandList.empty());
        EXPECT_TRUE(s->_rb && s->_collider);
      }
      ASSERT_FALSE(cube->JackpotCubeSmallPieces.empty());
      for (const auto& p : cube->JackpotCubeSmallPieces) {
        EXPECT_FALSE(p->gameObject()->activeSelf());
        ASSERT_TRUE(p->_rb);
        EXPECT_FALSE(p->_rb->isKinematic) << "free to fly once shown";
      }
    }
    // The set drops repeated colours, so ten entries mean that no two cubes share one.
    EXPECT_EQ(colours.size(), 10u);
    EXPECT_TRUE(engine::GameObject::FindWithTag("JackpotStartCameraChangeTrigger"));
    EXPECT_NE(copy->GetComponentInChildren<LevelEndAnim>(), nullptr);

    // The road the stack manager laid reaches past the last cube.
    auto* road = copy->GetComponentInChildren<RoadStackManager>();
    ASSERT_NE(road, nullptr);
    ASSERT_FALSE(road->RoadList.empty());
    // In effect, the last road piece has to lie more than 1 unit beyond the last cube: z + 2 >
    // lastZ + 3.
    EXPECT_GT(road->RoadList.back()->transform()->position().z + 2.0f, lastZ + 3.0f);
    engine::DestroyImmediate(copy);
  }
}

TEST_F(JackpotContent, TheAuthoredRoadIsWhatTheStackManagerLays) {
  engine::GameObject* authored = engine::Instantiate(engine::Assets::LoadTemplate("RoadStack"));
  auto* laid = authored->GetComponent<RoadStackManager>();
  ASSERT_EQ(laid->RoadList.size(), static_cast<size_t>(laid->SpawnCount));

  engine::GameObject* fresh = engine::Instantiate(engine::Assets::LoadTemplate("RoadStack"));
  auto* again = fresh->GetComponent<RoadStackManager>();
  again->RoadReset();
  // The children are counted after a frame has run, which gives the removal of the old pieces time
  // to take effect.
  host.Step();
  EXPECT_EQ(fresh->transform()->childCount(), 0);
  again->SpawnRoad();
  ASSERT_EQ(again->RoadList.size(), laid->RoadList.size());
  for (size_t i = 0; i < laid->RoadList.size(); ++i) {
    // Both stacks come from the same template and stand at the same place, so world positions can
    // be compared directly; the tolerance allows for float rounding.
    EXPECT_LT(glm::distance(laid->RoadList[i]->transform()->position(), again->RoadList[i]->transform()->position()), 1e-5f) << i;
    EXPECT_EQ(laid->RoadList[i]->name, again->RoadList[i]->name);
  }
}

TEST_F(JackpotContent, TheSignMarksTheStoredStageWhenTheLevelLoads) {
  // First launch: no stage yet, no sign.
  Jackpot* row = LoadMain();
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->HighScoreSign->gameObject()->activeSelf());

  auto* data = engine::Assets::Get<GameData>("GameData");
  // Stages count from zero: 3 means the fourth cube, so the sign reads 4 times its multiplier and
  // stands 1 unit past JackpotCubes[3].
  data->SetJackpotStageIndex(3);
  GameManager::instance->LoadLevel();
  host.Step();
  // LoadLevel has replaced the level, so the row found earlier must not be used any more.
  row = engine::FindObjectOfType<Jackpot>();
  ASSERT_TRUE(row->HighScoreSign->gameObject()->activeSelf());
  EXPECT_EQ(row->HighScoreSign->ScoreText->text, std::to_string(static_cast<int>(4 * row->HighScoreSign->MultiplayValue)) + " M");
  EXPECT_NEAR(row->HighScoreSign->transform()->position().z, row->JackpotCubes[3]->transform()->position().z + 1.0f, 1e-4f);
}

TEST_F(JackpotContent, AShippedCubeBurstsIntoMoneyAndFlyingFragments) {
  Jackpot* row = LoadMain();
  ASSERT_NE(row, nullptr);
  JackpotCube* cube = row->JackpotCubes[0];
  std::vector<glm::vec3> start;
  // Taken before the damage, as the distance flown is measured from here.
  for (const auto& p : cube->JackpotCubeSmallPieces) start.push_back(p->transform()->position());
  cube->Damage(cube->Health);
  host.RunSeconds(0.5f);
  std::vector<Money*> pickups;
  // The level has other money lying about. The name, with the "(Clone)" that Instantiate adds,
  // picks out what this cube paid.
  for (Money* m : engine::FindObjectsOfType<Money>())
    if (m->gameObject()->name == cube->MoneyObj->gameObject()->name + "(Clone)") pickups.push_back(m);
  ASSERT_EQ(pickups.size(), 1u);
  EXPECT_FLOAT_EQ(pickups[0]->Amount, 10.0f);
  float moved = 0;
  for (size_t i = 0; i < start.size(); ++i)
    moved += glm::distance(cube->JackpotCubeSmallPieces[i]->transform()->position(), start[i]);
  // An average, so a few fragments that hardly move do not fail the test.
  EXPECT_GT(moved / static_cast<float>(start.size()), 0.5f);
  host.RunSeconds(1.6f);
  EXPECT_FALSE(cube->gameObject()->activeSelf());
  EXPECT_TRUE(row->JackpotCubes[1]->gameObject()->activeSelf());
}

// One run through the whole level with a single touch at the start: the runner breaks what it can,
// stops at a cube, the win panel opens and Continue loads the next level. Each part starts from
// the state the one before it left, so the order of the steps matters.
TEST_F(JackpotContent, ALevelIsPlayedFromTheFirstTouchToContinue) {
  Jackpot* row = LoadMain();
  ASSERT_NE(row, nullptr);
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  auto* ui = engine::FindObjectOfType<UIManager>();
  auto* cams = engine::FindObjectOfType<CameraManager>();
  auto* data = engine::Assets::Get<GameData>("GameData");
  ASSERT_TRUE(runner && ui && cams);
  host.RunSeconds(0.5f);
  engine::InputBackend::Tap({270, 300}, 1);

  // Run until the runner stands at a cube.
  double stoppedAt = -1;
  // Gives up after 3600 frames. The value -1 means not stopped yet, so a run that never reaches
  // the row fails the check below.
  for (int i = 0; i < 60 * 60 && stoppedAt < 0; ++i) {
    host.Step();
    // Speed 0 alone is not enough, since a runner that has not set off would pass too; it must
    // also have come to within 1 unit of the row's start.
    if (runner->transform()->position().z > row->transform()->position().z - 1 && runner->speed == 0.0f)
      stoppedAt = engine::Time::unscaledTimeAsDouble;
  }
  ASSERT_GE(stoppedAt, 0) << "the runner reached the jackpot row and stopped";
  // The list runs in rising z, so the first cube still active and with health left is the one that
  // stopped the runner.
  const JackpotCube* reached = nullptr;
  for (const auto& cube : row->JackpotCubes)
    if (cube->gameObject()->activeSelf() && !reached && cube->Health > 0) reached = cube;
  ASSERT_NE(reached, nullptr);
  EXPECT_GE(reached->Index, 1) << "the first cube was broken on the way";
  EXPECT_LT(reached->transform()->position().z - runner->transform()->position().z, 2.5f);
  EXPECT_EQ(data->jackpotStageIndex, reached->Index);
  EXPECT_TRUE(row->HighScoreSign->gameObject()->activeSelf());
  EXPECT_EQ(cams->JackpotEndFocus->Priority.value(), 10);
  EXPECT_EQ(cams->JackpotFollow->Priority.value(), 0);
  EXPECT_GT(data->currency, 0) << "the broken cubes' money was collected";

  // The win panel 3 s after the stop.
  host.RunSeconds(2.8f);
  EXPECT_FALSE(ui->winPanel->gameObject()->activeSelf());
  host.RunSeconds(0.5f);
  ASSERT_TRUE(ui->winPanel->gameObject()->activeSelf());
  // Lets the panel finish fading in, because Continue ignores clicks until then.
  host.RunSeconds(0.5f);
  // Held as Ref so that each can be tested after the level change, when its object may be gone; a
  // null or an inactive one both pass below.
  std::vector<engine::Ref<Money>> lying;
  for (Money* m : engine::FindObjectsOfType<Money>()) lying.push_back(m);
  const engine::Rect r = ui->ContinueButton->GetComponent<engine::RectTransform>()->WorldRect();
  engine::InputBackend::Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, 1);
  host.RunFrames(3);
  EXPECT_EQ(GameManager::instance->cLevel->gameObject()->name, "Level_1(Clone)");
  EXPECT_EQ(data->playerLevel, 1);
  for (const auto& m : lying)
    EXPECT_FALSE(m && m->gameObject()->activeInHierarchy()) << "money left on the road goes back to the pool";
}

}  // namespace
