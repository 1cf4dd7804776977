// What the runner takes from what it touches: gates with their half-second block, locked and
// socket-power gates, the middle area, the jackpot camera trigger; the fire-rate and range
// formulas; the level-start values and the purchases.
#include <nlohmann/json.hpp>

#include <vector>

#include "GameTestScene.h"
#include "GateRig.h"
#include "engine/Container.h"
#include "engine/camera/CameraRig.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"
#include "flow/GameManager.h"
#include "flow/InputManager.h"
#include "flow/Signals.h"
#include "jackpot/Money.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "targets/LockEntity.h"
#include "targets/MiddleAreaGate.h"
#include "ui/CameraManager.h"

namespace {

using namespace Project::Zarnick;
using gametest::GateRig;
using gametest::MakeGate;

// Where objects touched by hand stand, out of the runner's reach.
constexpr glm::vec3 kAway{0, 0, 50};

// Each row holds a level, its price and its value, in that order: {1, 50, 0.3f} is level 1, bought
// for 50, with the value 0.3.
UpgradesConfigData* Table(const char* name, std::vector<Data> rows) {
  auto* t = engine::Assets::Create<UpgradesConfigData>(name);
  t->UpgradeDataList = std::move(rows);
  return t;
}

// The fixture builds a whole player by hand, together with the game manager and the cameras it
// works with. All three objects are made inactive, filled in, bound in the container and injected,
// and only then activated, so that their start-up code finds its references and settings in place.
// Tests then either let the runner meet gates through physics or hand a collider to the trigger
// with Touch, and read the outcome from the spawner, the movement and the upgrade values.
class Trigger : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Screen::SetSize(540, 960);
    engine::GameObject::Create("Input")->AddComponent<InputManager>();

    auto* gmGo = engine::GameObject::Create("GameManager");
    // An active object would start its component as soon as it is added, before gameData is set
    // and the references are injected.
    gmGo->SetActive(false);
    gm = gmGo->AddComponent<GameManager>();
    gm->gameData = engine::Assets::Get<GameData>("GameData");
    gm->TestLevel = true;

    auto* camGo = engine::GameObject::Create("Cameras");
    camGo->SetActive(false);
    cams = camGo->AddComponent<CameraManager>();
    cams->PlayerFollow = gametest::Child(camGo, "Follow")->AddComponent<engine::VirtualCamera>();
    cams->JackpotFollow = gametest::Child(camGo, "Jackpot")->AddComponent<engine::VirtualCamera>();
    cams->JackpotEndFocus = gametest::Child(camGo, "End")->AddComponent<engine::VirtualCamera>();

    player = engine::GameObject::Create("Player");
    player->SetActive(false);
    player->tag = "Player";
    auto* body = player->AddComponent<engine::BoxCollider>();
    body->isTrigger = true;
    body->size = glm::vec3(0.8f, 2.0f, 0.8f);
    // Raised by half its height, the box stands on the ground from y = 0 to 2.
    body->center = glm::vec3(0, 1, 0);
    movement = player->AddComponent<PlayerMovement>();
    movement->DefaultStartSpeed = 6.0f;
    trigger = player->AddComponent<PlayerTrigger>();
    upgrade = player->AddComponent<PlayerUpgrade>();
    upgrade->minRange = 10;
    upgrade->maxRange = 30;
    upgrade->defaultRate = 0.6f;
    upgrade->minRate = 0.2f;
    upgrade->maxRate = 1.0f;
    // This is the gate amount that is worth the whole span between minimum and maximum. With a
    // range span of 20, an amount of 4 adds 4 * 20 / 20 = 4; with a rate span of 0.8, an amount of
    // 5 is worth 5 * 0.8 / 20 = 0.2 s.
    upgrade->maxRangeGateValue = 20;
    upgrade->maxFireRateGateValue = 20;
    // Rate and range values are added to the minimum: 0.2 + 0.3 = 0.5 and 10 + 5 = 15. The income
    // value is used as it is.
    upgrade->FireRateConfigData = Table("RateTable", {{1, 50, 0.3f}, {2, 100, 0.1f}});
    upgrade->RangeConfigData = Table("RangeTable", {{1, 60, 5.0f}});
    upgrade->IncomeConfigData = Table("IncomeTable", {{1, 70, 1.5f}});
    spawner = player->AddComponent<PlayerSpawner>();
    manager = player->AddComponent<PlayerManager>();
    manager->PlayerData = engine::Assets::Get<PlayerData>("PlayerData");

