// The trigger pass works on what moved: colliders follow moves reported by their transforms
// (their own or an ancestor's), pairs of colliders that did not move keep their result without
// a new test, fast movers of every shape pair are swept, and the order of the calls follows
// creation order whatever the order of the moves.
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestScene.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using Events = std::vector<std::string>;
Events g_calls;

class CallLog : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(CallLog, engine::MonoBehaviour)
  void OnTriggerEnter(engine::Collider& other) override {
    g_calls.push_back(gameObject()->name + " enter " + other.gameObject()->name);
  }
  void OnTriggerExit(engine::Collider& other) override {
    g_calls.push_back(gameObject()->name + " exit " + other.gameObject()->name);
  }
};
ENGINE_REGISTER_TYPE(CallLog)

class PhysicsIncremental : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_calls.clear();
  }
  template <class C>
  C* Make(const std::string& name, glm::vec3 pos, bool trigger, engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent);
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<C>();
    c->isTrigger = trigger;
    go->AddComponent<CallLog>();
    return c;
  }
  static const engine::PhysicsWorld::PassStats& Pass() { return engine::PhysicsWorld::Instance()->LastPass(); }
};

TEST_F(PhysicsIncremental, ACollidersContactsStandWithoutATestWhileNeitherSideMoves) {
  auto* gate = Make<engine::BoxCollider>("gate", {0, 0, 0}, true);
  gate->size = {4, 4, 1};
  auto* button = Make<engine::BoxCollider>("button", {0, 0, 0.2f}, false);
  auto* far = Make<engine::BoxCollider>("far", {100, 0, 0}, true);
  host.Step();
  ASSERT_EQ(g_calls, (Events{"gate enter button", "button enter gate"}));
  EXPECT_EQ(engine::PhysicsWorld::Instance()->ContactCount(), 1u);

  // Nothing moved: nothing is tested, the contact stands.
  g_calls.clear();
  host.RunFrames(3);
  EXPECT_EQ(Pass().work, 0u);
  EXPECT_EQ(Pass().tested, 0u);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(engine::PhysicsWorld::Instance()->ContactCount(), 1u);

  // A collider elsewhere moves: only it is looked at, and it meets nothing.
  far->transform()->Translate({0, 1, 0});
  host.Step();
  EXPECT_EQ(Pass().work, 1u);
  EXPECT_EQ(Pass().tested, 0u);
  EXPECT_TRUE(g_calls.empty());

  // A write that leaves the pose as it was changes nothing either.
  button->transform()->SetPosition(button->transform()->position());
  host.Step();
  EXPECT_EQ(Pass().tested, 0u);
  EXPECT_TRUE(g_calls.empty());

  // The button moves within the gate: the one pair is tested again and still touches.
  button->transform()->Translate({0, 0.5f, 0});
  host.Step();
  EXPECT_EQ(Pass().tested, 1u);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(engine::PhysicsWorld::Instance()->ContactCount(), 1u);
}

TEST_F(PhysicsIncremental, MovingAParentOrAGrandparentMovesTheCollidersBelowIt) {
  auto* gate = Make<engine::BoxCollider>("gate", {0, 0, 10}, true);
  gate->size = {4, 4, 0.5f};
  auto* rig = engine::GameObject::Create("rig");
  auto* arm = engine::GameObject::Create("arm", rig->transform());
  auto* hand = Make<engine::BoxCollider>("hand", {0, 0, 0}, false, arm->transform());
  host.Step();
  ASSERT_TRUE(g_calls.empty());

  // The grandparent carries the collider into the gate; nothing on the collider's own object moved.
  rig->transform()->SetPosition({0, 0, 10});
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate enter hand", "hand enter gate"}));
  EXPECT_EQ(hand->worldShape().center, glm::vec3(0, 0, 10));

  // A moved child of a moved parent, in the same frame: the collider ends where both put it.
  g_calls.clear();
  rig->transform()->SetPosition({0, 0, 20});
  arm->transform()->SetLocalPosition({0, 0, -10});
  host.Step();
  EXPECT_TRUE(g_calls.empty());  // 20 - 10 = 10: still inside the gate
  EXPECT_EQ(hand->worldShape().center, glm::vec3(0, 0, 10));
  arm->transform()->SetLocalPosition({0, 0, 0});
  rig->transform()->Rotate({0, 90, 0});
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate exit hand", "hand exit gate"}));

  // Re-parented under a moving object, the collider follows its new parent.
  g_calls.clear();
  auto* carrier = engine::GameObject::Create("carrier");
  carrier->transform()->SetPosition({0, 0, 50});
  hand->transform()->SetParent(carrier->transform(), false);
  host.Step();
  carrier->transform()->SetPosition({0, 0, 10});
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate enter hand", "hand enter gate"}));

  // Taken out of the hierarchy where it stands, then moved by its own transform, scaled: the
  // collider is now placed from its pose alone and still leaves, grows and comes back.
  g_calls.clear();
  hand->transform()->SetParent(nullptr, true);
  host.Step();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(hand->worldShape().center, glm::vec3(0, 0, 10));
  hand->transform()->SetPosition({0, 0, 30});
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate exit hand", "hand exit gate"}));
  g_calls.clear();
  hand->transform()->SetLocalScale(glm::vec3(60.0f));  // reaches the gate from where it stands
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate enter hand", "hand enter gate"}));
}

