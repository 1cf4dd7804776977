// Rules that must never turn against the player, checked in the real main scene: gates build
// on the upgrades, one fire-rate formula, faster fire never shoots fewer buttons, stops that
// hold, relative steering, a stopped cube that takes no more presses, a broken row that still
// ends the run, the stage stored as reached, the HUD's level caption, pooled objects that carry
// nothing over, and buttons that touch a tagged object without its component.
#include <map>
#include <set>

#include "GameTestScene.h"
#include "ManagerPool.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/Signals.h"
#include "jackpot/Jackpot.h"
#include "jackpot/JackpotCube.h"
#include "player/PlayerData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonBulletTrigger.h"
#include "targets/ButtonCustomize.h"
#include "targets/Gate.h"
#include "targets/MoveUpText.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

constexpr float kMiddleX = 270.0f, kFingerY = 300.0f;

class FairRules : public gametest::RealAssetsTest {
 protected:
  // The main scene on a save of `game` (GameData members) and `player` (upgrade levels by type).
  void Load(const std::string& game, const std::string& player = "") {
    std::ofstream(SaveFile("GameData")) << "{" << game << "}";
    if (!player.empty()) std::ofstream(SaveFile("PlayerData")) << R"({"upgradeData": )" << player << "}";
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    host.Step();
    runner = engine::FindObjectOfType<PlayerMovement>();
    spawner = engine::FindObjectOfType<PlayerSpawner>();
    upgrade = engine::FindObjectOfType<PlayerUpgrade>();
    trigger = engine::FindObjectOfType<PlayerTrigger>();
    data = engine::Assets::Get<GameData>("GameData");
    ASSERT_TRUE(runner && spawner && upgrade && trigger && data);
  }
  void StartRun() {
    engine::InputBackend::Press(0, {kMiddleX, kFingerY});
    host.Step();
    ASSERT_FALSE(runner->firstTouch);
  }
  Gate* MakeGate(GateType type, GatePositiveOrNegative sign, float amount) {
    auto* go = engine::GameObject::Create("TestGate");
    go->SetActive(false);
    Gate* g = go->AddComponent<Gate>();
    g->type = type;
    g->gatePositiveOrNegativeType = sign;
    g->Amount = amount;
    return g;
  }
  Jackpot* Row() { return GameManager::instance->cLevel->gameObject()->GetComponentInChildren<Jackpot>(); }

  PlayerMovement* runner = nullptr;
  PlayerSpawner* spawner = nullptr;
  PlayerUpgrade* upgrade = nullptr;
  PlayerTrigger* trigger = nullptr;
  GameData* data = nullptr;
};

constexpr const char* kLevel1 =
    R"("useTutorial": false, "UseVibrate": false, "UseSound": false, "playerLevel": 1, "currency": 5000)";

TEST_F(FairRules, GatesBuildOnTheUpgradesAndNeverTurnAgainstThem) {
  // Six range and six fire-rate purchases: range near the top, period near the bottom.
  Load(kLevel1, R"([{"type": 0, "level": 6}, {"type": 1, "level": 6}, {"type": 2, "level": 0}, {"type": 3, "level": 0}])");
  const float range = spawner->bulletTargetDistance, period = spawner->shooterFreq;
  ASSERT_GT(range, upgrade->minRange);
  ASSERT_LT(period, upgrade->defaultRate);
  using P = GatePositiveOrNegative;
  struct Case {
    GateType type;
    P sign;
    float amount;
  } cases[] = {{GateType::Range, P::Positive, 5}, {GateType::FireRate, P::Positive, 5}, {GateType::Range, P::Positive, 0},
               {GateType::Range, P::Negative, 1}, {GateType::FireRate, P::Negative, 1}, {GateType::FireRate, P::Positive, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " sign " << static_cast<int>(c.sign) << " amount "
                                    << c.amount);
    upgrade->PlayerUpgradeReset();
    const float r0 = spawner->bulletTargetDistance, p0 = spawner->shooterFreq;
    upgrade->PlayerTriggerWithGate(MakeGate(c.type, c.sign, c.amount));
    if (c.sign == P::Positive) {
      EXPECT_GE(spawner->bulletTargetDistance, r0);
      EXPECT_LE(spawner->shooterFreq, p0);
    } else {
      EXPECT_LE(spawner->bulletTargetDistance, r0);
      EXPECT_GE(spawner->shooterFreq, p0);
    }
  }
  // Two green gates in a row keep improving from where the upgrades left the runner.
  upgrade->PlayerUpgradeReset();
  upgrade->PlayerTriggerWithGate(MakeGate(GateType::FireRate, P::Positive, 5));
  upgrade->PlayerTriggerWithGate(MakeGate(GateType::Range, P::Positive, 5));
  EXPECT_LT(spawner->shooterFreq, period);
  EXPECT_GE(spawner->bulletTargetDistance, range);
}