    auto& c = engine::Container::Current();
    c.Bind(gm);
    c.Bind(cams);
    c.Bind(movement);
    c.Bind(trigger);
    c.Bind(upgrade);
    c.Bind(spawner);
    c.Bind(manager);
    // Injection comes after the last Bind, because these components refer to one another and each
    // must be known by then.
    c.InjectScene();
    gmGo->SetActive(true);
    camGo->SetActive(true);
    // The player goes last, when the game manager and the cameras are already active.
    player->SetActive(true);
    host.Step();
  }
  void TearDown() override {
    // Tweens are kept globally, so they have to end before the objects they move are torn down.
    engine::Tweens::KillAll();
    GameTest::TearDown();
  }
  // Skips physics, so a test picks the exact moment and order of contacts, also for objects that
  // stand out of reach.
  void Touch(engine::Collider* c) { trigger->OnTriggerEnter(*c); }
  // The tag decides what the trigger does with the object, so an object with a tag and a collider
  // is enough for most cases.
  engine::GameObject* Marker(const char* tag) {
    auto* go = engine::GameObject::Create(tag);
    go->tag = tag;
    go->transform()->SetPosition(kAway);
    go->AddComponent<engine::BoxCollider>()->isTrigger = true;
    return go;
  }
  // A main row whose sockets hold buttons of these values.
  std::vector<ButtonCustomize*> MainRow(const std::vector<int>& values) {
    auto* rowGo = engine::GameObject::Create("MainRow");
    auto* row = rowGo->AddComponent<PlayerSocketParent>();
    std::vector<ButtonCustomize*> buttons;
    for (int v : values) {
      Socket* s = gametest::MakeSocket(rowGo, "Socket");
      s->buttonBullet = gametest::MakeButton(v, s->transform());
      row->Sockets.push_back(s);
      buttons.push_back(s->buttonBullet->ButtonBulletCustomize);
    }
    // Power gates find the buttons through the spawner's main row, so a test has to call this
    // before it touches such a gate.
    spawner->MainPlayerSocketParent = row;
    return buttons;
  }

  GameManager* gm = nullptr;
  CameraManager* cams = nullptr;
  engine::GameObject* player = nullptr;
  PlayerMovement* movement = nullptr;
  PlayerTrigger* trigger = nullptr;
  PlayerUpgrade* upgrade = nullptr;
  PlayerSpawner* spawner = nullptr;
  PlayerManager* manager = nullptr;
};

TEST_F(Trigger, LevelStartsFromTheDefaultsWithoutUpgrades) {
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 10.0f);
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.6f);
  EXPECT_FLOAT_EQ(gm->IncomeParameter, 1.0f);
  EXPECT_FLOAT_EQ(upgrade->cRateVal, 0.6f);
  // The current values are the base that the next gate adds to or takes from. They must match the
  // level's start, or the first gate would work from a stale number.
  EXPECT_FLOAT_EQ(upgrade->cRangeVal, 10.0f);  // gates build on the level's start

  // Whatever the last level left, the next one starts the same way.
  spawner->bulletTargetDistance = 27;
  spawner->shooterFreq = 0.25f;
  gm->IncomeParameter = 3;
  upgrade->cRangeVal = 17;
  trigger->gateTriggerActive = false;
  // The leftovers are spread over the spawner, game manager, upgrade, trigger and movement, so a
  // reset that forgets one of them shows up below.
  trigger->_middleAreaGate = engine::GameObject::Create("Old")->AddComponent<MiddleAreaGate>();
  movement->firstTouch = false;
  player->transform()->SetPosition({1, 0, 40});
  // This one signal has to reach every component that was changed above; no reset method is called
  // by hand.
  Signals::GameSignal::OnNextLevel().Raise();
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 10.0f);
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.6f);
  EXPECT_FLOAT_EQ(gm->IncomeParameter, 1.0f);
  EXPECT_FLOAT_EQ(upgrade->cRangeVal, 10.0f);
  EXPECT_TRUE(trigger->gateTriggerActive);
  EXPECT_FALSE(trigger->_middleAreaGate);
  EXPECT_TRUE(movement->firstTouch);
  EXPECT_EQ(player->transform()->position(), glm::vec3(0.0f));
}

