// Gates: looks and texts at set-up, presses with the sign flip, the merge cursor of a flying
// button, the row layout, closing, reserve sockets and the lock's boards.
#include <string>
#include <vector>

#include "GameTestScene.h"
#include "GateRig.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tween/Tweens.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"
#include "targets/LockEntity.h"

namespace {

using namespace Project::Zarnick;
using gametest::GateRig;
using gametest::MakeGate;

class Gates : public gametest::GameTest {
 protected:
  // Board shrinking and other timed effects may still be running at the end of a test, so they are
  // stopped before the base class takes down what they work on.
  void TearDown() override {
    engine::Tweens::KillAll();
    GameTest::TearDown();
  }
};

// A listener that counts how often a signal is raised. It lives on the test's stack, so it must be
// removed from the signal before the test returns.
struct HapticCount {
  int n = 0;
  void On() { ++n; }
};

// All three gates receive slider stages, although only the socket-power one may show them. That
// way the test also proves that the other types hide the panel.
TEST_F(Gates, SetUpShowsTheLookAndTextsOfTypeAndSign) {
  auto* stages = gametest::MakeStages("Stages", {{4, 10.0f}});
  GateRig rate = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 5, 3, {}, nullptr, stages);
  GateRig range = MakeGate(GateType::Range, GatePositiveOrNegative::Negative, 2.5f, 3, {}, nullptr, stages);
  GateRig power = MakeGate(GateType::SocketPower, GatePositiveOrNegative::Negative, 7, 3, {}, nullptr, stages);
  host.Step();

  // The rig starts with green and blue on and red off, so set-up has to switch blue off here and,
  // for the negative gate, swap green for red.
  EXPECT_TRUE(rate.green->activeSelf());
  EXPECT_FALSE(rate.red->activeSelf());
  EXPECT_FALSE(rate.blue->activeSelf());
  EXPECT_FALSE(rate.buttonModel->activeSelf());
  EXPECT_FALSE(rate.slider.panel->activeSelf());
  // The plus sign is written out, and a whole amount has no decimals.
  EXPECT_EQ(rate.amount->text, "+5");
  EXPECT_EQ(rate.dec->text, "FireRate");
  EXPECT_EQ(rate.gate->ActiveGateMeshRenderer.get(), rate.green->GetComponent<engine::MeshRenderer>());

  EXPECT_TRUE(range.red->activeSelf());
  EXPECT_FALSE(range.green->activeSelf());
  // A fraction is kept in the text, with the sign coming from the gate's type of sign and not from
  // the amount, which is stored as 2.5.
  EXPECT_EQ(range.amount->text, "-2.5");
  EXPECT_EQ(range.dec->text, "Range");
  EXPECT_EQ(range.gate->ActiveGateMeshRenderer.get(), range.red->GetComponent<engine::MeshRenderer>());

  // A socket-power gate ignores sign and amount: blue look, no texts, the slider and model.
  EXPECT_TRUE(power.blue->activeSelf());
  EXPECT_FALSE(power.red->activeSelf());
  EXPECT_FALSE(power.green->activeSelf());
  EXPECT_TRUE(power.buttonModel->activeSelf());
  EXPECT_FALSE(power.dec->enabled());
  EXPECT_FALSE(power.amount->enabled());
  EXPECT_TRUE(power.slider.panel->activeSelf());
  // The first number is the target minus one, so target 4 starts at 3.
  EXPECT_EQ(power.slider.first->text, "3");
  EXPECT_EQ(power.slider.target->text, "4");
  EXPECT_EQ(power.slider.amount->text, "0/10");
  EXPECT_EQ(power.gate->ActiveGateMeshRenderer.get(), power.blue->GetComponent<engine::MeshRenderer>());
}

// A negative gate stores its size without a sign, and a press takes away from it: 10, 7, 4, 1. The
// fourth press would give 1 - 3 = -2, so the gate turns positive with 2, and later presses add: 5,
// then 8.
TEST_F(Gates, NegativeGateCountsUpThroughZeroAndTurnsGreen) {
  GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Negative, 10);
  host.Step();
  // Remembered before the presses, to show further down that the sign change does not pick a new
  // renderer.
  auto* redRenderer = r.gate->ActiveGateMeshRenderer.get();
  std::vector<std::string> shown;
  for (int i = 0; i < 6; ++i) {
    r.gate->AddAmount(3);
    shown.push_back(r.amount->text);
    // At "-1" the gate is still red; the flip needs the amount to reach zero or pass it.
    if (i == 2) {
      EXPECT_TRUE(r.red->activeSelf());
      EXPECT_EQ(r.gate->gatePositiveOrNegativeType, GatePositiveOrNegative::Negative);
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"-7", "-4", "-1", "+2", "+5", "+8"}));
  EXPECT_EQ(r.gate->gatePositiveOrNegativeType, GatePositiveOrNegative::Positive);
  EXPECT_FLOAT_EQ(r.gate->Amount, 8.0f);
  EXPECT_FALSE(r.red->activeSelf());
  EXPECT_TRUE(r.green->activeSelf());
  // Presses change neither the type's name nor the renderer chosen at set-up.
  EXPECT_EQ(r.dec->text, "FireRate");
  EXPECT_EQ(r.gate->ActiveGateMeshRenderer.get(), redRenderer);
}

