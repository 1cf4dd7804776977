// Box casts (nearest hit, layer mask, triggers, start-inside, orientation, length) and the
// closest point of each collider kind.
#include <glm/gtc/quaternion.hpp>

#include "TestScene.h"
#include "engine/physics/Physics.h"

namespace {

// Each test lays out a few colliders with Box, fires Cast and reads the name it returns, with the
// details of that hit left in the shared member. No test steps the host, so the casts have to see
// colliders as they stand at the moment of the call. The last test leaves casting aside and checks
// ClosestPoint on a box, a sphere and a capsule.
class PhysicsQuery : public enginetest::SceneTest {
 protected:
  engine::BoxCollider* Box(const char* name, glm::vec3 pos, glm::vec3 size = {1, 1, 1}, int layer = 0, bool trigger = false) {
    auto* go = engine::GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<engine::BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return c;
  }
  // A cast of a 0.5-unit box from the origin along +z.
  const char* Cast(float maxDistance = 100, int mask = engine::Physics::AllLayers, glm::quat q = glm::quat(1, 0, 0, 0),
                   glm::vec3 halfExtents = {0.25f, 0.25f, 0.25f}) {
    // Emptied first, so a cast that misses cannot leave the previous hit to be read as its own.
    // The returned name points into the hit object's own string and holds only while that object
    // lives.
    hit = {};
    if (!engine::Physics::BoxCast({0, 0, 0}, halfExtents, {0, 0, 1}, hit, q, maxDistance, mask)) return "none";
    return hit.collider->gameObject()->name.c_str();
  }
  engine::RaycastHit hit;
};

// The far box is created first, so creation order cannot pass for nearness. The near one spans x 0
// to 1 and overlaps the cast box's -0.25 to 0.25 off centre; the aside one starts at x 2.5, out of
// the path.
TEST_F(PhysicsQuery, BoxCastGivesTheNearestHitWithItsDistancePointAndNormal) {
  Box("far", {0, 0, 10});
  Box("near", {0.5f, 0, 5});
  Box("aside", {3, 0, 2});
  EXPECT_STREQ(Cast(), "near");
  EXPECT_NEAR(hit.distance, 4.25f, 0.02f);  // near face at 4.5, less the cast box's half depth
  EXPECT_NEAR(hit.point.z, 4.5f, 0.02f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit.transform(), engine::GameObject::Find("near")->transform());
  EXPECT_STREQ(Cast(4.0f), "none");  // the length counts
  EXPECT_FALSE(engine::Physics::BoxCast({0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0}, hit));  // no direction
}

TEST_F(PhysicsQuery, BoxCastHitsOnlyTheMasksLayersTriggersIncluded) {
  Box("near", {0, 0, 5}, {1, 1, 1}, 8);
  Box("trigger", {0, 0, 8}, {1, 1, 1}, 9, true);
  Box("far", {0, 0, 12}, {1, 1, 1}, 0);
  struct Case {
    int mask;
    const char* expected;
  };
  // A mask has one bit for each layer, so the plain 1 means layer 0 and finds only the far box.
  // With layers 0 and 9 both allowed, the trigger at z 8 wins over the solid box at z 12.
  for (Case c : {Case{engine::Physics::AllLayers, "near"}, Case{engine::LayerMask::Of({9}), "trigger"},
                 Case{engine::LayerMask::Of({0, 9}), "trigger"}, Case{1, "far"}, Case{engine::LayerMask::Of({3}), "none"},
                 Case{engine::Physics::DefaultRaycastLayers, "near"}}) {
    SCOPED_TRACE(c.mask);
    EXPECT_STREQ(Cast(100, c.mask), c.expected);
  }
}

TEST_F(PhysicsQuery, BoxCastSkipsWhatItStartsInsideAndWhatIsNotInTheWorld) {
  // Spans -1.5 to 1.5 on each axis, so the cast box begins wholly inside it and must pass it by.
  Box("around", {0, 0, 0}, {3, 3, 3});
  auto* mid = Box("mid", {0, 0, 5});
  Box("far", {0, 0, 9});
  EXPECT_STREQ(Cast(), "mid");
  mid->SetEnabled(false);
  EXPECT_STREQ(Cast(), "far");
  mid->SetEnabled(true);
  mid->gameObject()->SetActive(false);
  EXPECT_STREQ(Cast(), "far");
  mid->gameObject()->SetActive(true);
  EXPECT_STREQ(Cast(), "mid");
  // Moved within the frame, before any physics step: the cast sees where it is now.
  mid->transform()->SetPosition({0, 0, 20});
  EXPECT_STREQ(Cast(), "far");
}

// The target covers x 1 to 2. Unturned, the cast box reaches x 2 and hits; turned a quarter about
// y, it reaches only x 0.1 and passes by.
TEST_F(PhysicsQuery, BoxCastOrientationTurnsTheBox) {
  Box("offset", {1.5f, 0, 6});
  const glm::vec3 wide{2, 0.1f, 0.1f};
  EXPECT_STREQ(Cast(100, -1, glm::quat(1, 0, 0, 0), wide), "offset");
  EXPECT_STREQ(Cast(100, -1, engine::QuatFromEuler({0, 90, 0}), wide), "none");  // now long along z
}

TEST_F(PhysicsQuery, ClosestPointOfEachKindIsOnTheSurfaceOrThePointItself) {
  auto* parent = engine::GameObject::Create("parent");
  parent->transform()->SetLocalScale({2, 2, 2});
  parent->transform()->SetEulerAngles({0, 90, 0});  // local +x points along world -z
  auto* boxGo = engine::GameObject::Create("box", parent->transform());
  auto* box = boxGo->AddComponent<engine::BoxCollider>();
  box->size = {2, 1, 1};  // world: 4 long along z, 2 wide along x and y
  box->center = {0.5f, 0, 0};  // world centre (0, 0, -1)

  auto* ballGo = engine::GameObject::Create("ball");
  ballGo->transform()->SetPosition({10, 0, 0});
  auto* ball = ballGo->AddComponent<engine::SphereCollider>();
  ball->radius = 1;

  auto* capGo = engine::GameObject::Create("capsule");
  capGo->transform()->SetPosition({0, 10, 0});
  auto* cap = capGo->AddComponent<engine::CapsuleCollider>();
  cap->radius = 0.5f;
  cap->height = 4;  // sphere centres at y 8.5 and 11.5
  cap->direction = 1;

  struct Case {
    engine::Collider* c;
    glm::vec3 point, expected;
  };
  // The ball's first row: the point is offset (3, 4, 0) from the centre, 5 long, so radius 1 along
  // it gives (10.6, 0.8, 0). The capsule's last point is about 0.32 from the lower sphere centre,
  // within the 0.5 radius, and comes back unchanged.
  const Case cases[] = {
      {box, {0, 0, -10}, {0, 0, -3}},
      {box, {5, 5, 0}, {1, 1, 0}},
      {box, {0.5f, 0.5f, -2}, {0.5f, 0.5f, -2}},  // inside
      {ball, {13, 4, 0}, {10.6f, 0.8f, 0}},
      {ball, {10.5f, 0, 0}, {10.5f, 0, 0}},
      {cap, {3, 10, 0}, {0.5f, 10, 0}},
      {cap, {0, 20, 0}, {0, 12, 0}},
      {cap, {0, 8.2f, 0.1f}, {0, 8.2f, 0.1f}},
  };
  for (const Case& c : cases) {
    glm::vec3 p = c.c->ClosestPoint(c.point);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.c->gameObject()->name;
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.c->gameObject()->name;
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.c->gameObject()->name;
  }
}

}  // namespace
