// The game's helpers: remap, pooled effects placed at a point, transforms to positions, and the
// pointer-over-interface test that keeps a menu press from starting the run.
#include <vector>

#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "flow/InputManager.h"
#include "player/PlayerMovement.h"
#include "targets/ExtensionMethods.h"

namespace {

using namespace Project::Zarnick;

// Sets up an empty canvas on a screen of 540 by 960, to which the tests add elements at known
// pixels. Input and the event system are shared by the whole process, so they are reset both
// before and after each test.
class Extensions : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::EventSystem::Reset();
    engine::Screen::SetSize(540, 960);
    auto* go = engine::GameObject::Create("Canvas");
    go->AddComponent<engine::Canvas>();
    go->AddComponent<engine::GraphicRaycaster>();
    canvas = go->transform();
  }
  void TearDown() override {
    // Tweens are stopped before the base class tears down, so none is left running into the next
    // test.
    engine::Tweens::KillAll();
    engine::EventSystem::Reset();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  // An element of `size` pixels whose lower-left corner is at `corner`.
  template <class G>
  G* Element(glm::vec2 corner, glm::vec2 size) {
    auto* go = engine::GameObject::Create("Element", canvas);
    auto* rt = go->AddComponent<engine::RectTransform>();
    // With both anchors and the pivot in the lower-left corner, the position below is that of the
    // element's own corner and the size is its full size.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = corner;
    rt->sizeDelta = size;
    return go->AddComponent<G>();
  }
  static bool OverAt(glm::vec2 p) {
    // The position is set directly and the question asked at once, with no press and no frame in
    // between.
    engine::Input::mousePosition = {p.x, p.y, 0};
    return ExtensionMethods::IsPointerOverUIObject();
  }
  engine::Transform* canvas = nullptr;
};

TEST_F(Extensions, RemapIsLinearAndUnclamped) {
  struct Case {
    float value, from1, to1, from2, to2, expected;
  };
  // The fourth case: 3 lies halfway from 2 to 4, which gives 10 + 0.5 * 10 = 15. The second and
  // third lie outside the source range and must run past 0 and 1; the last has a falling target
  // range, where a quarter of the way from 1 to 0 is 0.75.
  for (Case c : {Case{5, 0, 10, 0, 1, 0.5f}, Case{12, 0, 10, 0, 1, 1.2f}, Case{-5, 0, 10, 0, 1, -0.5f}, Case{3, 2, 4, 10, 20, 15},
                 Case{1, 0, 4, 1, 0, 0.75f}})
    EXPECT_FLOAT_EQ(ExtensionMethods::Remap(c.value, c.from1, c.to1, c.from2, c.to2), c.expected) << c.value;
}

TEST_F(Extensions, EffectsComeFromThePoolPlacedAndActive) {
  auto* fx = engine::GameObject::Create("Splash");
  fx->SetActive(false);

  ExtensionMethods::SpawnWaveParticle(fx, {2, 0, 10});
  ExtensionMethods::SpawnParticle(fx, {-1, 2, 3});
  std::vector<engine::GameObject*> copies;
  // Looking among the scene's roots also shows that the copies have no parent. The checks below
  // take the wave effect as the first copy, so they count on the roots coming in the order of
  // spawning.
  for (engine::GameObject* go : engine::SceneManager::Active().GetRootGameObjects())
    if (go->name == "Splash(Clone)") copies.push_back(go);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_TRUE(copies[0]->activeSelf());
  EXPECT_EQ(copies[0]->transform()->parent(), nullptr);
  // The wave effect is drawn 0.15 back along z, from 10 to 9.85; the plain one below stays exactly
  // where it was asked for.
  EXPECT_NEAR(copies[0]->transform()->position().z, 9.85f, 1e-5f);  // towards the runner
  EXPECT_EQ(copies[0]->transform()->position().x, 2.0f);
  EXPECT_EQ(copies[1]->transform()->position(), glm::vec3(-1, 2, 3));

  EXPECT_FALSE(fx->activeSelf());  // the template itself is never touched
  ExtensionMethods::SpawnParticle(nullptr, {0, 0, 0});  // no template: nothing happens
}

TEST_F(Extensions, TransformsBecomeWorldPositionsInOrder) {
  EXPECT_TRUE(ExtensionMethods::ToVector3Array({}).empty());
  auto* parent = engine::GameObject::Create("Row");
  parent->transform()->SetPosition({0, 0, 5});
  auto* a = engine::GameObject::Create("A", parent->transform())->transform();
  // Local (1, 0, 0) under a parent at z 5 must come out as (1, 0, 5). A parent at the origin would
  // not tell local from world positions.
  a->SetLocalPosition({1, 0, 0});
  auto* b = engine::GameObject::Create("B")->transform();
  b->SetPosition({0, 3, 0});
  EXPECT_EQ(ExtensionMethods::ToVector3Array({a, b}), (std::vector<glm::vec3>{{1, 0, 5}, {0, 3, 0}}));
}

TEST_F(Extensions, PointerOverAnyBlockingElementCounts) {
  // The three elements cover x 0 to 100, 200 to 300 and 400 to 500, with gaps between them, so
  // each point below can meet one element at most.
  Element<engine::Image>({0, 0}, {100, 100});
  auto* label = Element<engine::Text>({200, 0}, {100, 100});
  auto* passive = Element<engine::Image>({400, 0}, {100, 100});
  passive->raycastTarget = false;
  EXPECT_TRUE(OverAt({50, 50}));    // an image, not a button
  EXPECT_TRUE(OverAt({250, 50}));   // a text
  EXPECT_FALSE(OverAt({450, 50}));  // lets the pointer through
  EXPECT_FALSE(OverAt({50, 500}));  // empty screen
  // The same point as before, now over a hidden text, must no longer count.
  label->gameObject()->SetActive(false);
  EXPECT_FALSE(OverAt({250, 50}));
}

TEST_F(Extensions, APressOnTheInterfaceDoesNotStartTheRun) {
  engine::GameObject::Create("Input")->AddComponent<InputManager>();
  auto* go = engine::GameObject::Create("Player");
  // The object is inactive while the component is added, so the speed is set before the runner
  // first becomes active.
  go->SetActive(false);
  auto* runner = go->AddComponent<PlayerMovement>();
  runner->DefaultStartSpeed = 6.0f;
  go->SetActive(true);
  // The image covers y 860 to 960, so the tap at (50, 900) lands on it and the later one at (270,
  // 300) does not.
  Element<engine::Image>({0, 860}, {100, 100});  // a menu button in the upper-left corner
  host.Step();

  engine::InputBackend::Tap({50, 900}, 1);
  // Thirty frames give a wrongly started run time to show: the position must still be exactly
  // zero.
  host.RunFrames(30);
  EXPECT_TRUE(runner->firstTouch);
  EXPECT_EQ(runner->transform()->position(), glm::vec3(0));
  EXPECT_EQ(runner->firstPos, 50.0f);  // the drag origin still follows every press

  // The same runner now starts from a press on empty screen, which shows that the image held it
  // back before, not the set-up.
  engine::InputBackend::Tap({270, 300}, 1);
  host.RunFrames(3);
  EXPECT_FALSE(runner->firstTouch);
  EXPECT_EQ(runner->speed, 6.0f);
}

}  // namespace