// A collider refreshed because its transform moved is passed over by that frame's comparison
// of fields; its next change of fields alone must still be seen, after a frame step and after
// a query that refreshed it.
TEST_F(PhysicsIncremental, AFieldChangeIsSeenInTheFramesAfterAMoveOrAQueryRefreshedTheCollider) {
  auto* gate = Make<engine::BoxCollider>("gate", {0, 0, 0}, true);
  gate->size = {4, 4, 1};
  auto* ball = Make<engine::SphereCollider>("ball", {0, 0, 5}, true);
  auto* still = Make<engine::SphereCollider>("still", {0, 0, -5}, true);
  host.Step();
  ASSERT_TRUE(g_calls.empty());

  // The ball moves (still outside) while the collider that stands grows into the gate.
  ball->transform()->SetPosition({0, 0, 4.5f});
  still->radius = 5.0f;
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate enter still", "still enter gate"}));

  // The frame after: only the ball's radius changes (it reaches the gate, not the other).
  g_calls.clear();
  ball->radius = 4.2f;
  host.Step();
  EXPECT_EQ(g_calls, (Events{"gate enter ball", "ball enter gate"}));

  // A cast right after a move refreshes the ball before the frame step does; a change of its
  // fields after the cast is the step's to see: from where it now stands it still reaches the
  // gate, and the other too.
  g_calls.clear();
  ball->transform()->SetPosition({0, 0, 50});
  engine::RaycastHit hit;
  EXPECT_FALSE(engine::Physics::BoxCast({0, 0, 40}, glm::vec3(0.1f), {1, 0, 0}, hit, glm::quat(1, 0, 0, 0), 1.0f));
  ball->radius = 60.0f;
  host.Step();
  EXPECT_EQ(g_calls, (Events{"ball enter still", "still enter ball"}));
}

TEST_F(PhysicsIncremental, FastMoversOfEveryShapePairEnterAndExitAThinTriggerOnce) {
  enum class Shape { Box, Sphere };
  struct Case {
    Shape mover, gate;
    float step;  // metres a frame
  };
  const Case cases[] = {
      {Shape::Box, Shape::Box, 0.75f},    {Shape::Box, Shape::Box, 6.0f},       {Shape::Sphere, Shape::Box, 0.75f},
      {Shape::Box, Shape::Sphere, 0.75f}, {Shape::Sphere, Shape::Sphere, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mover) << static_cast<int>(c.gate) << " " << c.step);
    engine::SceneManager::ResetAll();
    g_calls.clear();
    engine::Collider* gate = nullptr;
    if (c.gate == Shape::Box) {
      auto* b = Make<engine::BoxCollider>("gate", {0, 0, 5.1f}, true);
      b->size = {4, 4, 0.02f};
      gate = b;
    } else {
      auto* s = Make<engine::SphereCollider>("gate", {0, 0, 5.1f}, true);
      s->radius = 0.05f;
      gate = s;
    }
    engine::Collider* mover = nullptr;
    if (c.mover == Shape::Box) {
      auto* b = Make<engine::BoxCollider>("button", {0, 0, 0}, false);
      b->size = {0.4f, 0.3f, 0.4f};
      mover = b;
    } else {
      auto* s = Make<engine::SphereCollider>("button", {0, 0, 0}, false);
      s->radius = 0.2f;
      mover = s;
    }
    ASSERT_TRUE(gate && mover);
    host.Step();  // seen where it starts
    for (int i = 0; i * c.step < 12.0f; ++i) {
      mover->transform()->Translate({0, 0, c.step});
      host.Step();
    }
    EXPECT_EQ(g_calls, (Events{"gate enter button", "button enter gate", "gate exit button", "button exit gate"}));
  }
}