TEST_F(FairRules, AFireRateRowGivesOnePeriodWhenBoughtAndAtEveryLevelStart) {
  Load(kLevel1);
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    upgrade->UpgradeFireRate();
    const float bought = spawner->shooterFreq;
    upgrade->PlayerUpgradeReset();
    EXPECT_FLOAT_EQ(spawner->shooterFreq, bought);
    EXPECT_GE(bought, upgrade->minRate);
  }
}

// Buttons launched from the main row in `seconds` at a press period of `period`, the runner
// held still so nothing but the cadence matters.
int Launched(engine::HeadlessHost& host, PlayerSpawner* spawner, PlayerMovement* runner, float period, float seconds) {
  std::map<const ButtonBullet*, bool> onRow;
  int launched = 0;
  const int frames = static_cast<int>(seconds * 60.0f);
  for (int f = 0; f < frames; ++f) {
    spawner->shooterFreq = period;  // gates would change it
    runner->speed = 0.0f;
    host.Step();
    for (ButtonBullet* b : engine::FindObjectsOfType<ButtonBullet>(true)) {
      const bool now = b->gameObject()->activeInHierarchy() && b->OnPlayerSocket;
      auto it = onRow.find(b);
      if (it != onRow.end() && it->second && !now && b->gameObject()->activeInHierarchy()) ++launched;
      onRow[b] = now;
    }
  }
  return launched;
}

TEST_F(FairRules, AShorterPeriodNeverFiresFewerButtons) {
  const float periods[] = {0.2f, 0.22f, 0.25f, 0.263f, 0.3f, 0.36f, 0.5f};
  std::vector<int> counts;
  for (float p : periods) {
    SetUp();  // a fresh scene per period
    Load(kLevel1);
    StartRun();
    counts.push_back(Launched(host, spawner, runner, p, 6.0f));
    TearDown();
  }
  SetUp();
  for (size_t i = 1; i < counts.size(); ++i)
    EXPECT_GE(counts[i - 1], counts[i]) << "period " << periods[i - 1] << " fires " << counts[i - 1] << ", period " << periods[i]
                                        << " fires " << counts[i];
  // The slow end is the period itself: nothing is lost there either.
  EXPECT_GE(counts.back(), 11);
  EXPECT_GE(counts.front(), 6.0f / 0.36f);
}

TEST_F(FairRules, ARestartScheduledBeforeAStopDoesNotUndoIt) {
  Load(kLevel1);
  StartRun();
  host.RunSeconds(0.2f);
  Signals::GameSignal::OnPlayerBounceBack().Raise();
  host.RunSeconds(0.1f);
  runner->Stop();  // what the middle gate and the jackpot do
  host.RunSeconds(0.5f);
  EXPECT_EQ(runner->speed, 0.0f);
  EXPECT_FALSE(runner->canControl);
  // Leaving a speed zone while stopped does not restart it either.
  Signals::GameSignal::OnTriggerSpeedBumpObstacle().Raise(false, true, 2.0f);
  EXPECT_EQ(runner->speed, 0.0f);
  // The middle gate's own restart does.
  runner->SetSpeed(runner->DefaultStartSpeed, true);
  Signals::GameSignal::OnPlayerBounceBack().Raise();
  host.RunSeconds(0.5f);
  EXPECT_EQ(runner->speed, runner->DefaultStartSpeed);
  EXPECT_TRUE(runner->canControl);
}

TEST_F(FairRules, SteeringStaysRelativeThroughAStop) {
  Load(kLevel1);
  StartRun();
  host.RunFrames(2);
  runner->Stop();
  for (int i = 1; i <= 10; ++i) {  // the finger keeps dragging while the runner waits
    engine::InputBackend::MoveTo({kMiddleX + 20.0f * static_cast<float>(i), kFingerY});
    host.Step();
  }
  const float x = runner->transform()->position().x;
  runner->SetSpeed(runner->DefaultStartSpeed, true);
  host.RunFrames(5);  // the finger stands still
  EXPECT_FLOAT_EQ(runner->transform()->position().x, x);
  engine::InputBackend::MoveTo({kMiddleX + 200.0f + 27.0f, kFingerY});
  host.Step();
  EXPECT_NEAR(runner->transform()->position().x - x, 27.0f / 540.0f * runner->sensivity, 1e-4f);
}

