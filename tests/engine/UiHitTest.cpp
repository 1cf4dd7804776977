// The pointer-over-interface test and click delivery: what blocks the pointer, what sorts on
// top, and when a button's click arrives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestScene.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using engine::Canvas;
using engine::EventSystem;
using engine::InputBackend;

// Counts the clicks that reach it. Tests attach Hit either from code with AddListener or by name
// from asset JSON, and read hits afterwards.
class Receiver : public engine::MonoBehaviour {
 public:
  ENGINE_COMPONENT(Receiver, engine::MonoBehaviour)
  int hits = 0;
  void Hit() { ++hits; }
};
// The JSON in the wired-click test names this type and its method as strings, so both have to be
// registered. A method name without a registration, such as Explode in that test, ends up as an
// asset error.
ENGINE_REGISTER_TYPE(Receiver)
ENGINE_EVENT_METHOD(Receiver, Hit)

struct Killer : engine::MonoBehaviour {
  ENGINE_COMPONENT(Killer, engine::MonoBehaviour)
  void Kill() { engine::DestroyImmediate(gameObject()); }
};

// Runs on a 540x960 overlay screen with its origin at the bottom left and an empty canvas, hud, at
// sorting order 0. Tests put boxes at pixel positions, then either query the raycast directly with
// Over or send pointer input and step frames.
class UiHitTest : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Input and event state is static and would carry over from one test to the next, so it is
    // cleared on both sides of each test.
    engine::Input::Reset();
    EventSystem::Reset();
    engine::Screen::SetSize(540, 960);
    hud = MakeCanvas("Hud", 0);
  }
  void TearDown() override {
    EventSystem::Reset();
    engine::Input::Reset();
    SceneTest::TearDown();
  }
  Canvas* MakeCanvas(const char* name, int order) {
    auto* go = engine::GameObject::Create(name);
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = order;
    // Without an enabled raycaster the canvas's graphics are drawn but never hit.
    go->AddComponent<engine::GraphicRaycaster>();
    return c;
  }
  // An image centred at `centre` (pixels) with the given size, under `parent`.
  engine::Image* Box(const char* name, engine::Transform* parent, glm::vec2 centre, glm::vec2 size) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Both anchors sit on the parent's bottom-left corner, so the centre counts from there. That
    // equals screen pixels only under a parent whose corner is the screen's; under a smaller box
    // it is an offset inside that box.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    return go->AddComponent<engine::Image>();
  }
  // The button is 100x60, so one centred at (270, 480) covers x 220 to 320 and y 450 to 510. It
  // starts with one listener, r's Hit.
  engine::Button* ButtonAt(const char* name, engine::Transform* parent, glm::vec2 centre, Receiver* r) {
    engine::Image* img = Box(name, parent, centre, {100, 60});
    auto* b = img->gameObject()->AddComponent<engine::Button>();
    b->targetGraphic = img;
    b->onClick.AddListener(r, &Receiver::Hit);
    return b;
  }
  static bool Over(glm::vec2 p) { return !EventSystem::RaycastAll(p).empty(); }
  // Input takes effect as frames run, so the frames are stepped here and callers can read the hit
  // count straight away.
  void Click(glm::vec2 p) {
    InputBackend::Tap(p, 1);
    host.RunFrames(2);
  }
  // Remade by each SetUp. Some tests destroy its object midway and must not use this pointer after
  // that.
  Canvas* hud = nullptr;
};

