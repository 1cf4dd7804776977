// Collectables: the size a placement shows, the jump onto the band when full or when the
// runner catches up, the ride in the placement's own frame, the hands pressing on the band,
// the band stop, and how flying buttons meet a collectable.
#include <algorithm>
#include <vector>

#include "ShootScene.h"
#include "engine/Time.h"
#include "player/PlayerMovement.h"
#include "targets/Collectable.h"
#include "targets/CollectableParent.h"
#include "targets/CollectableSocket.h"
#include "targets/GateSockets.h"
#include "targets/MiddleAreaGate.h"

namespace {

using namespace shoottest;
using Signals::GameSignal;
using Signals::GateSignals;

// Keeps the values of the slider signal in the order they are raised, so a test can count presses
// by value once the run is over.
struct SliderLog {
  std::vector<int> values;
  void Add(int v) { values.push_back(v); }
};

// Builds placements, collectables and band stops in code. The runner is only a position that tests
// move by hand, so the timing of each jump depends on what the test does and not on a simulated
// player.
class CollectableTest : public ShootTest {
 protected:
  void SetUp() override {
    ShootTest::SetUp();
    // The signal is reached through a static accessor and outlives the test, while slider is a
    // member of the fixture. The matching RemoveListener in TearDown keeps the signal from calling
    // into a destroyed fixture.
    GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().AddListener(&slider, &SliderLog::Add);
    auto* r = GameObject::Create("Runner");
    r->SetActive(false);  // only its position counts here
    runner = r->AddComponent<PlayerMovement>();
  }
  void TearDown() override {
    GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().RemoveListener(&slider, &SliderLog::Add);
    ShootTest::TearDown();
  }

  // Builds one collectable with its box and a centred row of sockets, two hands to a socket. It
  // leaves the choice of which collectable is shown to the placement.
  Collectable* MakeCollectable(engine::Transform* parent, const char* name, int sockets) {
    auto* go = GameObject::Create(name, parent);
    go->tag = "Collectable";
    // The layer lets the launch search find the collectable and claim its sockets. The tag matters
    // later, when a button that is already flying touches the box.
    go->layer = kTargetLayer;
    auto* box = go->AddComponent<engine::BoxCollider>();
    // With the placement at height 0.5 the box covers world heights 0.25 to 1.25, so buttons
    // launched at height 1 meet it.
    box->center = glm::vec3(0.0f, 0.25f, 0.0f);
    box->size = glm::vec3(2.0f, 1.0f, 1.0f);
    auto* c = go->AddComponent<Collectable>();
    for (int i = 0; i < sockets; ++i) {
      auto* sgo = GameObject::Create("CollectableSocket", go->transform());
      // Sockets stand 0.6 apart around the middle: two sit at x -0.3 and 0.3, three at -0.6, 0 and
      // 0.6.
      sgo->transform()->SetLocalPosition({0.6f * static_cast<float>(i) - 0.3f * static_cast<float>(sockets - 1), 0.25f, 0});
      auto* s = sgo->AddComponent<CollectableSocket>();
      s->Timer = 0.5f;
      s->SocketHandList.push_back(MakeHand(sgo->transform()));
      s->SocketHandList.push_back(MakeHand(sgo->transform()));
      c->CollectableSockets.push_back(s);
    }
    return c;
  }

  // A placement at `z` with a two- and a three-socket collectable, showing `type`. The
  // three-socket one starts hidden, as in the game's template, unless `laterShown`.
  CollectableParent* MakePlacement(float z, Type type = Type::TwoCollectableSockets, bool laterShown = false) {
    auto* go = GameObject::Create("Placement");
    // Held inactive until every field is set, because activation is when the placement picks its
    // collectable from CurrentType and the list.
    go->SetActive(false);
    go->transform()->SetPosition({0, 0.5f, z});
    auto* p = go->AddComponent<CollectableParent>();
    p->CurrentType = type;
    // XPos and YPos are where the jump lands. MakeBandStop uses the same 3 and 0.75, so the two
    // must change together or the ride misses the stop.
    p->XPos = 3.0f;
    p->YPos = 0.75f;
    p->RotValue = glm::vec3(0, 90, 0);
    p->BandSpeed = 4.0f;
    p->CollectableTypes.push_back({Type::TwoCollectableSockets, MakeCollectable(go->transform(), "Two", 2)});
    p->CollectableTypes.push_back({Type::ThreeCollectableSockets, MakeCollectable(go->transform(), "Three", 3)});
    p->CollectableTypes[1].Collectable->gameObject()->SetActive(laterShown);
    go->SetActive(true);
    return p;
  }