TEST_F(Trigger, FireRateAndRangeFormulasAtTheirBounds) {
  // One gate applied to the running state: a step without levelStart builds on what the step
  // before it left.
  struct Step {
    bool levelStart;  // PlayerUpgradeReset first
    GateType type;
    GatePositiveOrNegative sign;
    float amount;
    float period;  // expected afterwards
    float range;
  };
  using T = GateType;
  constexpr auto P = GatePositiveOrNegative::Positive;
  constexpr auto N = GatePositiveOrNegative::Negative;
  // A range gate moves the distance by minRange plus its scaled amount: 10 + 10 + 4 = 24. A
  // fire-rate gate moves the period, so positive means shorter: 0.6 - 0.2 = 0.4, and negative 20
  // gives 0.4 + 0.8 = 1.2, held at 1.0. In the last rows a socket-power gate, an unknown type and
  // unknown signs must leave both values alone.
  const Step steps[] = {
      {true, T::Range, N, 5, 0.6f, 10},       // a negative range gate at the level start gives minRange
      {true, T::Range, P, 4, 0.6f, 24},       // the level's start (10) + 10 + 4 * 20 / 20
      {false, T::Range, P, 0, 0.6f, 30},      // the step includes minRange: 24 + 10, clamped
      {false, T::Range, P, 20, 0.6f, 30},     // past maxRange
      {false, T::Range, N, 0, 0.6f, 20},      // 30 - 10
      {false, T::FireRate, P, 5, 0.4f, 20},   // 0.6 - 5 * 0.8 / 20
      {false, T::FireRate, N, 20, 1.0f, 20},  // past maxRate
      {false, T::FireRate, P, 20, 0.2f, 20},  // the whole span: minRate from maxRate
      {false, T::FireRate, P, 20, 0.2f, 20},  // and no further
      {true, T::FireRate, P, 20, 0.2f, 10},   // ... and from the default
      {false, T::SocketPower, P, 20, 0.2f, 10},
      {false, static_cast<T>(7), P, 20, 0.2f, 10},
      {false, T::FireRate, static_cast<GatePositiveOrNegative>(5), 20, 0.2f, 10},
      {false, T::Range, static_cast<GatePositiveOrNegative>(5), 20, 0.2f, 10},
  };
  // One gate serves all steps, with its fields rewritten each time. It stands at z = 20, and no
  // time passes in the loop, so the runner does not meet it.
  GateRig r = MakeGate(GateType::FireRate, P, 0, 3, {0, 0, 20});
  int i = 0;
  for (const Step& s : steps) {
    if (s.levelStart) upgrade->PlayerUpgradeReset();
    r.gate->type = s.type;
    r.gate->gatePositiveOrNegativeType = s.sign;
    r.gate->Amount = s.amount;
    // Called on the upgrade directly, because the trigger's half-second block would swallow every
    // step after the first.
    upgrade->PlayerTriggerWithGate(r.gate);
    EXPECT_NEAR(spawner->shooterFreq, s.period, 1e-6f) << "step " << i;
    EXPECT_NEAR(spawner->bulletTargetDistance, s.range, 1e-5f) << "step " << i;
    ++i;
  }
}

