// Plain obstacles as the runner meets them through physics contacts: bounce-backs that wear
// out, slow-down and fast zones that signal once per change, and the saw's spin.
#include <tuple>
#include <vector>

#include "GameTestScene.h"
#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "flow/InputManager.h"
#include "flow/Signals.h"
#include "targets/Obstacle.h"
#include "targets/ObstacleSaw.h"

namespace {

using namespace Project::Zarnick;
using engine::GameObject;
using Signals::GameSignal;

// These tests move a runner object through obstacles by setting its transform and stepping the
// host, so that the obstacles react to physics contacts and not to direct calls. What the
// obstacles report comes back through the static game signals, which the fixture connects to one
// shared log of bounces and speed bumps. The log is cleared at the start of each table case, and
// the listeners have to come off again before the fixture dies. The saw raises no signal here: its
// test steps a host of its own and reads the rotation directly.
struct RunnerLog {
  int bounces = 0;
  std::vector<std::tuple<bool, bool, float>> bumps;
  void Bounce() { ++bounces; }
  void Bump(bool enter, bool slow, float multiplay) { bumps.emplace_back(enter, slow, multiplay); }
};

class ObstacleTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    GameObject::Create("Input")->AddComponent<InputManager>();
    GameSignal::OnPlayerBounceBack().AddListener(&log, &RunnerLog::Bounce);
    GameSignal::OnTriggerSpeedBumpObstacle().AddListener(&log, &RunnerLog::Bump);
    runner = GameObject::Create("Player");
    runner->tag = "Player";
    // The runner starts clear of an obstacle at the origin: both boxes are one unit deep, so they
    // meet only within about one unit of z = 0.
    runner->transform()->SetPosition({0, 0, -5});
    auto* body = runner->AddComponent<engine::BoxCollider>();
    body->isTrigger = true;
    body->size = glm::vec3(1.0f);
  }
  void TearDown() override {
    // The signals are static and hold a pointer to log, a member of this fixture. A listener left
    // behind would point at a dead object in the next test.
    GameSignal::OnPlayerBounceBack().RemoveListener(&log, &RunnerLog::Bounce);
    GameSignal::OnTriggerSpeedBumpObstacle().RemoveListener(&log, &RunnerLog::Bump);
    GameTest::TearDown();
  }

  Obstacle* Make(ObstacleType type, int count = 0, bool disappear = false, float multiplay = 2.0f) {
    auto* go = GameObject::Create("Obstacle");
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    box->size = glm::vec3(3.0f, 1.0f, 1.0f);
    auto* o = go->AddComponent<Obstacle>();
    o->ObstacleType = type;
    o->Count = count;
    o->WillItDisappear = disappear;
    o->Multiplay = multiplay;
    return o;
  }
  void RunnerAt(float z, float x = 0.0f) {
    runner->transform()->SetPosition({x, 0, z});
    // One step per move lets physics see the new position, so each call can yield its own enter or
    // exit.
    host.Step();
  }
  // Back to the start around the obstacle: a jump straight through counts as a crossing.
  void Rewind() {
    // At x = 20 the runner is well past the 2 units (1.5 + 0.5) at which the boxes touch, so
    // neither leg of the way back crosses the obstacle.
    RunnerAt(5.0f, 20.0f);
    RunnerAt(-5.0f, 20.0f);
    RunnerAt(-5.0f);
  }
  // Runs into the obstacle at the origin, out again, and back round to the start.
  void PassThrough() {
    RunnerAt(0.0f);
    RunnerAt(5.0f);
    Rewind();
  }

  GameObject* runner = nullptr;
  RunnerLog log;
};

TEST_F(ObstacleTest, ABounceBackObstacleBouncesOnEveryContactUntilItsCountRunsOut) {
  struct Case {
    int count;
    bool disappear;
    int goneAfterContact;  // 0: never
  };
  // A Count of 0 wears out on the first contact, just like a Count of 1. With Count 2 and no
  // disappearing the obstacle outlasts its count and still bounces on the third contact.
  for (const Case c : {Case{2, true, 2}, Case{0, true, 1}, Case{1, true, 1}, Case{2, false, 0}}) {
    SCOPED_TRACE(testing::Message() << "Count " << c.count << (c.disappear ? ", disappears" : ", stays"));
    log = {};
    Obstacle* o = Make(ObstacleType::BackBounceObstacle, c.count, c.disappear);
    int gone = 0;
    for (int contact = 1; contact <= 3; ++contact) {
      PassThrough();
      // The first contact after which the obstacle is inactive is kept; later passes must not
      // overwrite it.
      if (!gone && !o->gameObject()->activeSelf()) gone = contact;
    }
    EXPECT_EQ(gone, c.goneAfterContact);
    // One bounce per contact while it stands; the exits raise nothing.
    EXPECT_EQ(log.bounces, gone ? gone : 3);
    EXPECT_EQ(o->Count, 0);  // never below zero
    EXPECT_TRUE(log.bumps.empty());
    // The next case builds its obstacle at the same place, so this one has to be gone at once.
    engine::DestroyImmediate(o->gameObject());
  }
}