  // A unit trigger box on the band's line. A landed collectable is turned 90 degrees, so its
  // 2-unit side lies along z and the boxes meet about 1.5 units before z: 1 from the collectable
  // and 0.5 from the stop.
  GameObject* MakeBandStop(float z) {
    auto* go = GameObject::Create("BandStop");
    go->tag = "BandStopObj";
    go->transform()->SetPosition({3.0f, 0.75f, z});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(1.0f);
    return go;
  }

  // The runner is placed before the signal is raised, since the signal starts the distance watch
  // and an old position could trigger a jump at once.
  void StartRun(float runnerZ) {
    runner->transform()->SetPosition({0, 0, runnerZ});
    GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().Raise(runner);
  }

  PlayerMovement* runner = nullptr;
  SliderLog slider;
};

TEST_F(CollectableTest, APlacementShowsTheCollectableOfItsSize) {
  for (Type type : {Type::TwoCollectableSockets, Type::ThreeCollectableSockets}) {
    // Both collectables start visible here, so a hidden two-socket one can only be the placement's
    // doing.
    CollectableParent* p = MakePlacement(10.0f, type, true);
    Collectable* two = p->CollectableTypes[0].Collectable;
    Collectable* three = p->CollectableTypes[1].Collectable;
    const bool isTwo = type == Type::TwoCollectableSockets;
    EXPECT_EQ(p->ActiveCollectable.get(), isTwo ? two : three);
    EXPECT_EQ(two->gameObject()->activeSelf(), isTwo);
    // The walk stops at the match: a later entry keeps the template's visibility.
    EXPECT_TRUE(three->gameObject()->activeSelf());
    EXPECT_EQ(p->ActiveCollectable->CollectableParent.get(), p);
    // Removed at once so that the next size starts without the previous placement in the scene.
    engine::DestroyImmediate(p->gameObject());
  }
}

TEST_F(CollectableTest, FilledEarlyItJumpsAHundredthAfterItsLastButtonAndRidesTheBandWhilePressing) {
  // Steps of 5 ms, because the wait being measured is only 10 ms.
  engine::HeadlessHost fine(0.005f);
  CollectableParent* p = MakePlacement(6.0f);
  Collectable* c = p->ActiveCollectable;
  StartRun(0.0f);
  ButtonBullet* first = Loaded({0, 1, 0}, 2);
  ButtonBullet* second = Loaded({0, 1, 0}, 3);
  first->FrontOfEmptySocketControl();
  second->FrontOfEmptySocketControl();
  EXPECT_EQ(c->CollectableSockets[0]->ButtonBullet.get(), first);
  EXPECT_EQ(c->CollectableSockets[1]->ButtonBullet.get(), second);
  EXPECT_EQ(c->CollectableSockets[1]->ButtonBulletOnGateSocket.get(), second->ButtonBulletOnGateSocket.get());

  const glm::vec3 seat(0.0f, 0.25f, 0.0f);
  double arrived = -1.0;
  // The collider going off marks the start of the jump. The 2-second limit ends the loop if the
  // jump never comes, and the checks below then fail instead of hanging.
  while (c->_collider->enabled() && engine::Time::unscaledTimeAsDouble < 2.0) {
    fine.Step();
    // Records only the first step on which both buttons are exactly in their seats. The claims
    // were made at launch, so a filled socket alone would not show arrival.
    if (arrived < 0 && first->transform()->localPosition() == seat && second->transform()->localPosition() == seat)
      arrived = engine::Time::unscaledTimeAsDouble;
  }
  ASSERT_GT(arrived, 0.0);
  // The tolerance is one 5 ms step plus a little for rounding, since both moments are seen only at
  // step ends.
  EXPECT_NEAR(engine::Time::unscaledTimeAsDouble - arrived, 0.01, 0.0051);
  // OnBand is set on landing, so it is still false while the collider is already off for the jump.
  EXPECT_FALSE(c->OnBand);

  fine.RunSeconds(0.26f);
  EXPECT_TRUE(c->OnBand);
  EXPECT_TRUE(p->bandMoveActive);
  EXPECT_FALSE(p->distanceCalculate);
  EXPECT_TRUE(c->_collider->enabled());
  const glm::vec3 landed = p->transform()->position();
  EXPECT_NEAR(landed.x, 3.0f, 0.05f);
  EXPECT_NEAR(landed.y, 0.75f, 1e-3f);
  EXPECT_NEAR(p->transform()->eulerAngles().y, 90.0f, 1e-2f);

  // Rotated 90 degrees, the step in its own frame carries it down the road.
  fine.RunSeconds(1.0f);
  const glm::vec3 rode = p->transform()->position();
  EXPECT_NEAR(rode.x, landed.x, 1e-3f);
  EXPECT_NEAR(rode.y, landed.y, 1e-3f);
  // BandSpeed 4 for one second gives 4 units. A step covers 0.02, so the tolerance allows for
  // about two steps of drift at the ends.
  EXPECT_NEAR(rode.z - landed.z, 4.0f, 0.05f);
  // Both buttons rode along in their sockets, and their hands press them.
  EXPECT_EQ(first->transform()->parent(), c->CollectableSockets[0]->transform());
  for (const auto& s : c->CollectableSockets) {
    EXPECT_TRUE(s->CollectableSocketClick);
    EXPECT_TRUE(s->ActiveSocketHand->gameObject()->activeSelf());
  }
  // First presses 0.15 s after landing, then one per Timer: three each within 1.26 s.
  EXPECT_EQ(std::count(slider.values.begin(), slider.values.end(), 2), 3);
  // The buttons were loaded with different values, 2 and 3, so one shared log can tell the two
  // sockets' presses apart.
  EXPECT_EQ(std::count(slider.values.begin(), slider.values.end(), 3), 3);

  GameSignal::OnLevelDone_AllClickAnimStop().Raise();
  const size_t pressed = slider.values.size();
  fine.RunSeconds(1.0f);
  // Two sockets are pressing, so at most one unfinished press from each may still arrive after the
  // stop signal.
  EXPECT_LE(slider.values.size(), pressed + 2);  // only presses already under way
  for (const auto& s : c->CollectableSockets) EXPECT_FALSE(s->CollectableSocketClick);
}

// The threshold is 10 - 0.25 = 9.75 and the comparison is strict. The test holds the runner first
// on it and then just past it.
TEST_F(CollectableTest, NeverFilledItJumpsWhenTheRunnerPassesItsZLessAQuarter) {
  CollectableParent* p = MakePlacement(10.0f, Type::ThreeCollectableSockets);
  Collectable* c = p->ActiveCollectable;
  // Before the run starts nothing is watched.
  runner->transform()->SetPosition({0, 0, 20});
  host.RunFrames(3);
  EXPECT_FALSE(c->OnBand);
  // The jump's tween is keyed to the placement, so this query tells whether a jump has started.
  EXPECT_FALSE(engine::Tweens::IsTweening(p));

  // 9.75 has an exact binary form, so the equal case is tested without rounding tipping it either
  // way.
  StartRun(9.75f);  // exactly Z - 0.25 is not past it
  EXPECT_TRUE(p->distanceCalculate);
  EXPECT_EQ(p->_playerMovement.get(), runner);
  host.RunFrames(3);
  EXPECT_TRUE(p->distanceCalculate);
  EXPECT_FALSE(engine::Tweens::IsTweening(p));

  runner->transform()->SetPosition({0, 0, 9.76f});
  host.Step();
  EXPECT_FALSE(p->distanceCalculate);
  EXPECT_FALSE(c->_collider->enabled());  // off for the jump
  EXPECT_TRUE(engine::Tweens::IsTweening(p));
  host.RunSeconds(0.3f);
  EXPECT_TRUE(c->OnBand);  // with no buttons at all
  EXPECT_TRUE(c->_collider->enabled());
  EXPECT_NEAR(p->transform()->position().x, 3.0f, 1e-3f);
  // Landing alone starts no hand: a socket without a button stays idle on the band.
  for (const auto& s : c->CollectableSockets) EXPECT_FALSE(s->CollectableSocketClick);
}

TEST_F(CollectableTest, AnEmptyCollectableAtTheBandStopStopsAndIsRemovedAtOnce) {
  CollectableParent* p = MakePlacement(10.0f);
  Collectable* c = p->ActiveCollectable;
  // The collectable is destroyed during the test, after which the raw pointer must not be read.
  // The Ref turns empty instead and is what the removal check uses.
  engine::Ref<Collectable> ref = c;
  MakeBandStop(14.0f);
  // Called directly to skip the filling and the distance watch, which other tests cover.
  p->JumpToBand(c);
  host.RunSeconds(0.3f);
  ASSERT_TRUE(p->bandMoveActive);
  for (int f = 0; f < 120 && !c->OnBandStop; ++f) host.Step();
  ASSERT_TRUE(c->OnBandStop);
  EXPECT_FALSE(p->bandMoveActive);
  const glm::vec3 stopped = p->transform()->position();
  host.RunSeconds(0.12f);  // the 0.1 s shrink, no waits before it
  EXPECT_FALSE(ref);       // placed by the level, so the pool destroys it
  host.RunSeconds(0.5f);
  EXPECT_EQ(p->transform()->position(), stopped);  // the placement stays where it stopped
}

// The socket moves 4 units a second while the button is on its way, so a target fixed at launch
// would leave the button behind. The checks are therefore made in the socket's own frame.
TEST_F(CollectableTest, AButtonClaimingAFreeSocketOnTheBandFollowsTheMovingSocket) {
  CollectableParent* p = MakePlacement(8.0f);
  Collectable* c = p->ActiveCollectable;
  p->JumpToBand(c);
  host.RunSeconds(0.3f);
  // Launched at x 3, in line with the band, because the search only looks straight ahead. Both
  // sockets are free, and the first one in the list is taken.
  ButtonBullet* b = Loaded({3, 1, 0}, 2);
  b->FrontOfEmptySocketControl();
  EXPECT_EQ(c->CollectableSockets[0]->ButtonBullet.get(), b);
  host.RunSeconds(1.0f);
  EXPECT_EQ(b->transform()->parent(), c->CollectableSockets[0]->transform());
  // A collectable's socket seats a button 0.25 up and at full size, unlike a gate socket, which
  // seats it at the origin and shrinks it to 0.7.
  EXPECT_EQ(b->transform()->localPosition(), glm::vec3(0.0f, 0.25f, 0.0f));
  EXPECT_NEAR(b->transform()->localScale().x, 1.0f, 1e-4f);
  EXPECT_FALSE(b->TrailObj->activeSelf());
  EXPECT_EQ(Plays("JumpClip").size(), 1u);
}

TEST_F(CollectableTest, AFullCollectableHidesTheGateBehindItAndAButtonFlyingIntoItIsLost) {
  CollectableParent* p = MakePlacement(5.0f);
  Collectable* c = p->ActiveCollectable;
  // Filling the references is enough to make the sockets count as taken. The buttons themselves
  // are parked at x 6, out of the launch line.
  for (const auto& s : c->CollectableSockets) s->ButtonBullet = Loaded({6, 1, 0}, 1);
  GateSockets* gate = MakeGate(10.0f, 1);
  ButtonBullet* b = Loaded({0, 1, 0}, 3);
  b->FrontOfEmptySocketControl();
  EXPECT_TRUE(b->moveForwardActive);
  EXPECT_FALSE(gate->Sockets[0]->buttonBullet);
  host.RunSeconds(1.0f);
  EXPECT_TRUE(Idle(b));
  EXPECT_EQ(Value(b), 0);  // reset: its value went nowhere
  EXPECT_EQ(Plays("PoolClip").size(), 1u);
  // The gate behind gained nothing, so the lost value was not passed on to it.
  EXPECT_EQ(gate->GetComponent<Gate>()->Amount, 0.0f);
}

// Adds a middle gate above the band and buttons seated without a flight, so that tests can begin
// at the stop or at the jump into the gate.
class Unloading : public CollectableTest {
 protected:
  // A middle gate over the band with `sockets` free sockets, its band stop at `z`.
  MiddleAreaGate* MakeMiddleGate(float z, int sockets) {
    auto* go = GameObject::Create("MiddleAreaGate");
    go->tag = "MiddleAreaGate";
    go->transform()->SetPosition({0, 0, z});
    auto* row = go->AddComponent<GateSockets>();
    row->SocketsPosCalculateActive = false;
    for (int i = 0; i < sockets; ++i) {
      // The sockets are placed by hand one unit apart from x -1, so three stand at -1, 0 and 1.
      Socket* s = MakeSocket(go->transform(), {static_cast<float>(i) - 1.0f, 1.5f, 0});
      s->SocketHandList.push_back(MakeHand(s->transform(), false, true));
      row->Sockets.push_back(s);
    }
    auto* gate = go->AddComponent<MiddleAreaGate>();
    gate->GateSockets = row;
    // The stop keeps its world position on the band but becomes a child of the gate, which ties a
    // touch of this stop to this gate.
    MakeBandStop(z)->transform()->SetParent(go->transform(), true);
    return gate;
  }
  // Leaves the button as a finished flight would: both socket references set, parented to the
  // socket and 0.25 up. Setting only one of the references would not match a real claim.
  ButtonBullet* SeatIn(CollectableSocket* socket, int value) {
    ButtonBullet* b = Loaded({6, 1, 0}, value);
    socket->ButtonBullet = b;
    socket->ButtonBulletOnGateSocket = b->ButtonBulletOnGateSocket;
    b->transform()->SetParent(socket->transform(), false);
    b->transform()->SetLocalPosition({0, 0.25f, 0});
    return b;
  }
};

// Socket 1 is left empty on purpose. A gap costs no waiting time: the second button leaves 0.15 s
// after the first, not 0.30 s.
TEST_F(Unloading, ButtonsInSocketsZeroAndTwoLeaveAFifteenthApartIntoTheMiddleGateOnce) {
  engine::HeadlessHost fine(0.01f);
  MiddleAreaGate* gate = MakeMiddleGate(14.0f, 3);
  CollectableParent* p = MakePlacement(10.0f, Type::ThreeCollectableSockets);
  Collectable* c = p->ActiveCollectable;
  engine::Ref<Collectable> alive = c;
  ButtonBullet* a = SeatIn(c->CollectableSockets[0], 2);
  ButtonBullet* b = SeatIn(c->CollectableSockets[2], 3);
  p->JumpToBand(c);
  double left[2] = {-1, -1};
  double stop = -1;
  engine::Ref<MiddleAreaGate> touched;
  // The loop ends when the Ref empties. The raw pointer c is read only up to the step on which the
  // stop is noticed, so it is not touched after the collectable is gone.
  for (int f = 0; f < 400 && alive; ++f) {
    fine.Step();
    const double now = engine::Time::unscaledTimeAsDouble;
    if (stop < 0 && c->OnBandStop) {
      stop = now;
      // Copied now because the collectable that holds it is destroyed before the check.
      touched = c->_middleAreaGate;
      EXPECT_FALSE(p->bandMoveActive);
    }
    for (int i = 0; i < 2; ++i) {
      ButtonBullet* btn = i == 0 ? a : b;
      // A button counts as gone when its parent carries a Socket, which happens as it leaves for
      // the gate and not when it arrives.
      if (left[i] < 0 && btn->transform()->parent() && btn->transform()->parent()->GetComponent<Socket>()) left[i] = now;
    }
    // A second touch of the stop starts nothing more.
    if (stop > 0 && stop == now) c->OnTriggerEnter(*gate->GetComponentInChildren<engine::BoxCollider>());
  }
  ASSERT_GT(stop, 0.0);
  EXPECT_EQ(touched.get(), gate);
  // The first button leaves on the very step the stop is touched.
  EXPECT_NEAR(left[0], stop, 1e-6);
  EXPECT_NEAR(left[1] - left[0], 0.15, 0.011);
  EXPECT_FALSE(alive);  // shrunk away after the last one

  host.RunSeconds(1.0f);
  const auto& sockets = gate->GateSockets->Sockets;
  EXPECT_EQ(sockets[0]->buttonBullet.get(), a);
  // The gate fills its free sockets in order, so the button from collectable socket 2 lands in
  // gate socket 1.
  EXPECT_EQ(sockets[1]->buttonBullet.get(), b);
  EXPECT_FALSE(sockets[2]->buttonBullet);
  EXPECT_EQ(a->transform()->localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(a->ButtonBulletOnGateSocket->_parentMiddleAreaGate.get(), gate);
  EXPECT_TRUE(a->ButtonBulletOnGateSocket->ClickButtonAnimIsActive);  // the gate's hand presses it
}

TEST_F(Unloading, AFullMiddleGateTakesTheButtonIntoTheOneUnderItsCursor) {
  MiddleAreaGate* gate = MakeMiddleGate(14.0f, 1);
  ButtonBullet* seated = Loaded({6, 1, 0}, 4);
  gate->GateSockets->Sockets[0]->buttonBullet = seated;
  ButtonBullet* b = Loaded({0, 1, 10}, 3);
  b->JumpToMiddleGate(gate, 0.5f, true);
  host.RunSeconds(0.6f);
  EXPECT_TRUE(Idle(b));
  // The gate has no free socket, so the values add up, 4 + 3 = 7, and the arriving button goes
  // back to the pool.
  EXPECT_EQ(Value(seated), 7);
  EXPECT_EQ(gate->GateSockets->socketIndex, 1);
}

TEST_F(Unloading, AMergeUnderTheCursorKeepsItsSoundAndPulseAtDoubleSpeed) {
  // At double speed the 0.1 s move ends before the arrival's real-time 0.09 s: the merge ends
  // the button's life there, and its sound and pulse must not go with it.
  MiddleAreaGate* gate = MakeMiddleGate(14.0f, 1);
  ButtonBullet* seated = Loaded({6, 1, 0}, 4);
  gate->GateSockets->Sockets[0]->buttonBullet = seated;
  ButtonBullet* b = Loaded({0, 1, 10}, 3);
  // Taken as a baseline, so the check below counts only the pulse of this jump.
  const int pulses = haptics.medium;
  // Scaled time runs twice as fast, so the 0.1 s move takes 0.05 s of real time and ends before
  // the 0.09 s mark.
  engine::Time::timeScale = 2.0f;
  b->JumpToMiddleGate(gate, 0.1f, false);
  host.RunSeconds(0.3f);
  // The time scale is static, so it is put back before the checks and does not carry over into
  // later tests.
  engine::Time::timeScale = 1.0f;
  EXPECT_TRUE(Idle(b));
  EXPECT_EQ(Value(seated), 7);
  // Exactly one play shows that the sound was neither dropped with the button nor repeated by the
  // merge.
  EXPECT_EQ(Plays("JumpClip").size(), 1u);
  EXPECT_EQ(haptics.medium, pulses + 1);
}

}  // namespace
