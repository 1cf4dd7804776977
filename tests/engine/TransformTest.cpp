// Pose conventions: left-handed, Euler Z then X then Y, parents and world/local setters.
#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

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

TEST_F(SceneTest, AWriteMovesTheVersionsOfItsSubtreeAndReadersPullTheWorldPose) {
  auto* root = engine::GameObject::Create("root");
  auto* mid = engine::GameObject::Create("mid", root->transform());
  auto* leaf = engine::GameObject::Create("leaf", mid->transform());
  auto* other = engine::GameObject::Create("other");
  leaf->transform()->SetLocalPosition({0, 0, 1});
  const uint64_t leafBefore = leaf->transform()->version(), otherBefore = other->transform()->version();
  EXPECT_EQ(leaf->transform()->version(), leafBefore);  // reading changes nothing

  root->transform()->SetPosition({10, 0, 0});
  EXPECT_GT(leaf->transform()->version(), leafBefore);
  EXPECT_EQ(other->transform()->version(), otherBefore);
  EXPECT_TRUE(Near(leaf->transform()->position(), {10, 0, 1}));
  // Twice in one frame, each write seen by the next read, the middle one included.
  mid->transform()->SetLocalEulerAngles({0, 90, 0});
  EXPECT_TRUE(Near(leaf->transform()->position(), {11, 0, 0}));
  EXPECT_TRUE(Near(leaf->transform()->forward(), {1, 0, 0}));
  root->transform()->SetLocalScale({2, 2, 2});
  EXPECT_TRUE(Near(leaf->transform()->position(), {12, 0, 0}));
  EXPECT_TRUE(Near(leaf->transform()->InverseTransformPoint({12, 0, 0}), {0, 0, 0}));
  // A reparent changes the chain, so the version moves even where the world pose stays.
  const uint64_t v = leaf->transform()->version();
  leaf->transform()->SetParent(other->transform(), true);
  EXPECT_GT(leaf->transform()->version(), v);
  EXPECT_TRUE(Near(leaf->transform()->position(), {12, 0, 0}));
}

TEST_F(SceneTest, MovedListReportsWatchedTransformsBelowAMoveAndNothingElse) {
  auto* rig = engine::GameObject::Create("rig");
  auto* plain = engine::GameObject::Create("plain", rig->transform());
  auto* watched = engine::GameObject::Create("watched", plain->transform());
  auto* alone = engine::GameObject::Create("alone");
  watched->transform()->AddWatcher();
  auto take = [] {
    std::vector<std::string> names;
    engine::Transform::TakeMoved([&](uint32_t slot) { names.push_back(engine::Transform::AtSlot(slot)->gameObject()->name); });
    return names;
  };
  take();
  alone->transform()->SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(take().empty());  // nobody watches it
  rig->transform()->SetLocalPosition({1, 0, 0});
  rig->transform()->SetLocalPosition({2, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"watched"}));  // once, however often it moved
  EXPECT_TRUE(take().empty());

  // Moved out from under the rig, the rig's moves no longer reach it; its new parent's do.
  watched->transform()->SetParent(alone->transform());
  take();
  rig->transform()->SetLocalPosition({3, 0, 0});
  EXPECT_TRUE(take().empty());
  alone->transform()->SetLocalPosition({4, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"watched"}));

  // Watched itself and below it: both reported; once it stops watching, only the one below.
  alone->transform()->AddWatcher();
  take();
  alone->transform()->SetLocalPosition({5, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"alone", "watched"}));
  alone->transform()->RemoveWatcher();
  alone->transform()->SetLocalPosition({6, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"watched"}));

  // Freed after it moved: not reported, no read of freed memory; a transform made in its place
  // (its pose slot reused) starts off the list.
  watched->transform()->SetLocalPosition({5, 0, 0});
  engine::DestroyImmediate(watched);
  auto* after = engine::GameObject::Create("after");
  after->transform()->AddWatcher();
  EXPECT_TRUE(take().empty());
  after->transform()->SetLocalPosition({1, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"after"}));
}

}  // namespace