// Each row gives the starting sign and amount, one press, and the text, sign and amount expected
// after it.
TEST_F(Gates, PressesAtTheEdgesOfTheSignAndWithFractions) {
  struct Case {
    GatePositiveOrNegative sign;
    float amount;
    int press;
    const char* shown;
    GatePositiveOrNegative after;
    float amountAfter;
  };
  // Reaching exactly zero already counts as positive, so 4 pressed by 4 shows "+0". Crossing with
  // a fraction keeps the remainder: 0.5 - 1 = -0.5 becomes "+0.5". A size of 2.5 pressed by 1
  // stays negative at 1.5.
  const Case cases[] = {
      {GatePositiveOrNegative::Negative, 4, 4, "+0", GatePositiveOrNegative::Positive, 0},
      {GatePositiveOrNegative::Positive, 2.5f, 1, "+3.5", GatePositiveOrNegative::Positive, 3.5f},
      {GatePositiveOrNegative::Negative, 2.5f, 1, "-1.5", GatePositiveOrNegative::Negative, 1.5f},
      {GatePositiveOrNegative::Negative, 0.5f, 1, "+0.5", GatePositiveOrNegative::Positive, 0.5f},
      {GatePositiveOrNegative::Positive, 0, 0, "+0", GatePositiveOrNegative::Positive, 0},
  };
  for (const Case& c : cases) {
    GateRig r = MakeGate(GateType::Range, c.sign, c.amount);
    host.Step();
    r.gate->AddAmount(c.press);
    EXPECT_EQ(r.amount->text, c.shown) << c.amount << " pressed by " << c.press;
    EXPECT_EQ(r.gate->gatePositiveOrNegativeType, c.after) << c.shown;
    EXPECT_FLOAT_EQ(r.gate->Amount, c.amountAfter) << c.shown;
  }
}

// For this type a press goes to the slider alone. The negative sign and the 5 are left as they
// were, so nothing flips either.
TEST_F(Gates, SocketPowerPressesFillTheSliderAndLeaveTheAmount) {
  auto* stages = gametest::MakeStages("Stages", {{3, 10.0f}});
  GateRig r = MakeGate(GateType::SocketPower, GatePositiveOrNegative::Negative, 5, 3, {}, nullptr, stages);
  host.Step();
  r.gate->AddAmount(4);
  EXPECT_EQ(r.slider.amount->text, "4/10");
  EXPECT_FLOAT_EQ(r.gate->Amount, 5.0f);
  EXPECT_EQ(r.gate->gatePositiveOrNegativeType, GatePositiveOrNegative::Negative);
}

TEST_F(Gates, CloseSwitchesTheGateOffButPressesStillCount) {
  GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 1);
  auto* animator = r.holder->AddComponent<engine::Animator>();
  r.gate->ParentAnimator = animator;
  host.Step();
  auto* renderer = r.gate->ActiveGateMeshRenderer.get();
  // Fetched before closing, because closing gives the renderer a material of its own and the
  // shared one could no longer be reached through it afterwards.
  engine::Material* shared = renderer->sharedMaterial();

  r.gate->Close();
  EXPECT_FALSE(animator->enabled());
  EXPECT_FALSE(r.collider->enabled());
  EXPECT_FALSE(r.canvas->activeSelf());
  EXPECT_FALSE(r.buttonModel->activeSelf());
  EXPECT_FALSE(r.sockets->activeSelf());
  // The gate's own material copy, not the asset every gate shares.
  EXPECT_EQ(renderer->material()->GetFloat("_Float1"), 0.0f);
  EXPECT_EQ(shared->GetFloat("_Float1"), 1.0f);
  // Close switches off the gate's parts one by one and leaves the holder active.
  EXPECT_TRUE(r.holder->activeSelf());

  // The amount still counts after closing, 1 + 2 = 3, and the text is rewritten although its
  // canvas is hidden.
  r.gate->AddAmount(2);
  EXPECT_FLOAT_EQ(r.gate->Amount, 3.0f);
  EXPECT_EQ(r.amount->text, "+3");
}