TEST_F(Trigger, OfTwoGatesSideBySideOnlyTheFirstCounts) {
  // Each gate on its own holder, so that only the block keeps the second one out.
  GateRig left = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 20, 1, {-0.45f, 1, 3});
  GateRig right = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 10, 1, {0.45f, 1, 3});
  GateRig later = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 10, 1, {0, 1, 9});
  host.Step();
  // Setting the speed is enough to make the runner go; no first touch is needed.
  movement->speed = 6.0f;

  // At speed 6 this covers 4.5 units: past the pair, but well short of the later gate at z = 9.
  host.RunSeconds(0.75f);  // through the pair at z = 3
  // The full amount of 20 would give 0.6 - 0.8 = -0.2, which is held at minRate.
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.2f);
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 10.0f);
  EXPECT_FALSE(left.holder->activeSelf());
  // The gate that was kept out is left whole, with holder, collider and canvas as they were. A
  // blocked contact must not use it up.
  EXPECT_TRUE(right.holder->activeSelf());
  EXPECT_TRUE(right.collider->enabled());
  EXPECT_TRUE(right.canvas->activeSelf());

  // Another 6 units bring the runner to about z = 10.5, past the last gate.
  host.RunSeconds(1.0f);  // the block is long over when the runner reaches z = 9
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 30.0f);  // 10 + 10 + 10 * 20 / 20
  EXPECT_FALSE(later.holder->activeSelf());
  EXPECT_FALSE(later.collider->enabled());
}

TEST_F(Trigger, GatesAreBlockedForHalfASecondOfRealTime) {
  GateRig a = MakeGate(GateType::FireRate, GatePositiveOrNegative::Negative, 5, 3, kAway);
  GateRig b = MakeGate(GateType::FireRate, GatePositiveOrNegative::Negative, 5, 3, kAway);
  host.Step();
  engine::Time::timeScale = 2.0f;  // the block does not run faster with the game
  Touch(a.collider);
  EXPECT_FALSE(trigger->gateTriggerActive);
  // This is 0.9 s of game time at scale 2, so a block counted in game time would already be over.
  host.RunSeconds(0.45f);
  Touch(b.collider);
  // Only the first gate has counted: 0.6 + 5 * 0.8 / 20 = 0.8.
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.8f);
  EXPECT_TRUE(b.holder->activeSelf());
  // 0.55 s of real time have now passed since the first touch, just over the half second.
  host.RunSeconds(0.1f);
  EXPECT_TRUE(trigger->gateTriggerActive);
  Touch(b.collider);
  // The same gate that was refused before now counts: 0.8 + 0.2 = 1.0.
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 1.0f);
  EXPECT_FALSE(b.holder->activeSelf());
}

TEST_F(Trigger, LockedGateIsPassedWithoutEffectAndStillBlocks) {
  GateRig locked = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 10, 3, kAway);
  auto* lockGo = gametest::Child(locked.go, "Lock");
  auto* lock = lockGo->AddComponent<LockEntity>();
  auto* board = gametest::Child(lockGo, "Board");
  board->AddComponent<engine::BoxCollider>()->SetEnabled(false);
  // The board is held in place by being kinematic; the check further down looks for this to be
  // switched off when it breaks away.
  board->AddComponent<engine::Rigidbody>()->isKinematic = true;
  lock->LockWoodList = {board->AddComponent<LockWood>()};
  locked.gate->IsLock = true;
  locked.gate->LockEntity = lock;
  GateRig open = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 10, 3, kAway);
  host.Step();

  Touch(locked.collider);
  // Touched right after the locked gate with no time in between, so it meets the block that the
  // locked one started.
  Touch(open.collider);
  // Unlocked, the range gate would have given 10 + 10 + 10 = 30. The open gate would have brought
  // the period down to 0.2.
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 10.0f);
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.6f);
  // A locked gate is not closed when it is passed: everything on it stays visible and its collider
  // stays on.
  EXPECT_TRUE(locked.holder->activeSelf());
  EXPECT_TRUE(locked.collider->enabled());
  EXPECT_TRUE(locked.canvas->activeSelf());
  EXPECT_TRUE(locked.sockets->activeSelf());
  EXPECT_TRUE(open.holder->activeSelf());
  EXPECT_TRUE(open.collider->enabled());
  // The boards break away so that the runner sees why nothing happened.
  EXPECT_FALSE(board->GetComponent<engine::Rigidbody>()->isKinematic);
  // The index has moved on past the one board in the list.
  EXPECT_EQ(locked.gate->lockWoodIndex, 1);
}