TEST_F(UiHitTest, OnlyActiveBlockingElementsCount) {
  struct Case {
    const char* name;
    std::function<void(engine::Image*, Canvas*)> change;
    bool hit;
  };
  // Each change gets the image and its canvas. The image's parent is the object carrying the
  // CanvasGroup, which is why the group cases go through parent().
  const Case cases[] = {
      {"visible image", [](auto*, auto*) {}, true},
      {"disabled image", [](engine::Image* i, auto*) { i->SetEnabled(false); }, false},
      {"inactive object", [](engine::Image* i, auto*) { i->gameObject()->SetActive(false); }, false},
      {"inactive parent", [](engine::Image* i, auto*) { i->transform()->parent()->gameObject()->SetActive(false); }, false},
      {"not a raycast target", [](engine::Image* i, auto*) { i->raycastTarget = false; }, false},
      {"fully transparent colour still blocks", [](engine::Image* i, auto*) { i->color.a = 0; }, true},
      {"group at opacity 0 still blocks",
       [](engine::Image* i, auto*) { i->transform()->parent()->gameObject()->GetComponent<engine::CanvasGroup>()->alpha = 0; },
       true},
      {"group that lets the pointer through",
       [](engine::Image* i, auto*) {
         i->transform()->parent()->gameObject()->GetComponent<engine::CanvasGroup>()->blocksRaycasts = false;
       },
       false},
      {"switched-off group does not count",
       [](engine::Image* i, auto*) {
         // The group is told to let the pointer through and then disabled. If a disabled group
         // were still consulted, the image would not be hit.
         auto* g = i->transform()->parent()->gameObject()->GetComponent<engine::CanvasGroup>();
         g->blocksRaycasts = false;
         g->SetEnabled(false);
       },
       true},
      {"canvas without a raycaster", [](auto*, Canvas* c) { c->GetComponent<engine::GraphicRaycaster>()->SetEnabled(false); },
       false},
      {"switched-off canvas", [](auto*, Canvas* c) { c->SetEnabled(false); }, false},
      {"scaled to zero", [](engine::Image* i, auto*) { i->transform()->SetLocalScale(glm::vec3(0)); }, false},
      {"moved away", [](engine::Image* i, auto*) { i->transform()->SetPosition({400, 800, 0}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas* canvas = MakeCanvas("C", 0);
    auto* group = engine::GameObject::Create("Group", canvas->transform());
    auto* full = group->AddComponent<engine::RectTransform>();
    // Stretched over the whole canvas with no margin, so the group's corner is the screen's and
    // the image's centre stays at pixel (100, 100).
    full->anchorMin = {0, 0};
    full->anchorMax = {1, 1};
    full->sizeDelta = {0, 0};
    group->AddComponent<engine::CanvasGroup>();
    engine::Image* img = Box("Img", group->transform(), {100, 100}, {80, 80});
    c.change(img, canvas);
    // No frame runs between the change and this query, so the raycast itself has to see the new
    // state. The image covers 60 to 140 on both axes, which leaves (200, 100) outside it.
    EXPECT_EQ(Over({100, 100}), c.hit);
    EXPECT_FALSE(Over({200, 100})) << "outside the element";
    // Destroyed at once, because a leftover image at the same spot would answer for the next case
    // and hide a miss.
    engine::DestroyImmediate(canvas->gameObject());
  }
}

TEST_F(UiHitTest, PointerOverInterfaceReadsThePrimaryPointer) {
  // Covers the full width from y 0 to 200, and the caption covers y 875 to 925. The middle point,
  // y 500, lies in neither.
  Box("Panel", hud->transform(), {270, 100}, {540, 200});
  auto* text = Box("Caption", hud->transform(), {270, 900}, {300, 50})->gameObject()->AddComponent<engine::Text>();
  text->gameObject()->GetComponent<engine::Image>()->SetEnabled(false);  // only the text is left there
  const struct {
    glm::vec2 at;
    bool over;
  } points[] = {{{10, 10}, true}, {{270, 500}, false}, {{270, 900}, true}};
  for (const auto& p : points) {
    InputBackend::Press(0, p.at);
    InputBackend::Release(0, p.at, 1);
    host.Step();
    EXPECT_EQ(EventSystem::IsPointerOverGameObject(), p.over) << p.at.x << "," << p.at.y;
    // A second step keeps this point's pointer events apart from the next one's.
    host.Step();
  }
}

TEST_F(UiHitTest, TopmostFirstByCanvasOrderThenHierarchy) {
  Canvas* popup = MakeCanvas("Popup", 5);
  engine::Image* back = Box("Back", hud->transform(), {100, 100}, {100, 100});
  engine::Image* front = Box("Front", hud->transform(), {100, 100}, {100, 100});
  // Back's corner is at (50, 50), so an offset of (50, 50) inside it lands on (100, 100) again. A
  // child draws over its parent, but Front is a later sibling of Back and so covers both.
  engine::Image* child = Box("Child", back->transform(), {50, 50}, {100, 100});  // same spot, inside Back
  engine::Image* over = Box("Over", popup->transform(), {100, 100}, {100, 100});
  // Created first but sorted higher: order, not creation, decides.
  const auto hits = EventSystem::RaycastAll({100, 100});
  // Fatal on a mismatch, since the lines below index into the result.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].graphic, over);
  EXPECT_EQ(hits[1].graphic, front);
  EXPECT_EQ(hits[2].graphic, child);
  EXPECT_EQ(hits[3].graphic, back);

  // The draw list is the same order reversed.
  const auto draw = engine::DrawList();
  ASSERT_EQ(draw.size(), 4u);
  EXPECT_EQ(draw.front().graphic, back);
  EXPECT_EQ(draw.back().graphic, over);
}

TEST_F(UiHitTest, ClickReachesTheTopmostButtonOnRelease) {
  auto* r = engine::GameObject::Create("R")->AddComponent<Receiver>();
  engine::Button* b = ButtonAt("Continue", hud->transform(), {270, 480}, r);

  InputBackend::Press(0, {270, 480});
  host.Step();
  EXPECT_EQ(r->hits, 0) << "a press alone is no click";
  EXPECT_TRUE(b->IsPressed());
  // Ten pixels off the press point on each axis but still inside the button, so a small slip of
  // the finger counts as a click.
  InputBackend::Release(0, {280, 490});
  host.Step();
  EXPECT_EQ(r->hits, 1);
  EXPECT_FALSE(b->IsPressed());

  InputBackend::Press(0, {270, 480});
  InputBackend::Release(0, {270, 480});
  host.Step();
  EXPECT_EQ(r->hits, 2) << "press and release in one frame";

  // The drag starts on the button and ends 350 pixels below its lower edge, so the press lands and
  // the release does not.
  InputBackend::Drag({270, 480}, {270, 100}, 2);
  host.RunFrames(4);
  EXPECT_EQ(r->hits, 2) << "released away from the button";

  Click({10, 10});
  EXPECT_EQ(r->hits, 2) << "nothing there";

  b->onClick.RemoveListener(r, &Receiver::Hit);
  Click({270, 480});
  EXPECT_EQ(r->hits, 2);
}

TEST_F(UiHitTest, ButtonsThatIgnoreClicksStillBlock) {
  auto* r = engine::GameObject::Create("R")->AddComponent<Receiver>();
  engine::Button* b = ButtonAt("Upgrade", hud->transform(), {270, 480}, r);
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  };
  // Sits on the canvas object itself, so its settings reach the button from an ancestor.
  auto* group = hud->gameObject()->AddComponent<engine::CanvasGroup>();
  const Case cases[] = {
      {"not interactable", [&] { b->interactable = false; }, [&] { b->interactable = true; }},
      {"group not interactable", [&] { group->interactable = false; }, [&] { group->interactable = true; }},
      {"button component off", [&] { b->SetEnabled(false); }, [&] { b->SetEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    Click({270, 480});
    EXPECT_EQ(r->hits, 0);
    EXPECT_TRUE(Over({270, 480}));
    // Undone before the next case, otherwise a later case could pass because of an earlier one's
    // setting.
    c.reset();
  }
  // Interactable again by the release: the click counts (it is judged when the pointer lifts).
  b->interactable = false;
  InputBackend::Press(0, {270, 480});
  host.Step();
  b->interactable = true;
  InputBackend::Release(0, {270, 480});
  host.Step();
  EXPECT_EQ(r->hits, 1);
}

TEST_F(UiHitTest, ACoveredButtonGetsNoClick) {
  auto* r = engine::GameObject::Create("R")->AddComponent<Receiver>();
  ButtonAt("Under", hud->transform(), {270, 480}, r);
  // Made after the button under the same parent, so it lies on top and spans it entirely. It has
  // no button of its own, and the click is swallowed instead of passing down.
  engine::Image* cover = Box("Cover", hud->transform(), {270, 480}, {540, 200});
  Click({270, 480});
  EXPECT_EQ(r->hits, 0);
  // A child of the button is part of it: clicking its label clicks the button.
  cover->raycastTarget = false;
  engine::Button* b = hud->transform()->Find("Under")->gameObject()->GetComponent<engine::Button>();
  // Offset (50, 30) is the middle of the 100x60 button. The label becomes the topmost graphic
  // there, so the click has to find the button on its parent.
  Box("Label", b->transform(), {50, 30}, {80, 40})->gameObject();
  Click({270, 480});
  EXPECT_EQ(r->hits, 1);
}

TEST_F(UiHitTest, WorldSpaceCanvasesAreHitThroughTheirCamera) {
  auto* camGo = engine::GameObject::Create("Main Camera");
  // The canvas is given no camera in this test, so the one with this tag has to serve.
  camGo->tag = "MainCamera";
  camGo->AddComponent<engine::Camera>()->fieldOfView = 90.0f;
  Canvas* world = MakeCanvas("GateCanvas", 0);
  // Set before the position and size, because layout fits an overlay root canvas to the screen and
  // would overwrite both.
  world->renderMode = engine::RenderMode::WorldSpace;
  world->transform()->SetPosition({0, 0, 10});
  auto* rt = world->GetComponent<engine::RectTransform>();
  // At distance 10 a 90 degree view reaches 10 units to each side along the axis it measures,
  // while this canvas reaches 1 unit up and down.
  rt->sizeDelta = {4, 2};
  auto* label = engine::GameObject::Create("Amount", world->transform());
  label->AddComponent<engine::RectTransform>()->anchorMin = {0, 0};
  label->GetComponent<engine::RectTransform>()->anchorMax = {1, 1};
  label->GetComponent<engine::RectTransform>()->sizeDelta = {0, 0};
  label->AddComponent<engine::Text>()->text = "+5";

  EXPECT_TRUE(Over({270, 480}));   // straight ahead
  EXPECT_FALSE(Over({270, 900}));  // far above the 2-unit-high canvas
  // Overlay canvases are on top of world-space ones.
  Box("Hud panel", hud->transform(), {270, 480}, {100, 100});
  // Both canvases have sorting order 0, so the render mode decides here, not the order.
  EXPECT_EQ(EventSystem::RaycastAll({270, 480}).front().canvas, hud);
  // Behind the camera nothing is hit.
  world->transform()->SetPosition({0, 0, -10});
  // Its panel covers the same point and would still be hit.
  engine::DestroyImmediate(hud->gameObject());
  EXPECT_FALSE(Over({270, 480}));
}

TEST_F(UiHitTest, WiredClicksLoadFromAssetsAndFollowCopies) {
  engine::LogCapture log;
  engine::Json node = engine::Json::parse(R"({"name": "Panel", "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
      "children": [
        {"id": 1, "name": "Manager", "components": [{"type": "Receiver"}]},
        {"name": "Next", "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [100, 100]}},
          {"type": "Image", "fields": {"fillAmount": 0.25, "type": "Filled"}},
          {"type": "Button", "fields": {"onClick": [{"target": 1, "method": "Hit"}]}}]}]})");
  // The number 1 in the button's target refers to the id given to Manager in the same JSON.
  engine::GameObject* tpl = engine::Assets::BuildTemplateJson(node, "panel.json");
  ASSERT_TRUE(tpl);
  EXPECT_TRUE(engine::Assets::Errors().empty());
  engine::DestroyImmediate(hud->gameObject());

  engine::GameObject* a = engine::Instantiate(tpl);
  Click({100, 100});
  auto* ra = a->transform()->Find("Manager")->gameObject()->GetComponent<Receiver>();
  EXPECT_EQ(ra->hits, 1) << "the copy's button calls the copy's manager";
  auto* img = a->transform()->Find("Next")->gameObject()->GetComponent<engine::Image>();
  EXPECT_FLOAT_EQ(img->fillAmount, 0.25f);
  // The asset gives no size, so the default of 100x100 around a central pivot applies. A quarter
  // fill keeps the left 0.25 * 100 = 25 units at full height.
  EXPECT_EQ(img->FilledLocalRect(), engine::Rect(-50, -50, 25, 100));
  EXPECT_TRUE(log.Entries().empty());

  engine::Json bad = engine::Json::parse(R"({"name": "Bad", "children": [
      {"id": 1, "name": "Manager", "components": [{"type": "Receiver"}]},
      {"name": "B", "components": [{"type": "Button", "fields": {"onClick": [{"target": 1, "method": "Explode"}]}}]}]})");
  // Starts from an empty list so that the count below covers this asset alone.
  engine::Assets::ClearErrors();
  engine::Assets::BuildTemplateJson(bad, "bad.json");
  ASSERT_EQ(engine::Assets::Errors().size(), 1u);
  EXPECT_NE(engine::Assets::Errors()[0].find("bad.json"), std::string::npos);
  EXPECT_NE(engine::Assets::Errors()[0].find("\"Explode\" is not an event method"), std::string::npos);
}

TEST_F(UiHitTest, AClickThatDestroysItsButtonAtOnceStopsThere) {
  auto* r = engine::GameObject::Create("R")->AddComponent<Receiver>();
  engine::Button* b = ButtonAt("Close", hud->transform(), {270, 480}, r);
  // ButtonAt already added r. It is taken off and added again after Kill, so the destroying
  // listener runs first.
  b->onClick.RemoveListener(r, &Receiver::Hit);
  // Lives on the button's own object, so Kill removes the button and this component while the
  // click is still being raised. The receiver is on a separate object and outlives them.
  auto* k = b->gameObject()->AddComponent<Killer>();
  b->onClick.AddListener(k, &Killer::Kill);
  b->onClick.AddListener(r, &Receiver::Hit);
  Click({270, 480});
  EXPECT_EQ(hud->transform()->childCount(), 0);
  EXPECT_EQ(r->hits, 1) << "the listener added after the destroying one still ran: one raise, one snapshot";
}

}  // namespace
