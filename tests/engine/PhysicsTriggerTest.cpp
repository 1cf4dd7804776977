// Trigger contacts: one enter and one exit per change, to both objects, in creation order;
// fast movers that pass through a thin trigger within one frame; colliders that leave the
// world while touching (disabled, deactivated, destroyed) without calls to freed objects.
#include <functional>
#include <string>
#include <vector>

#include "TestScene.h"
#include "engine/physics/Physics.h"

namespace {

using Events = std::vector<std::string>;
// Every object built by Box or Ball carries a TriggerLog that writes here, so one change of
// contact between two live objects gives two lines, one from each side. Tests compare the whole
// list, which checks order and count as well as content. It is global and outlives a test, so it
// must be cleared before each new scene or phase.
Events g_events;

// Records "<object> enter <other>" / "<object> exit <other>".
class TriggerLog : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(TriggerLog, engine::MonoBehaviour)
  std::function<void(engine::Collider&)> onEnter;
  // The line is written before the callback runs, because the callback may destroy the other
  // object, or this one's next partner, and the name could then no longer be read.
  void OnTriggerEnter(engine::Collider& other) override {
    g_events.push_back(gameObject()->name + " enter " + other.gameObject()->name);
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(engine::Collider& other) override {
    g_events.push_back(gameObject()->name + " exit " + other.gameObject()->name);
  }
};
// The template test names this type in its JSON, so it has to be known to the engine by name.
ENGINE_REGISTER_TYPE(TriggerLog)

class PhysicsTrigger : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_events.clear();
  }
  // The position is given in world space even under a parent, while the size stays local and is
  // scaled by the parent.
  engine::BoxCollider* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger,
                           engine::Transform* parent = nullptr) {
    auto* go = engine::GameObject::Create(name, parent);
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<engine::BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    go->AddComponent<TriggerLog>();
    return c;
  }
  engine::SphereCollider* Ball(const std::string& name, glm::vec3 pos, float radius, bool trigger = false) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<engine::SphereCollider>();
    c->radius = radius;
    c->isTrigger = trigger;
    go->AddComponent<TriggerLog>();
    return c;
  }
};

// The gate spans z 4.5 to 5.5 and the ball's radius is 0.5, so they touch while the ball's centre
// is between 4 and 6. That is about ten frames of standing contact, which must add nothing between
// the one enter and the one exit.
TEST_F(PhysicsTrigger, WalkingThroughATriggerEntersAndExitsOnceOnBothSides) {
  Box("gate", {0, 0, 5}, {4, 4, 1}, true);
  auto* ball = Ball("ball", {0, 0, 0}, 0.5f);
  for (int i = 0; i < 60; ++i) {
    ball->transform()->Translate({0, 0, 0.2f});  // 12 units over a second, never skipping the gate
    host.Step();
  }
  EXPECT_EQ(g_events, (Events{"gate enter ball", "ball enter gate", "gate exit ball", "ball exit gate"}));
}

TEST_F(PhysicsTrigger, AFastMoverThatPassesAThinTriggerInOneFrameEntersAndExitsExactlyOnce) {
  Box("gate", {0, 0, 5}, {4, 4, 0.05f}, true);
  auto* ball = Ball("ball", {0, 0, 0}, 0.1f);
  // Gives the pass a starting place for the ball; the sweep runs from there to where the next step
  // finds it. At neither end, z 0 or z 9, does the ball touch the gate, so a test of end positions
  // alone would report nothing.
  host.Step();
  ball->transform()->SetPosition({0, 0, 9});  // through the gate between two frames
  host.Step();
  EXPECT_EQ(g_events, (Events{"gate enter ball", "ball enter gate", "gate exit ball", "ball exit gate"}));
  g_events.clear();
  // The ball rests at z 9; a crossing already told must not be told again in later frames.
  host.RunFrames(5);
  EXPECT_TRUE(g_events.empty());

  // Far beyond any travel within a frame: a placement, which passes through nothing.
  ball->transform()->SetPosition({0, 0, -50});
  host.Step();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(PhysicsTrigger, OnlyPairsWithATriggerOnDifferentObjectsReport) {
  struct Case {
    bool aTrigger, bTrigger;
    bool reports;
  };
  // The boxes cover x -0.5 to 0.5 and 0 to 1, so they overlap in every case and only the trigger
  // flags decide. Two events mean one enter on each side, even when both are triggers.
  for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.aTrigger << c.bTrigger);
    engine::SceneManager::ResetAll();
    g_events.clear();
    Box("a", {0, 0, 0}, {1, 1, 1}, c.aTrigger);
    Box("b", {0.5f, 0, 0}, {1, 1, 1}, c.bTrigger);
    host.Step();
    EXPECT_EQ(g_events.size(), c.reports ? 2u : 0u);
  }
  // Two colliders of one object never meet.
  engine::SceneManager::ResetAll();
  // Cleared after the reset, so nothing logged while the old scene goes away can count for the new
  // one.
  g_events.clear();
  auto* a = Box("a", {0, 0, 0}, {1, 1, 1}, true);
  // Both shapes sit at the object's origin and one is a trigger, so sharing the object is the only
  // reason left for silence.
  a->gameObject()->AddComponent<engine::SphereCollider>();
  host.Step();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(PhysicsTrigger, ContactsBegunInTheSameFrameGoInCreationOrder) {
  for (bool leftFirst : {true, false}) {
    SCOPED_TRACE(leftFirst);
    engine::SceneManager::ResetAll();
    g_events.clear();
    if (leftFirst) {
      Box("left", {-1, 0, 0}, {1, 1, 1}, true);
      Box("right", {1, 0, 0}, {1, 1, 1}, true);
    } else {
      Box("right", {1, 0, 0}, {1, 1, 1}, true);
      Box("left", {-1, 0, 0}, {1, 1, 1}, true);
    }
    // Starts 10 units up so the first step finds no contact. Once lowered it covers x -1.5 to 1.5
    // and meets both boxes in the same frame, while the gap from -0.5 to 0.5 keeps those two from
    // touching each other. It is created last, so each box hears of the contact before the bar
    // does.
    auto* bar = Box("bar", {0, 10, 0}, {3, 0.5f, 0.5f}, false);
    host.Step();
    bar->transform()->SetPosition({0, 0, 0});  // touches both at once
    host.Step();
    const std::string first = leftFirst ? "left" : "right", second = leftFirst ? "right" : "left";
    EXPECT_EQ(g_events, (Events{first + " enter bar", "bar enter " + first, second + " enter bar", "bar enter " + second}));
  }
}