TEST_F(Trigger, SocketPowerGateRaisesTheWeakestButtonAndStays) {
  auto* stages = gametest::MakeStages("PowerStages", {{6, 10.0f}});
  GateRig power = MakeGate(GateType::SocketPower, GatePositiveOrNegative::Positive, 0, 3, kAway, nullptr, stages);
  host.Step();
  std::vector<ButtonCustomize*> row = MainRow({3, 1, 1, 7});
  Touch(power.collider);
  // The lowest value, 1, is held by two buttons, and the later of them is raised. The other
  // buttons keep their values.
  EXPECT_EQ((std::vector<int>{row[0]->ButtonValue, row[1]->ButtonValue, row[2]->ButtonValue, row[3]->ButtonValue}),
            (std::vector<int>{3, 1, 5, 7}));
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.6f);
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 10.0f);
  // Unlike a gate that changes rate or range, this one keeps its holder active; only its collider,
  // sockets and button model are switched off.
  EXPECT_TRUE(power.holder->activeSelf());
  // Closed all the same.
  EXPECT_FALSE(power.collider->enabled());
  EXPECT_FALSE(power.sockets->activeSelf());
  EXPECT_FALSE(power.buttonModel->activeSelf());
}

TEST_F(Trigger, MiddleAreaStopsShootingAndANumberOfOneRestartsAtOnce) {
  auto* starter = Marker("MiddleAreaStarterObj");
  auto* gateGo = Marker("MiddleAreaGate");
  auto* middle = gateGo->AddComponent<MiddleAreaGate>();
  auto* canvas = gametest::Child(gateGo, "Canvas");
  gametest::SliderRig slider = gametest::MakeSlider(canvas, gametest::MakeStages("Middle", {{2, 10.0f}}));
  middle->GateSlider = slider.slider;
  // The gate switches this collider off when it is entered, so it has to be the one that carries
  // the contact.
  middle->_collider = gateGo->GetComponent<engine::Collider>();
  middle->Canvas = canvas;
  auto* end = Marker("MiddleAreaEndObj");
  host.Step();

  movement->speed = 6.0f;
  movement->canControl = true;
  spawner->NumberShootStart = true;
  // A shot is part way through its interval, so the check below can see the timer go back to zero
  // and not just stop.
  spawner->runtimeShooterTime = 0.3f;
  Touch(starter->GetComponent<engine::Collider>());
  EXPECT_FALSE(starter->activeSelf());
  EXPECT_FALSE(spawner->NumberShootStart);
  EXPECT_EQ(spawner->runtimeShooterTime, 0.0f);
  // The starter only stops the shooting; the runner keeps its speed until it reaches the gate.
  EXPECT_EQ(movement->speed, 6.0f);

  movement->speed = 3.0f;  // slowed by an obstacle: the restart is at the start speed
  Touch(middle->_collider);
  // The trigger remembers the gate, because the end marker is a separate object and the gate's
  // canvas has to be hidden from there.
  EXPECT_EQ(trigger->_middleAreaGate.get(), middle);
  EXPECT_FALSE(middle->_collider->enabled());
  EXPECT_EQ(movement->speed, 6.0f);
  EXPECT_TRUE(movement->canControl);

  Touch(end->GetComponent<engine::Collider>());
  // The end marker switches itself off, as the starter did, so neither can act twice.
  EXPECT_FALSE(end->activeSelf());
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_TRUE(spawner->NumberShootStart);
}

TEST_F(Trigger, MiddleGateTagWithoutItsGateLeavesTheRunnerGoing) {
  auto* stray = Marker("MiddleAreaGate");
  host.Step();
  movement->speed = 6.0f;
  movement->canControl = true;
  Touch(stray->GetComponent<engine::Collider>());
  // The tag alone must not stop the runner: without a gate component nothing would ever set it
  // going again.
  EXPECT_EQ(movement->speed, 6.0f);
  EXPECT_TRUE(movement->canControl);
  EXPECT_FALSE(trigger->_middleAreaGate);
  // Leaving an area whose gate was never entered only restarts shooting.
  Touch(Marker("MiddleAreaEndObj")->GetComponent<engine::Collider>());
  EXPECT_TRUE(spawner->NumberShootStart);
}

