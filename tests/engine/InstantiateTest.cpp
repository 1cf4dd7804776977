// Copies of templates: references inside the copied hierarchy point into the copy, references
// outside are kept, inactive templates give inactive, un-woken copies.
#include "TestScene.h"

namespace {

class Holder : public engine::MonoBehaviour {
 public:
  // Only the fields named here are carried into a copy. awakes is left out as well as runtimeOnly,
  // so a copy's count covers its own Awake calls and not those of its template.
  ENGINE_COMPONENT(Holder, engine::MonoBehaviour, inner, outer, self, items, amount, label)
  engine::Ref<engine::Transform> inner;
  engine::Ref<engine::GameObject> outer;
  engine::Ref<Holder> self;
  std::vector<engine::Ref<engine::Transform>> items;
  float amount = 0;
  std::string label;
  int awakes = 0;
  int runtimeOnly = 0;  // not declared: a copy starts from the default
  void Awake() override { ++awakes; }
};
ENGINE_REGISTER_TYPE(Holder)

using enginetest::SceneTest;

TEST_F(SceneTest, CopyRemapsInternalReferencesAndKeepsExternalOnes) {
  auto* outside = engine::GameObject::Create("outside");
  auto* root = engine::GameObject::Create("root");
  auto* child = engine::GameObject::Create("child", root->transform());
  auto* h = root->AddComponent<Holder>();
  h->inner = child->transform();
  h->outer = outside;
  h->self = h;
  // One entry inside the copied hierarchy and one outside, so remapping has to be decided for each
  // element and not for the list as a whole.
  h->items = {child->transform(), outside->transform()};
  h->amount = 2.5f;
  h->label = "x";
  h->runtimeOnly = 7;

  auto* copy = engine::Instantiate(root);
  auto* hc = copy->GetComponent<Holder>();
  ASSERT_NE(hc, nullptr);
  EXPECT_EQ(copy->name, "root(Clone)");
  // Compared with the copy's own child; a reference still pointing at the original child would
  // fail here.
  EXPECT_EQ(hc->inner.get(), copy->transform()->GetChild(0));
  EXPECT_EQ(hc->outer.get(), outside);
  EXPECT_EQ(hc->self.get(), hc);
  ASSERT_EQ(hc->items.size(), 2u);
  EXPECT_EQ(hc->items[0].get(), copy->transform()->GetChild(0));
  EXPECT_EQ(hc->items[1].get(), outside->transform());
  EXPECT_EQ(hc->amount, 2.5f);
  EXPECT_EQ(hc->label, "x");
  EXPECT_EQ(hc->runtimeOnly, 0);
  EXPECT_EQ(hc->awakes, 1);
}

TEST_F(SceneTest, CopyOfAnInactiveTemplateIsInactiveAndUnwoken) {
  auto* tmpl = engine::GameObject::Create("tmpl");
  tmpl->AddComponent<Holder>();
  // Holder is added while the template is still active, so this also checks that the copy takes
  // its woken state from its own activity, not from the template's past.
  tmpl->SetActive(false);
  auto* copy = engine::Instantiate(tmpl);
  auto* hc = copy->GetComponent<Holder>();
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_FALSE(hc->awoken());
  EXPECT_EQ(hc->awakes, 0);
  // The Awake held back by Instantiate runs on this first activation.
  copy->SetActive(true);
  EXPECT_EQ(hc->awakes, 1);
}

TEST_F(SceneTest, CopyUnderAParentKeepsLocalPoseUnlessAskedForWorld) {
  auto* parent = engine::GameObject::Create("parent");
  // The offset makes the two modes differ. With false the copy keeps local (1, 2, 3) and so stands
  // at world (11, 2, 3); with true it stands at world (1, 2, 3), which makes its local position
  // (-9, 2, 3).
  parent->transform()->SetLocalPosition({10, 0, 0});
  auto* tmpl = engine::GameObject::Create("tmpl");
  tmpl->transform()->SetLocalPosition({1, 2, 3});
  auto* local = engine::Instantiate(tmpl, parent->transform(), false);
  EXPECT_EQ(local->transform()->localPosition(), glm::vec3(1, 2, 3));
  auto* world = engine::Instantiate(tmpl, parent->transform(), true);
  EXPECT_EQ(world->transform()->position(), glm::vec3(1, 2, 3));
}

}  // namespace
