// Scene helpers: pose copies and blends, pruning children by range, and the child walks and
// searches with their order and active-state rules.
#include "ExtSceneObject.h"
#include "ExtTransform.h"
#include "StellkitTest.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace {

using engine::GameObject;
using engine::Transform;
using Stellkit::ExtSceneObject;
using Stellkit::ExtTransform;

// Serves as the component to search for, and counts Awake calls to show whether a copy has woken.
class Marker : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Marker, engine::MonoBehaviour)
  int awakes = 0;
  void Awake() override { ++awakes; }
};
ENGINE_REGISTER_TYPE(Marker)

class ExtTransformTest : public stellkittest::StellkitTest {
 protected:
  // active sets only the child's own state: b1 below is created active under the inactive b, and
  // so is still inactive in the scene.
  static GameObject* Child(GameObject* parent, const char* name, bool active = true, bool marked = false) {
    GameObject* go = GameObject::Create(name, parent->transform());
    if (marked) go->AddComponent<Marker>();
    go->SetActive(active);
    return go;
  }
  static std::vector<std::string> Names(const std::vector<Transform*>& list) {
    std::vector<std::string> out;
    for (Transform* t : list) out.push_back(t->gameObject()->name);
    return out;
  }
  // Rotations pass through quaternions and back to angles, so rounding rules out exact comparison.
  static void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
  }
};

TEST_F(ExtTransformTest, PoseResetCopyAndBlends) {
  GameObject* parent = GameObject::Create("Parent");
  // Gives A a world scale of 2 while its local scale stays 1, so a blend that used the local scale
  // would show up below.
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* a = Child(parent, "A");
  a->transform()->SetPosition({2, 0, 0});
  GameObject* b = GameObject::Create("B");
  b->transform()->SetPosition({0, 0, 2});
  b->transform()->SetEulerAngles({0, 90, 0});
  b->transform()->SetLocalScale({3, 3, 3});
  GameObject* mover = GameObject::Create("Mover");

  ExtTransform::SetTransform(mover->transform(), b->transform());
  ExpectNear(mover->transform()->position(), {0, 0, 2});
  ExpectNear(mover->transform()->eulerAngles(), {0, 90, 0});
  EXPECT_EQ(mover->transform()->localScale(), glm::vec3(3));

  // Halfway between A at (2, 0, 0) and B at (0, 0, 2) is (1, 0, 1); the angle goes from 0 to 90
  // and so reads 45.
  ExtTransform::Lerp(mover->transform(), a->transform(), b->transform(), 0.5f, true);
  ExpectNear(mover->transform()->position(), {1, 0, 1});
  ExpectNear(mover->transform()->eulerAngles(), {0, 45, 0});
  EXPECT_EQ(mover->transform()->localScale(), glm::vec3(2.5f));  // between world scales 2 and 3
  // With a factor of 2, x is 2 + 2 * (0 - 2) = -2 and z is 0 + 2 * 2 = 4, beyond B, while the
  // scale stops at B's 3.
  ExtTransform::Lerp(mover->transform(), a->transform(), b->transform(), 2.0f, true);
  ExpectNear(mover->transform()->position(), {-2, 0, 4});        // position unclamped
  EXPECT_EQ(mover->transform()->localScale(), glm::vec3(3.0f));  // scale clamped

  // A quarter circle about the origin: the spherical blend stays on it.
  ExtTransform::SlerpTo(a->transform(), b->transform(), 0.5f);
  // The radius stays 2, so at 45 degrees x and z are both 2 * cos 45 = 1.414. A straight blend
  // would give (1, 0, 1), inside the circle. SlerpTo moves its first argument, so A itself has
  // changed from here on.
  ExpectNear(a->transform()->position(), {std::sqrt(2.0f), 0, std::sqrt(2.0f)});
  ExpectNear(a->transform()->eulerAngles(), {0, 45, 0});

  ExtTransform::ResetTransform(a->transform(), false);
  EXPECT_EQ(a->transform()->localPosition(), glm::vec3(0));
  EXPECT_EQ(a->transform()->localRotation(), glm::quat(1, 0, 0, 0));
  // A scale other than 1 is set first so that the default call is seen to reset it.
  a->transform()->SetLocalScale({5, 5, 5});
  ExtTransform::ResetTransform(a->transform());
  EXPECT_EQ(a->transform()->localScale(), glm::vec3(1));
}

