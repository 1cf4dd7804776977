// The shipped button template shows its value's model in one mesh slot: the look listed for
// the value, the same look for values that share a colour, nothing for a value without one,
// and the look follows merges. The template stays a handful of objects.
#include <string>

#include "GameTestScene.h"
#include "engine/render/Renderer.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonCustomize.h"

namespace {

using namespace Project::Zarnick;

class ButtonLook : public gametest::RealAssetsTest {
 protected:
  void SetUp() override {
    RealAssetsTest::SetUp();
    auto* tpl = engine::Assets::LoadTemplateComponent<ButtonBullet>("Button");
    ASSERT_TRUE(tpl) << (engine::Assets::Errors().empty() ? "" : engine::Assets::Errors().front());
    button = engine::Instantiate(tpl->gameObject());
    button->SetActive(true);
    customize = button->GetComponent<ButtonCustomize>();
    ASSERT_TRUE(customize && customize->ModelSlot);
  }
  // The material the slot draws with, or "" while it is hidden.
  std::string Shown() const {
    engine::MeshRenderer* slot = customize->ModelSlot;
    if (!slot->isActiveAndEnabled()) return "";
    return slot->sharedMaterial() ? slot->sharedMaterial()->name : "(none)";
  }
  engine::GameObject* button = nullptr;
  ButtonCustomize* customize = nullptr;
};

TEST_F(ButtonLook, TheSlotShowsTheModelOfTheValue) {
  struct Case {
    int value;
    const char* material;  // "" hidden
  };
  const Case cases[] = {{1, "Button1Mat"}, {7, "Button7Mat"}, {10, "Button10Mat"}, {11, "Button1Mat"}, {30, "Button10Mat"},
                        {31, ""},          {0, ""},           {2, "Button2Mat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    customize->ButtonValue = c.value;
    customize->SetButtonValueOnText();
    EXPECT_EQ(customize->ButtonValueText->text, std::to_string(c.value));
    EXPECT_EQ(Shown(), c.material);
  }
  customize->ButtonSetValue(3);  // a merge: 2 + 3
  EXPECT_EQ(Shown(), "Button5Mat");
  const engine::MeshFilter* filter = customize->ModelSlot->GetComponent<engine::MeshFilter>();
  ASSERT_TRUE(filter && filter->mesh());
  EXPECT_EQ(filter->mesh()->name, "Cylinder");
}

TEST_F(ButtonLook, TheTemplateIsAHandfulOfObjects) {
  int objects = 0, renderers = 0;
  auto walk = [&](auto& self, engine::Transform* t) -> void {
    ++objects;
    renderers += static_cast<int>(t->gameObject()->GetComponents<engine::MeshRenderer>().size());
    for (engine::Transform* c : t->children()) self(self, c);
  };
  walk(walk, button->transform());
  EXPECT_LE(objects, 8) << "one object per look would be walked by every activation and move";
  EXPECT_EQ(renderers, 2) << "the base and the model slot";
}

}  // namespace
