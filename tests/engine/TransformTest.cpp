// Pose conventions: left-handed, Euler Z then X then Y, parents and world/local setters.
#include <glm/gtc/epsilon.hpp>

#include "TestScene.h"

namespace {

using enginetest::SceneTest;

::testing::AssertionResult Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  if (glm::all(glm::epsilonEqual(a, b, eps))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", "
                                       << b.z << ")";
}

TEST(Euler, RoundTripsAndStoresAnglesIn0To360) {
  struct Case {
    glm::vec3 in, out;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 90, 0}},   {{-10, 0, 0}, {350, 0, 0}}, {{30, 45, 60}, {30, 45, 60}},
      {{0, -90, 0}, {0, 270, 0}}, {{0, 0, 300}, {0, 0, 300}}, {{45, 300, 10}, {45, 300, 10}},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(engine::EulerFromQuat(engine::QuatFromEuler(c.in)), c.out, 1e-2f));
}

TEST(Euler, YawTurnsForwardTowardsRightAndOrderIsZThenXThenY) {
  EXPECT_TRUE(Near(engine::QuatFromEuler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0}));
  glm::quat q = engine::QuatFromEuler({90, 90, 0});
  // Pitch first (forward goes down), then yaw (down stays down).
  EXPECT_TRUE(Near(q * glm::vec3(0, 0, 1), {0, -1, 0}));
  EXPECT_TRUE(Near(q * glm::vec3(1, 0, 0), {0, 0, -1}));
}

TEST_F(SceneTest, WorldAndLocalPoseThroughParents) {
  auto* p = engine::GameObject::Create("p");
  p->transform()->SetLocalPosition({10, 0, 0});
  p->transform()->SetLocalEulerAngles({0, 90, 0});
  p->transform()->SetLocalScale({2, 2, 2});
  auto* c = engine::GameObject::Create("c", p->transform());
  c->transform()->SetLocalPosition({0, 0, 1});
  EXPECT_TRUE(Near(c->transform()->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(c->transform()->forward(), {1, 0, 0}));
  EXPECT_TRUE(Near(c->transform()->lossyScale(), {2, 2, 2}));
  c->transform()->SetPosition({10, 4, 0});
  EXPECT_TRUE(Near(c->transform()->localPosition(), {0, 2, 0}));

  // Keeping the world pose when re-parented, or keeping the local one.
  c->transform()->SetParent(nullptr, true);
  EXPECT_TRUE(Near(c->transform()->position(), {10, 4, 0}));
  EXPECT_TRUE(Near(c->transform()->localScale(), {2, 2, 2}));
  c->transform()->SetParent(p->transform(), false);
  EXPECT_TRUE(Near(c->transform()->localPosition(), {10, 4, 0}));
}

TEST_F(SceneTest, ReparentingUnderAnInactiveParentDisablesAndTagsCompareExactly) {
  auto* off = engine::GameObject::Create("off");
  off->SetActive(false);
  auto* c = engine::GameObject::Create("c");
  c->tag = "Gate";
  EXPECT_TRUE(c->CompareTag("Gate"));
  EXPECT_FALSE(c->CompareTag("gate"));
  c->transform()->SetParent(off->transform());
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_EQ(engine::GameObject::FindWithTag("Gate"), nullptr);
  c->transform()->SetParent(nullptr);
  EXPECT_EQ(engine::GameObject::FindWithTag("Gate"), c);
}

}  // namespace