namespace {

// Chains are checked once and then trusted until a transform that may have children moves or
// a parent changes; each case breaks that trust in another way and reads the grandchild.
TEST_F(SceneTest, ACheckedChainFollowsEveryLaterChangeAboveIt) {
  struct Case {
    const char* what;
    void (*change)(engine::Transform* top, engine::Transform* mid, engine::Transform* leaf, engine::Transform* spare);
    glm::vec3 leafWorld;
  };
  const Case cases[] = {
      {"a write to the top after writes to leaves elsewhere",
       [](engine::Transform* top, engine::Transform*, engine::Transform*, engine::Transform* spare) {
         spare->SetLocalPosition({5, 5, 5});
         top->SetLocalPosition({0, 10, 0});
       },
       {1, 10, 0}},
      {"a leaf that gained a child and then moved",
       [](engine::Transform*, engine::Transform*, engine::Transform* leaf, engine::Transform* spare) {
         spare->SetParent(leaf, false);
         (void)spare->position();  // its chain checked before its new parent moves
         leaf->SetLocalPosition({2, 0, 0});
       },
       {2, 0, 0}},
      {"a parent that lost its last child, then took it back and moved",
       [](engine::Transform*, engine::Transform* mid, engine::Transform* leaf, engine::Transform*) {
         leaf->SetParent(nullptr, true);
         leaf->SetParent(mid, true);
         (void)leaf->position();
         mid->SetLocalPosition({0, 0, 3});
       },
       {1, 0, 3}},
      {"the middle of the chain moved under another parent",
       [](engine::Transform*, engine::Transform* mid, engine::Transform*, engine::Transform* spare) {
         spare->SetLocalPosition({0, -4, 0});
         mid->SetParent(spare, false);
       },
       {1, -4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* top = engine::GameObject::Create("top")->transform();
    auto* mid = engine::GameObject::Create("mid", top)->transform();
    auto* leaf = engine::GameObject::Create("leaf", mid)->transform();
    auto* spare = engine::GameObject::Create("spare")->transform();
    leaf->SetLocalPosition({1, 0, 0});
    ASSERT_TRUE(Near(leaf->position(), {1, 0, 0}));  // the chain is checked here
    const uint64_t before = leaf->version();
    c.change(top, mid, leaf, spare);
    EXPECT_GT(leaf->version(), before);
    if (spare->parent() == leaf) EXPECT_TRUE(Near(spare->position(), leaf->position()));
    else EXPECT_TRUE(Near(leaf->position(), c.leafWorld));
  }
}

// A world write under a parent goes through the parent's inverse, built from its pose: it must
// undo the world matrix for rotated, unevenly scaled and nested parents alike.
TEST_F(SceneTest, WorldWritesUnderAnyParentLandWhereTheyAreAsked) {
  struct Case {
    glm::vec3 position, euler, scale;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {{3, -2, 7}, {0, 90, 0}, {1, 1, 1}},
      {{1, 2, 3}, {30, 45, 60}, {2, 0.5f, 3}},
      {{-5, 0, 2}, {0, 0, 170}, {0.25f, 4, 1}},
  };
  auto* grand = engine::GameObject::Create("grand")->transform();
  grand->SetLocalPosition({1, 1, 1});
  grand->SetLocalEulerAngles({10, 20, 30});
  grand->SetLocalScale({1.5f, 1, 0.5f});
  auto* parent = engine::GameObject::Create("parent", grand)->transform();
  auto* child = engine::GameObject::Create("child", parent)->transform();
  for (const Case& c : cases) {
    parent->SetLocalPosition(c.position);
    parent->SetLocalEulerAngles(c.euler);
    parent->SetLocalScale(c.scale);
    for (const glm::vec3 target : {glm::vec3(0, 0, 0), glm::vec3(4, -3, 2), glm::vec3(-10, 6, 0.5f)}) {
      child->SetPosition(target);
      EXPECT_TRUE(Near(child->position(), target, 1e-3f));
      EXPECT_TRUE(Near(parent->TransformPoint(parent->InverseTransformPoint(target)), target, 1e-3f));
    }
  }
}

}  // namespace