TEST_F(FairRules, AStoppedCubeTakesNoMorePresses) {
  Load(kLevel1);
  JackpotCube* cube = Row()->JackpotCubes[0];
  host.Step();
  const int health = cube->Health;
  // A button claims a socket of the cube, then the runner stops there before it arrives.
  PlayerSocketParent* row = spawner->MainPlayerSocketParent;
  ButtonBullet* button = row->Sockets[0]->buttonBullet;
  ASSERT_TRUE(button);
  row->Sockets[0]->RemoveBulletOnTheSocket();
  button->ButtonBulletCustomize->ButtonValue = 30;
  button->HandleSocket(cube->GetEmptySocket(), nullptr);
  trigger->EndRun(cube);
  cube->Damage(10);  // a press already under way at the stop
  host.RunSeconds(3.0f);
  EXPECT_EQ(cube->Health, health);
  EXPECT_FALSE(cube->IsBurst());
  EXPECT_FALSE(button->ButtonBulletOnGateSocket->ClickButtonAnimIsActive);
}

TEST_F(FairRules, WithEveryCubeBrokenTheRunEndsAtTheRowsEnd) {
  Load(kLevel1);
  Jackpot* row = Row();
  int last = 0;
  for (const auto& cube : row->JackpotCubes) {
    cube->Damage(cube->Health);
    last = std::max(last, cube->Index);
  }
  auto* ui = engine::FindObjectOfType<UIManager>();
  StartRun();
  // Past the gates straight to the row: only the end of the row matters here.
  runner->transform()->SetPosition({0, 0, row->JackpotCubes[0]->transform()->position().z - 4.0f});
  bool ended = false;
  for (int f = 0; f < 60 * 20 && !ended; ++f) {
    host.Step();
    ended = runner->speed == 0.0f && !runner->canControl;
  }
  ASSERT_TRUE(ended) << "the runner is at z " << runner->transform()->position().z;
  host.RunSeconds(3.2f);
  EXPECT_TRUE(ui->winPanel->gameObject()->activeSelf());
  EXPECT_EQ(data->jackpotStageIndex, last);
}

TEST_F(FairRules, TheStoredStageIsTheOneReached) {
  Load(kLevel1);
  JackpotCube* first = Row()->JackpotCubes[0];
  ASSERT_EQ(first->Index, 0);
  trigger->EndRun(first);
  EXPECT_EQ(data->jackpotStageIndex, 0) << "stopping at the first cube reaches no stage beyond it";
}

TEST_F(FairRules, TheHudCaptionShowsTheLevelPlayedOnFirstLaunchWithoutTutorial) {
  Load(R"("useTutorial": false, "UseVibrate": false, "UseSound": false, "playerLevel": 0, "currency": 0)");
  host.Step();
  auto* ui = engine::FindObjectOfType<UIManager>();
  ASSERT_EQ(data->playerLevel, 1);
  EXPECT_EQ(ui->IngameLevelText->text, "LEVEL 2");
}

TEST_F(FairRules, AReusedFloatingTextIsNotFadedByItsPreviousLife) {
  Load(kLevel1);
  const ButtonBulletOnGateSocket* seat = engine::FindObjectOfType<ButtonBulletOnGateSocket>(true);
  ASSERT_TRUE(seat && seat->_moveUpText);
  engine::Time::timeScale = 2.0f;
  MoveUpText* first = Stellkit::ManagerPool::Spawn(seat->_moveUpText.get());
  first->gameObject()->SetActive(true);
  first->SetTargetText("+1", 1.0f);
  host.RunSeconds(0.3f);  // its rise (0.25 s real at double speed) is over: back in the pool
  ASSERT_FALSE(first->gameObject()->activeSelf());
  MoveUpText* second = Stellkit::ManagerPool::Spawn(seat->_moveUpText.get());
  ASSERT_EQ(second, first) << "the pool hands the same text out again";
  second->gameObject()->SetActive(true);
  second->SetTargetText("+2", 1.0f);
  host.RunSeconds(0.18f);  // past the first life's fade at 0.4 s
  ASSERT_TRUE(second->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(second->TargetText->color.a, 1.0f);
}

TEST_F(FairRules, AButtonTouchingATaggedObjectWithoutItsComponentGoesBackToThePool) {
  Load(kLevel1);
  for (const char* tag : {"Gate", "MiddleAreaGate", "HexagonObstacle", "JackpotCube"}) {
    SCOPED_TRACE(tag);
    PlayerSocketParent* row = spawner->MainPlayerSocketParent;
    host.RunSeconds(0.5f);
    ButtonBullet* button = row->Sockets[0]->buttonBullet;
    ASSERT_TRUE(button);
    row->Sockets[0]->RemoveBulletOnTheSocket();
    button->transform()->SetParent(nullptr, true);
    button->OnPlayerSocket = false;
    button->MoveForwardActive(true);
    auto* bare = engine::GameObject::Create(std::string("Bare") + tag);
    bare->tag = tag;
    auto* collider = bare->AddComponent<engine::BoxCollider>();
    button->GetComponent<ButtonBulletTrigger>()->OnTriggerEnter(*collider);
    EXPECT_FALSE(button->gameObject()->activeSelf());
    engine::DestroyImmediate(bare);
    row->PlayerSpawnerReset();
  }
}

}  // namespace