TEST_F(PhysicsIncremental, CallsFollowCreationOrderWhateverTheOrderOfTheMoves) {
  // Five triggers in a row, created in one order, moved onto one bar in every other order:
  // the enters always come in creation order.
  const std::vector<std::vector<int>> moveOrders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {2, 0, 4, 1, 3}};
  std::vector<Events> seen;
  for (const auto& order : moveOrders) {
    engine::SceneManager::ResetAll();
    g_calls.clear();
    auto* bar = Make<engine::BoxCollider>("bar", {0, 0, 0}, false);
    bar->size = {20, 1, 1};
    std::vector<engine::BoxCollider*> pads;
    for (int i = 0; i < 5; ++i)
      pads.push_back(Make<engine::BoxCollider>("pad" + std::to_string(i), {static_cast<float>(i * 3 - 6), 10, 0}, true));
    host.Step();
    for (int i : order) pads[static_cast<size_t>(i)]->transform()->SetPosition({static_cast<float>(i * 3 - 6), 0, 0});
    host.Step();
    for (int i : order) pads[static_cast<size_t>(i)]->transform()->SetPosition({static_cast<float>(i * 3 - 6), 10, 0});
    host.Step();
    seen.push_back(g_calls);
  }
  Events expected;
  for (const char* what : {"enter", "exit"})
    for (int i = 0; i < 5; ++i) {
      const std::string pad = "pad" + std::to_string(i);
      expected.push_back("bar " + std::string(what) + " " + pad);
      expected.push_back(pad + " " + what + " bar");
    }
  for (const Events& e : seen) EXPECT_EQ(e, expected);
}

// When most of the world moves the pass bins boxes in cells; boxes far larger than the rest
// (a road, a wall) are handled apart, and must still meet everything: small ones passing
// through them, each other, and what they sweep over themselves.
TEST_F(PhysicsIncremental, ACrowdOnTheMoveStillMeetsColliderFarLargerThanItsOwn) {
  auto* road = Make<engine::BoxCollider>("road", {0, -5, 0}, true);
  road->size = {60, 0.2f, 60};
  auto* lane = Make<engine::BoxCollider>("lane", {0, -5, 0}, true);
  lane->size = {2, 2, 60};
  auto* wall = Make<engine::BoxCollider>("wall", {100, 20, -5}, true);
  wall->size = {30, 30, 0.05f};
  Make<engine::SphereCollider>("post", {100, 20, 0}, false);
  auto* button = Make<engine::SphereCollider>("button", {0, -3.5f, 10}, false);
  button->radius = 0.2f;
  std::vector<engine::Transform*> crowd;
  for (int i = 0; i < 30; ++i)
    crowd.push_back(Make<engine::SphereCollider>("ball", {static_cast<float>(i * 3), 50, 0}, false)->transform());
  auto step = [&] {
    g_calls.clear();
    for (engine::Transform* t : crowd) t->Translate({0, 0, 0.1f});
    host.Step();
    EXPECT_GE(Pass().work * 4, crowd.size() + 5u) << "the crowd did not move";
  };
  host.Step();
  EXPECT_EQ(g_calls, (Events{"road enter lane", "lane enter road"}));

  // The button drops through the thin road and the lane around it within one frame.
  button->transform()->Translate({0, -3, 0});
  step();
  EXPECT_EQ(g_calls, (Events{"road enter button", "button enter road", "road exit button", "button exit road",
                             "lane enter button", "button enter lane", "lane exit button", "button exit lane"}));

  // The wall sweeps over the post within one frame.
  wall->transform()->Translate({0, 0, 9});
  step();
  EXPECT_EQ(g_calls, (Events{"wall enter post", "post enter wall", "wall exit post", "post exit wall"}));

  // Two large ones part: one exit each, and nothing more while the crowd moves on.
  lane->transform()->SetPosition({40, -5, 0});
  step();
  EXPECT_EQ(g_calls, (Events{"road exit lane", "lane exit road"}));
  step();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(engine::PhysicsWorld::Instance()->ContactCount(), 0u);
}

// A crowd of boxes and spheres, some of them far larger than the rest, wandering about while
// colliders leave the world and come back, and with more or fewer of them moving from frame to
// frame: after every frame the contacts told to the components are exactly the touching pairs
// found by testing every pair, each change told once. The slots of the pass are renumbered and
// shuffled underneath (removals, the transforms' order), which must change nothing.
namespace crowd {

using PairSet = std::set<std::pair<int, int>>;
PairSet g_told;
std::vector<std::string> g_faults;

class PairLog : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(PairLog, engine::MonoBehaviour)
  int id = 0;
  void OnTriggerEnter(engine::Collider& other) override { Told(other, true); }
  void OnTriggerExit(engine::Collider& other) override { Told(other, false); }