TEST_F(Trigger, MoneyIsCollectedAndTheJackpotMarkerSwitchesCameras) {
  auto* marker = Marker("JackpotStartCameraChangeTrigger");
  auto* other = Marker("Untagged");
  auto* moneyGo = Marker("Money");
  // A Ref turns false once its object is destroyed, which the check below relies on; a plain
  // pointer would dangle.
  engine::Ref<Money> money = moneyGo->AddComponent<Money>();
  host.Step();
  Touch(moneyGo->GetComponent<engine::Collider>());
  host.Step();  // without a pool it is destroyed at the end of the frame
  EXPECT_FALSE(money);

  // A tag the trigger does not know has no effect, and the object stays active.
  Touch(other->GetComponent<engine::Collider>());
  EXPECT_TRUE(other->activeSelf());
  Touch(marker->GetComponent<engine::Collider>());
  EXPECT_FALSE(marker->activeSelf());
  // Just one camera may hold the live priority, so the other two have to be back at 0.
  EXPECT_EQ(cams->JackpotFollow->Priority, CameraManager::kLivePriority);
  EXPECT_EQ(cams->PlayerFollow->Priority, 0);
  EXPECT_EQ(cams->JackpotEndFocus->Priority, 0);
}

TEST_F(Trigger, PurchasesGiveTheSameValueNowAndAtTheNextLevelStart) {
  // Enough for all five purchases, which cost 340 together.
  gm->gameData->currency = 1000;
  PlayerData* data = manager->PlayerData;

  upgrade->UpgradeFireRate();
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.5f);  // minRate + 0.3, as every level start gives it
  upgrade->UpgradeRange();
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 15.0f);
  upgrade->UpgradeIncome();
  // The table's value replaces the default of 1.0; it is not added to it.
  EXPECT_FLOAT_EQ(gm->IncomeParameter, 1.5f);
  EXPECT_EQ(gm->gameData->currency, 1000 - 50 - 60 - 70);
  EXPECT_EQ(data->GetUpgradeLevel(UpgradeType::FireRate), 1);
  EXPECT_EQ(data->GetUpgradeLevel(UpgradeType::Range), 1);
  EXPECT_EQ(data->GetUpgradeLevel(UpgradeType::Income), 1);
  // Reading the file back shows that a purchase is written to disk at once, not at the end of the
  // level.
  const auto saved = nlohmann::json::parse(ReadFile(SaveFile("PlayerSave")));
  EXPECT_EQ(saved["upgradeData"][1]["level"], 1);

  // The reset works the values out again from the stored upgrade levels. If it and the purchase
  // used different formulas, a bought upgrade would change at the next level.
  manager->PlayerReset();
  EXPECT_FLOAT_EQ(spawner->shooterFreq, 0.5f);
  EXPECT_FLOAT_EQ(spawner->bulletTargetDistance, 15.0f);
  EXPECT_FLOAT_EQ(gm->IncomeParameter, 1.5f);
  EXPECT_FLOAT_EQ(upgrade->cRateVal, 0.5f);  // gates build on the upgrade
  EXPECT_FLOAT_EQ(upgrade->cRangeVal, 15.0f);

  // The second row: minRate + 0.1, bought and at the next level alike.
  upgrade->UpgradeFireRate();
  EXPECT_NEAR(spawner->shooterFreq, 0.3f, 1e-6f);
  manager->PlayerReset();
  EXPECT_NEAR(spawner->shooterFreq, 0.3f, 1e-6f);
  // Past the end of the table the last row is bought again.
  upgrade->UpgradeRange();
  // The second rate row costs 100 and the only range row costs 60 once more, which leaves 660.
  EXPECT_EQ(gm->gameData->currency, 1000 - 50 - 60 - 70 - 100 - 60);
  // The level keeps counting past the one row of the table, so a lookup by level has to stop at
  // the last row.
  EXPECT_EQ(data->GetUpgradeLevel(UpgradeType::Range), 2);
}

}  // namespace