// The row keeps a cursor: each flying button adds its value to the button seated at the cursor,
// and then the cursor moves on by one.
TEST_F(Gates, FlyingButtonsStrengthenTheSeatedOnesInTurn) {
  GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 1, 3);
  std::vector<ButtonCustomize*> seated;
  for (Socket* s : r.socketList) {
    // Seated by hand: the button is made a child of the socket and linked to it, with no flight
    // involved.
    ButtonBullet* b = gametest::MakeButton(1, s->transform());
    s->buttonBullet = b;
    seated.push_back(b->ButtonBulletCustomize);
  }
  host.Step();
  HapticCount haptics;
  Signals::HapticSignals::OnMediumHaptic().AddListener(&haptics, &HapticCount::On);

  for (int value : {2, 3, 4, 5}) {
    // A Ref, not a raw pointer, because the button is destroyed by the next step and the Ref can
    // then be tested for being empty.
    engine::Ref<ButtonBullet> flying = gametest::MakeButton(value);
    r.row->TriggerBullet(flying);
    host.Step();  // the pool-less return destroys it at the end of the frame
    EXPECT_FALSE(flying) << value;
  }
  // Sockets 0, 1, 2, then 0 again; the gate's own amount is untouched.
  EXPECT_EQ(seated[0]->ButtonValue, 1 + 2 + 5);
  EXPECT_EQ(seated[1]->ButtonValue, 1 + 3);
  EXPECT_EQ(seated[2]->ButtonValue, 1 + 4);
  // The cursor itself is not wrapped. It counts on to 4, and the wrap happens when a socket is
  // chosen: with three sockets, count 3 means socket 0 again.
  EXPECT_EQ(r.row->socketIndex, 4);
  EXPECT_FLOAT_EQ(r.gate->Amount, 1.0f);
  // One medium haptic for each merge.
  EXPECT_EQ(haptics.n, 4);
  // The signal outlives this test while the counter does not, so the listener has to go now.
  Signals::HapticSignals::OnMediumHaptic().RemoveListener(&haptics, &HapticCount::On);
}

// The cursor points at socket 0, which is empty. The flying button is used up all the same, its 6
// does not pass on to the button in socket 1, and the cursor stays at 0.
TEST_F(Gates, FlyingButtonOnAnEmptyCursorSocketIsLost) {
  GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 1, 2);
  ButtonBullet* second = gametest::MakeButton(1, r.socketList[1]->transform());
  r.socketList[1]->buttonBullet = second;
  host.Step();
  engine::Ref<ButtonBullet> flying = gametest::MakeButton(6);
  r.row->TriggerBullet(flying);
  host.Step();
  EXPECT_FALSE(flying);
  EXPECT_EQ(r.row->socketIndex, 0);
  EXPECT_EQ(second->ButtonBulletCustomize->ButtonValue, 1);
}

// From three sockets on, the first and last sit on the end points: four sockets are 2 / 3 apart,
// giving -1, -1/3, 1/3 and 1. Two sockets keep away from the ends at -1/3 and 1/3, and a single
// one sits in the centre.
TEST_F(Gates, RowLayoutSpansTheEndsFromThreeSocketsOn) {
  const std::vector<std::vector<float>> expected = {{}, {0.0f}, {-1.0f / 3, 1.0f / 3}, {-1, 0, 1}, {-1, -1.0f / 3, 1.0f / 3, 1}};
  for (size_t n = 0; n < expected.size(); ++n) {
    GateRig r = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 1, static_cast<int>(n));
    // Moves every socket well away from the row on all three axes, so the layout has to set y and
    // z as well as x.
    for (Socket* s : r.socketList) s->transform()->SetLocalPosition({9, 9, 9});
    host.Step();  // laid out at the start step
    for (size_t i = 0; i < n; ++i) {
      const glm::vec3 p = r.socketList[i]->transform()->localPosition();
      EXPECT_NEAR(p.x, expected[n][i], 1e-6f) << n << " sockets, socket " << i;
      EXPECT_EQ(p.y, 0.0f);
      EXPECT_EQ(p.z, 0.0f);
    }
  }
  // Switched off in the template, the row keeps its positions.
  GateRig kept = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 1, 2);
  // Must be set before the first step, because that is when the layout runs.
  kept.row->SocketsPosCalculateActive = false;
  kept.socketList[0]->transform()->SetLocalPosition({5, 0, 0});
  host.Step();
  EXPECT_EQ(kept.socketList[0]->transform()->localPosition().x, 5.0f);
}