 private:
  void Told(engine::Collider& other, bool enter) {
    const int o = other.gameObject()->GetComponent<PairLog>()->id;
    if (o <= id) return;  // each pair kept by its lower id
    const bool had = g_told.count({id, o}) > 0;
    if (had == enter)
      g_faults.push_back((enter ? "second enter " : "exit without enter ") + std::to_string(id) + "-" + std::to_string(o));
    if (enter) g_told.insert({id, o});
    else g_told.erase({id, o});
  }
};
ENGINE_REGISTER_TYPE(PairLog)

}  // namespace crowd

TEST_F(PhysicsIncremental, AWanderingCrowdIsToldExactlyThePairsThatTouchFrameByFrame) {
  using crowd::PairLog;
  crowd::g_told.clear();
  crowd::g_faults.clear();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  constexpr int kCount = 240;
  constexpr float kSide = 14.0f;
  std::vector<engine::Collider*> all;
  for (int i = 0; i < kCount; ++i) {
    auto* go = engine::GameObject::Create("c" + std::to_string(i));
    go->transform()->SetPosition({unit(rng) * kSide, unit(rng) * kSide, unit(rng) * kSide});
    engine::Collider* c = nullptr;
    if (i % 40 == 3) {
      auto* slab = go->AddComponent<engine::BoxCollider>();  // far larger than the rest
      slab->size = {kSide * 0.6f, 0.3f, kSide * 0.4f};
      c = slab;
    } else if (i % 2) {
      auto* box = go->AddComponent<engine::BoxCollider>();
      box->size = {0.4f + unit(rng), 0.4f + unit(rng), 0.4f + unit(rng)};
      go->transform()->SetRotation(glm::angleAxis(unit(rng) * 6.0f, glm::normalize(glm::vec3(unit(rng), 1.0f, unit(rng)))));
      c = box;
    } else {
      auto* ball = go->AddComponent<engine::SphereCollider>();
      ball->radius = 0.2f + 0.4f * unit(rng);
      c = ball;
    }
    c->isTrigger = i % 3 != 0;
    go->AddComponent<PairLog>()->id = i;
    all.push_back(c);
  }
  auto expected = [&] {
    crowd::PairSet touching;
    for (int a = 0; a < kCount; ++a)
      for (int b = a + 1; b < kCount; ++b) {
        const engine::Collider* x = all[a];
        const engine::Collider* y = all[b];
        if (!x->inWorld() || !y->inWorld() || !(x->isTrigger || y->isTrigger)) continue;
        if (engine::overlap::Touching(x->worldShape(), y->worldShape()).value_or(false)) touching.insert({a, b});
      }
    return touching;
  };
  size_t renumberedWithContacts = 0;
  for (int frame = 0; frame < 90; ++frame) {
    // Most of the crowd moves in some frames (the cells), a few in others (the tree).
    const float share = frame % 3 == 2 ? 0.05f : 0.8f;
    for (int i = 0; i < kCount; ++i) {
      if (unit(rng) >= share) continue;
      engine::Transform* t = all[i]->transform();
      const glm::vec3 step(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f);
      t->SetPosition(glm::clamp(t->position() + step * 0.3f, glm::vec3(0.0f), glm::vec3(kSide)));
    }
    if (frame % 5 == 1) all[static_cast<size_t>(unit(rng) * kCount) % kCount]->SetEnabled(false);
    if (frame % 5 == 3)
      for (engine::Collider* c : all)
        if (!c->enabled() && unit(rng) < 0.5f) c->SetEnabled(true);
    if (frame % 30 == 10) all[3]->transform()->Translate({0.0f, 1.5f, 0.0f});  // a large one moves
    host.Step();
    if (!crowd::g_told.empty()) renumberedWithContacts += engine::PhysicsWorld::Instance()->LastPass().renumbered;
    ASSERT_EQ(crowd::g_told, expected()) << "frame " << frame;
    ASSERT_TRUE(crowd::g_faults.empty()) << crowd::g_faults.front();
  }
  EXPECT_EQ(engine::PhysicsWorld::Instance()->ContactCount(), crowd::g_told.size());
  EXPECT_GT(crowd::g_told.size(), 20u) << "the crowd should touch";
  EXPECT_GT(renumberedWithContacts, 0u) << "the slots should have been renumbered while contacts stood";
}

}  // namespace