TEST_F(ObstacleTest, AZoneSignalsOnceWhenEnteredAndOnceWhenLeftEvenWithTwoContacts) {
  // The runner's second collider enters in the same step: still one signal each way.
  auto* second = runner->AddComponent<engine::BoxCollider>();
  second->isTrigger = true;
  second->size = glm::vec3(0.5f);
  for (const auto& [type, slow] :
       {std::pair{ObstacleType::FastObstacle, false}, std::pair{ObstacleType::SlowDownObstacle, true}}) {
    SCOPED_TRACE(slow ? "slow-down" : "fast");
    log = {};
    Obstacle* o = Make(type, 0, false, 1.5f);
    RunnerAt(0.0f);
    // This flag belongs to the obstacle, not to its collider: it is true while the runner is
    // inside and false once it has left.
    EXPECT_TRUE(o->isTrigger);
    RunnerAt(0.2f);  // still inside
    ASSERT_EQ(log.bumps.size(), 1u);
    EXPECT_EQ(log.bumps[0], std::make_tuple(true, slow, 1.5f));
    RunnerAt(5.0f);
    EXPECT_FALSE(o->isTrigger);
    ASSERT_EQ(log.bumps.size(), 2u);
    // The exit carries false for slow even from a slow-down zone, so a listener cannot tell from
    // it which kind was left.
    EXPECT_EQ(log.bumps[1], std::make_tuple(false, false, 1.5f));
    Rewind();
    EXPECT_EQ(log.bumps.size(), 2u);
    EXPECT_EQ(log.bounces, 0);
    engine::DestroyImmediate(o->gameObject());
  }
}

TEST_F(ObstacleTest, OnlyTheRunnerCounts) {
  runner->tag = "Untagged";
  Obstacle* bounce = Make(ObstacleType::BackBounceObstacle, 1, true);
  Obstacle* zone = Make(ObstacleType::FastObstacle);
  // The zone spans z = 1.5 to 2.5, behind the bounce-back obstacle, so the runner has to be
  // stopped at z = 2 to stand in it.
  zone->transform()->SetPosition({0, 0, 2});
  PassThrough();
  RunnerAt(2.0f);
  RunnerAt(5.0f);
  EXPECT_EQ(log.bounces, 0);
  EXPECT_TRUE(log.bumps.empty());
  // With Count 1 a single counted contact would have removed it.
  EXPECT_TRUE(bounce->gameObject()->activeSelf());
}

TEST_F(ObstacleTest, ASawSpinsAboutItsOwnZAxisWhileEnabled) {
  engine::HeadlessHost h(0.1f);
  auto* mount = GameObject::Create("Mount");
  mount->transform()->SetEulerAngles({0, 90, 0});  // a saw standing across the road
  auto* go = GameObject::Create("Saw", mount->transform());
  auto* saw = go->AddComponent<ObstacleSaw>();
  saw->rotateSpeed = 90.0f;
  saw->dir = -1;
  h.RunFrames(5);  // 0.5 s
  const glm::vec3 e = go->transform()->localEulerAngles();
  // Under the turned mount, a spin about the world's Z axis would show up here in local x instead.
  EXPECT_NEAR(e.x, 0.0f, 1e-3f);
  EXPECT_NEAR(e.y, 0.0f, 1e-3f);
  // 90 degrees per second for 0.5 s in direction -1 is -45, which reads as 315.
  EXPECT_NEAR(e.z, 315.0f, 1e-2f);
  go->SetActive(false);
  h.RunFrames(5);
  EXPECT_NEAR(go->transform()->localEulerAngles().z, 315.0f, 1e-2f);
}

}  // namespace