TEST_F(ExtTransformTest, DestroyAndRemapChildrenByRange) {
  GameObject* root = GameObject::Create("Root");
  std::vector<engine::Ref<GameObject>> kids;
  for (int i = 0; i < 5; ++i) kids.emplace_back(Child(root, ("c" + std::to_string(i)).c_str(), i != 2));
  // The two numbers are how many children to keep at the start and at the end: of c0 to c4, c0 and
  // c4 survive.
  ExtTransform::DestroyChildren(root->transform(), 1, 1);
  // DestroyChildren is deferred, so the children are gone only after a frame; the immediate
  // variant below needs none.
  host.Step();
  std::vector<bool> alive;
  for (auto& k : kids) alive.push_back(static_cast<bool>(k));
  EXPECT_EQ(alive, (std::vector<bool>{true, false, false, false, true}));  // the inactive one too

  ExtTransform::DestroyChildrenImmediate(root->transform());
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_EQ(ExtTransform::GetChildLast(root->transform()), nullptr);

  GameObject* target = GameObject::Create("Target");
  // The y of 1 marks copied positions: root's children start at y 0, so a child left alone is easy
  // to tell from one that was remapped.
  for (int i = 0; i < 3; ++i) Child(target, "t")->transform()->SetLocalPosition({float(i), 1, 0});
  for (int i = 0; i < 4; ++i) Child(root, "r");
  // Starts at index 1 and pairs children by index: child 0 is skipped, 1 and 2 take over the local
  // positions of their counterparts, and child 3 has none and stays where it is.
  ExtTransform::RemapChildren(root->transform(), target->transform(), 1);
  EXPECT_EQ(root->transform()->GetChild(0)->localPosition(), glm::vec3(0));
  EXPECT_EQ(root->transform()->GetChild(1)->localPosition(), glm::vec3(1, 1, 0));
  EXPECT_EQ(root->transform()->GetChild(2)->localPosition(), glm::vec3(2, 1, 0));
  EXPECT_EQ(root->transform()->GetChild(3)->localPosition(), glm::vec3(0));  // the target has no fourth
  EXPECT_EQ(ExtTransform::GetChildLast(root->transform()), root->transform()->GetChild(3));
}

TEST_F(ExtTransformTest, WalksAndSearches) {
  // root: a(active, marked) [a1(inactive, marked) [a11], a2], b(inactive, marked) [b1(marked)], c [x]
  GameObject* root = GameObject::Create("Root");
  GameObject* a = Child(root, "a", true, true);
  Child(a, "a1", false, true);
  Child(a->transform()->GetChild(0)->gameObject(), "a11");
  // Shares its name with the child of c, so a search from root has two candidates and its order
  // decides.
  Child(a, "x");
  GameObject* b = Child(root, "b", false, true);
  Child(b, "b1", true, true);
  GameObject* c = Child(root, "c");
  GameObject* cx = Child(c, "x");

  // By default only direct children are listed, inactive ones included.
  EXPECT_EQ(Names(ExtTransform::GetChildren(root->transform())), (std::vector<std::string>{"a", "b", "c"}));
  // Leaving out inactive objects applies to the direct children only: b goes with its whole
  // branch, yet a1, inactive but deeper, is listed along with its child.
  EXPECT_EQ(Names(ExtTransform::GetChildren(root->transform(), true, false)),
            (std::vector<std::string>{"a", "a1", "a11", "x", "c", "x"}));
  // The deep walk lists each parent before its own children and finishes one branch before the
  // next.
  EXPECT_EQ(Names(ExtTransform::GetChildren(root->transform(), true)),
            (std::vector<std::string>{"a", "a1", "a11", "x", "b", "b1", "c", "x"}));

  auto names = [](const std::vector<Marker*>& list) {
    std::vector<std::string> out;
    for (Marker* m : list) out.push_back(m->gameObject()->name);
    return out;
  };
  EXPECT_EQ(names(ExtTransform::FindWithComponent<Marker>(root->transform())), (std::vector<std::string>{"a", "b"}));
  // The order differs from GetChildren: matches among the direct children come first, then those
  // further down, so b precedes a1.
  EXPECT_EQ(names(ExtTransform::FindWithComponent<Marker>(root->transform(), true)),
            (std::vector<std::string>{"a", "b", "a1", "b1"}));

  // Direct children first, then each branch in order: the "x" under "a" wins over "c/x".
  EXPECT_EQ(ExtTransform::FindChildDeep(root->transform(), "a11")->gameObject()->name, "a11");
  // None of a, b and c is called "x", so the search enters a first and finds its second child
  // before it gets to c.
  EXPECT_EQ(ExtTransform::FindChildDeep(root->transform(), "x"), a->transform()->GetChild(1));
  EXPECT_EQ(ExtTransform::FindChildDeep(c->transform(), "x"), cx->transform());
  engine::LogCapture log;
  EXPECT_EQ(ExtSceneObject::FindChildDeep(root, "nobody"), nullptr);
  // One message for the whole search, not one for each branch that came up empty.
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Entries()[0].message, "Root:FindChildDeep:null:nobody");
  EXPECT_EQ(log.Entries()[0].type, engine::LogType::Error);
}

TEST_F(ExtTransformTest, SceneObjectToggleAndCopiesInAGivenState) {
  GameObject* original = GameObject::Create("Original");
  original->AddComponent<Marker>();
  ExtSceneObject::ToggleActive(original);
  EXPECT_FALSE(original->activeSelf());
  ExtSceneObject::ToggleActive(original);
  EXPECT_TRUE(original->activeSelf());

  // The copy must never have been active, not even briefly: switching it off after an ordinary
  // copy would be too late, as Awake would have run. The original must end up in the state it had.
  GameObject* sleeping = ExtSceneObject::InstantiateState(original, false);
  EXPECT_TRUE(original->activeSelf());
  EXPECT_FALSE(sleeping->activeSelf());
  EXPECT_FALSE(sleeping->GetComponent<Marker>()->awoken());

  // The opposite case: an inactive original gives an active copy and stays inactive itself.
  original->SetActive(false);
  GameObject* awake = ExtSceneObject::InstantiateState(original, true);
  EXPECT_FALSE(original->activeSelf());
  EXPECT_TRUE(awake->activeSelf());
  // Exactly one Awake: the copy woke, and did so only once.
  EXPECT_EQ(awake->GetComponent<Marker>()->awakes, 1);
}

}  // namespace