// However the zone or the ball leaves, the side that is still active must hear one exit. The
// zone's own line appears only when its object stays alive and active, as when just a collider is
// disabled.
TEST_F(PhysicsTrigger, LeavingTheWorldWhileTouchingEndsTheContactAtOnce) {
  enum class How { DisableCollider, DisableOther, DeactivateObject, DestroyImmediate, Destroy };
  struct Case {
    How how;
    Events exits;  // delivered by the time the frame ends
  };
  const Case cases[] = {
      {How::DisableCollider, {"zone exit ball", "ball exit zone"}},
      {How::DisableOther, {"zone exit ball", "ball exit zone"}},
      // An inactive or destroyed object's components hear nothing more.
      {How::DeactivateObject, {"ball exit zone"}},
      {How::DestroyImmediate, {"ball exit zone"}},
      {How::Destroy, {"ball exit zone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.how));
    engine::SceneManager::ResetAll();
    g_events.clear();
    auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
    auto* ball = Ball("ball", {0, 0, 0}, 0.5f);
    host.Step();
    // Both enters must have come first, or an exit missing later would prove nothing.
    ASSERT_EQ(g_events.size(), 2u);
    g_events.clear();
    switch (c.how) {
      case How::DisableCollider: zone->SetEnabled(false); break;
      case How::DisableOther: ball->SetEnabled(false); break;
      case How::DeactivateObject: zone->gameObject()->SetActive(false); break;
      case How::DestroyImmediate: engine::DestroyImmediate(zone->gameObject()); break;
      case How::Destroy: engine::Destroy(zone->gameObject()); break;
    }
    // The events are compared only after this step, so an exit sent during the call and one sent
    // when a deferred Destroy takes effect both count.
    host.Step();
    EXPECT_EQ(g_events, c.exits);
    g_events.clear();
    // Further frames must not repeat the exit or bring the contact back.
    host.RunFrames(3);
    EXPECT_TRUE(g_events.empty());
  }
}

TEST_F(PhysicsTrigger, ReenablingWhileStillOverlappingEntersAgain) {
  auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  Ball("ball", {0, 0, 0}, 0.5f);
  host.Step();
  // Both calls fall between two steps, so a comparison of one frame with the next would see no
  // change. The exit still has to come from the disabling itself, and the next step then begins a
  // new contact.
  zone->SetEnabled(false);
  zone->SetEnabled(true);
  host.Step();
  EXPECT_EQ(g_events, (Events{"zone enter ball", "ball enter zone", "zone exit ball", "ball exit zone", "zone enter ball",
                              "ball enter zone"}));
}

TEST_F(PhysicsTrigger, AHandlerThatDestroysTheOtherSideGetsNoCallsForIt) {
  auto* zone = Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  auto* a = Ball("a", {-0.5f, 0, 0}, 0.3f);
  auto* b = Ball("b", {0.5f, 0, 0}, 0.3f);
  // The zone, older than both, hears of `a` first and destroys both balls at once.
  zone->GetComponent<TriggerLog>()->onEnter = [&](engine::Collider& other) {
    // The balls are destroyed on the first call only; the captured pointers are dead after that
    // and must not be used again.
    if (other.gameObject()->name != "a") return;
    engine::DestroyImmediate(a->gameObject());
    engine::DestroyImmediate(b->gameObject());
  };
  // The contact with b was found in the same step, but b is gone before its turn. Neither its
  // enter nor an exit is told, since the zone never heard of it.
  host.Step();
  // a's own enter never comes (it is gone); the contact it had ends with an exit to the zone.
  EXPECT_EQ(g_events, (Events{"zone enter a", "zone exit a"}));
  g_events.clear();
  host.RunFrames(2);
  EXPECT_TRUE(g_events.empty());
}

// The zone's own transform is never touched after creation; every change reaches it through the
// parent. The ball covers x 1.6 to 1.8, inside the zone's half width of 2 at scale 4.
TEST_F(PhysicsTrigger, TriggersFollowScaledAndMovingParents) {
  auto* parent = engine::GameObject::Create("parent");
  parent->transform()->SetLocalScale({4, 4, 4});
  Box("zone", {0, 0, 0}, {1, 1, 1}, true, parent->transform());  // 4 units wide in the world
  auto* ball = Ball("ball", {1.7f, 0, 0}, 0.1f);
  host.Step();
  EXPECT_EQ(g_events, (Events{"zone enter ball", "ball enter zone"}));
  g_events.clear();
  parent->transform()->SetPosition({0, 3, 0});  // the zone moves away with its parent
  host.Step();
  EXPECT_EQ(g_events, (Events{"zone exit ball", "ball exit zone"}));
  g_events.clear();
  ball->transform()->SetPosition({1.7f, 3, 0});
  // Ball and parent both change before the step. At scale 3 the zone ends at x 1.5, short of the
  // ball's near edge at 1.6; with the old scale still in use the two would touch and an enter
  // would be logged.
  parent->transform()->SetLocalScale({3, 3, 3});  // now 3 wide: 1.7 is outside
  host.Step();
  EXPECT_TRUE(g_events.empty());
}

TEST_F(PhysicsTrigger, TemplatesDeclareCollidersAndCopiesKeepThem) {
  // The values differ from one another and the box starts disabled, so a field that is lost or
  // mixed up on the way from JSON to template to copy shows in the checks below.
  engine::Json node = engine::Json::parse(R"({
    "name": "Pickup", "layer": 9,
    "components": [
      {"type": "CapsuleCollider", "fields": {"isTrigger": true, "center": [0, 1, 0], "radius": 0.25, "height": 3, "direction": 2}},
      {"type": "BoxCollider", "enabled": false, "fields": {"size": [2, 1, 1]}},
      {"type": "Rigidbody", "fields": {"mass": 3, "useGravity": false, "isKinematic": true}},
      {"type": "TriggerLog"}
    ]})");
  engine::GameObject* tmpl = engine::Assets::BuildTemplateJson(node, "Pickup.json");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_TRUE(engine::Assets::Errors().empty());
  engine::GameObject* copy = engine::Instantiate(tmpl);
  auto* capsule = copy->GetComponent<engine::CapsuleCollider>();
  auto* box = copy->GetComponent<engine::BoxCollider>();
  auto* rb = copy->GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(capsule && box && rb);
  EXPECT_TRUE(capsule->isTrigger);
  EXPECT_EQ(capsule->center, glm::vec3(0, 1, 0));
  EXPECT_EQ(capsule->radius, 0.25f);
  EXPECT_EQ(capsule->height, 3.0f);
  EXPECT_EQ(capsule->direction, 2);
  EXPECT_FALSE(box->enabled());
  EXPECT_EQ(box->size, glm::vec3(2, 1, 1));
  EXPECT_EQ(rb->mass, 3.0f);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_TRUE(rb->isKinematic);
  EXPECT_EQ(capsule->layer(), 9);
  // Being in the world depends on the collider being enabled and on its object being a live copy:
  // the copy's capsule is in, its disabled box is not, and neither is the template's capsule.
  EXPECT_TRUE(capsule->inWorld());
  EXPECT_FALSE(box->inWorld());
  EXPECT_FALSE(tmpl->GetComponent<engine::CapsuleCollider>()->inWorld());  // templates never play

  // The copy's capsule runs along z from -1.5 to 1.5 around (0, 1, 0).
  auto* probe = Ball("probe", {0, 1, 1.45f}, 0.01f);
  // The probe ends at z 1.46, just within the capsule's tip at 1.5; moved to 1.6, its near edge at
  // 1.59 is clear. Only the copy may speak: a template taking part would add lines of its own.
  host.Step();
  EXPECT_EQ(g_events, (Events{"Pickup(Clone) enter probe", "probe enter Pickup(Clone)"}));
  g_events.clear();
  probe->transform()->SetPosition({0, 1, 1.6f});
  host.Step();
  EXPECT_EQ(g_events, (Events{"Pickup(Clone) exit probe", "probe exit Pickup(Clone)"}));
}

}  // namespace