// Socket 0 holds a button, socket 1 is empty but inactive, and socket 2 is empty and active, so
// each search gives a different answer.
TEST_F(Gates, SocketSearchesAndReserveSockets) {
  GateRig r = MakeGate(GateType::Range, GatePositiveOrNegative::Positive, 1, 3);
  r.socketList[0]->buttonBullet = gametest::MakeButton(1, r.socketList[0]->transform());
  r.socketList[1]->gameObject()->SetActive(false);
  Socket* reserveA = gametest::MakeSocket(r.sockets, "ReserveA", false);
  Socket* reserveB = gametest::MakeSocket(r.sockets, "ReserveB", false);
  reserveA->transform()->SetLocalPosition({3, 0, 0});
  r.row->SecondSocketList = {reserveA, reserveB};
  host.Step();

  EXPECT_EQ(r.row->GetEmptySocket(), r.socketList[1]);  // activity is not looked at
  // This search does look at activity: it passes over the inactive socket 1 and returns socket 2.
  EXPECT_EQ(r.row->GetMiddleGateEmptySocket(), r.socketList[2]);

  // The order search follows the cursor only onto sockets that hold a button.
  EXPECT_EQ(r.row->GetMiddleGateOrderSocket(), r.socketList[0]);
  // Finding the button in socket 0 moved the cursor to 1. Socket 1 holds none, so the next search
  // returns null and leaves the cursor where it is.
  EXPECT_EQ(r.row->socketIndex, 1);
  EXPECT_EQ(r.row->GetMiddleGateOrderSocket(), nullptr);
  EXPECT_EQ(r.row->socketIndex, 1);

  // The first reserve socket moves to the end of the row and is switched on. It leaves the reserve
  // list, so no socket is ever in both.
  r.row->AddNewSocket();
  ASSERT_EQ(r.row->Sockets.size(), 4u);
  EXPECT_EQ(r.row->Sockets.back().get(), reserveA);
  EXPECT_TRUE(reserveA->gameObject()->activeSelf());
  EXPECT_EQ(reserveA->transform()->localPosition().x, 3.0f);  // not laid out again
  EXPECT_EQ(r.row->SecondSocketList.size(), 1u);
  r.row->AddNewSocket();
  // With the reserve empty this call does nothing: 3 sockets plus 2 from reserve stay at 5.
  r.row->AddNewSocket();  // nothing left in reserve
  EXPECT_EQ(r.row->Sockets.size(), 5u);
  EXPECT_TRUE(r.row->SecondSocketList.empty());
}

TEST_F(Gates, LockedGateShowsItsLockAndItsBoardsFallOnce) {
  // The level has to exist before the step, since that is when the boards look up the level they
  // will fall into.
  auto* level = engine::GameObject::Create("Level")->AddComponent<LevelEntity>();
  GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 3, 3, {0, 0, 10});
  // Created hidden, so finding it active after the step shows that the locked gate switched it on.
  auto* lockGo = gametest::Child(r.go, "Lock", false);
  auto* lock = lockGo->AddComponent<LockEntity>();
  std::vector<LockWood*> boards;
  for (int i = 0; i < 2; ++i) {
    auto* board = gametest::Child(lockGo, "Board" + std::to_string(i));
    board->transform()->SetLocalPosition({0, 1.0f + static_cast<float>(i), 0});
    auto* col = board->AddComponent<engine::BoxCollider>();
    // The board starts with its collider off and its body kinematic, so it hangs still until the
    // lock breaks and both are reversed.
    col->SetEnabled(false);
    board->AddComponent<engine::Rigidbody>()->isKinematic = true;
    boards.push_back(board->AddComponent<LockWood>());
  }
  r.gate->IsLock = true;
  r.gate->LockEntity = lock;
  host.Step();
  EXPECT_TRUE(lockGo->activeSelf());
  for (LockWood* b : boards) {
    EXPECT_EQ(b->currentLevel.get(), level);
    ASSERT_TRUE(b->rb && b->_collider);
  }
  lock->LockWoodList = {boards[0], boards[1]};

  const glm::vec3 worldBefore = boards[1]->transform()->position();
  // One call frees both boards, which is why lockWoodIndex goes straight to 2.
  r.gate->LockBreak();
  for (LockWood* b : boards) {
    EXPECT_TRUE(b->_collider->enabled());
    EXPECT_FALSE(b->rb->isKinematic);
    EXPECT_EQ(b->transform()->parent(), level->transform());
  }
  // The change of parent keeps the world position. Board 1 hangs at y 2 under a gate at z 10 and
  // must still be at (0, 2, 10) under the level, or it would jump as it starts to fall.
  EXPECT_EQ(boards[1]->transform()->position(), worldBefore);
  EXPECT_EQ(r.gate->lockWoodIndex, 2);
  r.gate->LockBreak();  // nothing left to fall
  EXPECT_EQ(r.gate->lockWoodIndex, 2);

  // Just before the shrinking starts, so the boards are still at full size.
  host.RunSeconds(2.4f);
  EXPECT_TRUE(boards[0]->gameObject()->activeSelf());
  EXPECT_EQ(boards[0]->transform()->localScale(), glm::vec3(1.0f));
  host.RunSeconds(0.6f);  // shrinking since 2.5 s
  EXPECT_LT(boards[0]->transform()->localScale().x, 0.8f);
  // At 4 s in all the shrinking is over. The boards are only switched off here, because they
  // belong to a level that will take them along.
  host.RunSeconds(1.0f);
  EXPECT_FALSE(boards[0]->gameObject()->activeSelf());
  EXPECT_FALSE(boards[1]->gameObject()->activeSelf());

  // An unlocked gate hides its lock.
  GateRig open = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 3);
  // Created active, so that the step has something to hide. IsLock keeps its default here.
  auto* openLock = gametest::Child(open.go, "Lock")->AddComponent<LockEntity>();
  open.gate->LockEntity = openLock;
  host.Step();
  EXPECT_FALSE(openLock->gameObject()->activeSelf());
}

// A fallen board goes with the level it fell in: into its own level when another one is about
// (the next level is built before the last goes), and destroyed once shrunk when it found none.
TEST_F(Gates, AFallenBoardNeverOutlivesItsLevel) {
  struct Case {
    const char* name;
    bool ownLevel;
  };
  for (const Case c : {Case{"gate inside a level, another level about", true}, Case{"no level at all", false}}) {
    SCOPED_TRACE(c.name);
    // "Other" is created before "Own", so a board that simply took the first level it could find
    // might end up in the wrong one.
    LevelEntity* other = c.ownLevel ? engine::GameObject::Create("Other")->AddComponent<LevelEntity>() : nullptr;
    LevelEntity* own = c.ownLevel ? engine::GameObject::Create("Own")->AddComponent<LevelEntity>() : nullptr;
    GateRig r = MakeGate(GateType::FireRate, GatePositiveOrNegative::Positive, 3, 3, {0, 0, 10});
    // Moves the gate out of its holder and into its own level before the first step, so the boards
    // can find that level among their parents. False keeps the local position.
    if (own) r.go->transform()->SetParent(own->transform(), false);
    auto* lockGo = gametest::Child(r.go, "Lock", false);
    auto* lock = lockGo->AddComponent<LockEntity>();
    auto* board = gametest::Child(lockGo, "Board");
    board->AddComponent<engine::BoxCollider>()->SetEnabled(false);
    board->AddComponent<engine::Rigidbody>()->isKinematic = true;
    LockWood* wood = board->AddComponent<LockWood>();
    r.gate->IsLock = true;
    r.gate->LockEntity = lock;
    host.Step();
    lock->LockWoodList = {wood};
    r.gate->LockBreak();
    if (own) {
      EXPECT_EQ(board->transform()->parent(), own->transform());
    }
    // Taken while the board is alive. Resolving the handle later gives null once the board is
    // destroyed, where the raw pointer could not be tested.
    const engine::ObjectHandle handle = board->Handle();
    // Covers the wait of 2.5 s and the shrinking after it.
    host.RunSeconds(4.0f);
    if (own) {
      ASSERT_NE(engine::Object::Resolve(handle), nullptr);
      EXPECT_FALSE(board->activeSelf());
      // Destroying the level must take the switched-off board with it; the handle proves that it
      // is really gone and not just hidden.
      engine::DestroyImmediate(own->gameObject());
      EXPECT_EQ(engine::Object::Resolve(handle), nullptr) << "the board went with its level";
      // The next case needs a scene with no level at all, so this one has to go too.
      engine::DestroyImmediate(other->gameObject());
    } else {
      EXPECT_EQ(engine::Object::Resolve(handle), nullptr) << "a board at the root is destroyed once shrunk";
      engine::DestroyImmediate(r.go);
    }
  }
}

}  // namespace
