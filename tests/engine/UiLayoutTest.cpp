// Rect transforms inside overlay canvases: anchors across screen sizes, scale factors, and the
// hand-over between the layout and code (or tweens) that move elements through the Transform.
#include <gtest/gtest.h>

#include <functional>

#include "TestScene.h"
#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace {

using engine::Canvas;
using engine::Rect;
using engine::RectTransform;

class UiLayoutTest : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Screen::SetSize(540, 960);
    canvas = engine::GameObject::Create("Canvas")->AddComponent<Canvas>();
  }
  void TearDown() override {
    SceneTest::TearDown();
    engine::Screen::SetSize(540, 960);
  }
  RectTransform* Element(const char* name, engine::Transform* parent, glm::vec2 amin, glm::vec2 amax, glm::vec2 pos,
                         glm::vec2 size, glm::vec2 pivot = {0.5f, 0.5f}) {
    auto* go = engine::GameObject::Create(name, parent ? parent : canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = amin;
    rt->anchorMax = amax;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    rt->pivot = pivot;
    return rt;
  }
  Canvas* canvas = nullptr;
};

TEST_F(UiLayoutTest, AnchorsPlaceElementsInScreenPixelsAcrossResizes) {
  struct Case {
    const char* name;
    glm::vec2 amin, amax, pos, size, pivot;
    Rect at540x960, at1080x1200;
  };
  const Case cases[] = {
      {"top-right corner", {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1}, {430, 900, 100, 50}, {970, 1140, 100, 50}},
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 20}, {200, 80}, {0.5f, 0.5f}, {170, 460, 200, 80}, {440, 580, 200, 80}},
      {"stretched with margins", {0, 0}, {1, 1}, {0, 0}, {-40, -40}, {0.5f, 0.5f}, {20, 20, 500, 920}, {20, 20, 1040, 1160}},
      {"bottom bar", {0, 0}, {1, 0}, {0, 0}, {0, 120}, {0.5f, 0}, {0, 0, 540, 120}, {0, 0, 1080, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Screen::SetSize(540, 960);
    RectTransform* rt = Element(c.name, nullptr, c.amin, c.amax, c.pos, c.size, c.pivot);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(rt->WorldRect(), c.at540x960);
    engine::Screen::SetSize(1080, 1200);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(rt->WorldRect(), c.at1080x1200);
    EXPECT_EQ(rt->anchoredPosition, c.pos) << "the layout never rewrites what it was given";
  }
}

TEST_F(UiLayoutTest, NestedElementsAndScaleFactorsCompose) {
  canvas->gameObject()->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
  auto* scaler = canvas->GetComponent<engine::CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 0.5f;
  RectTransform* panel = Element("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {-100, -100});
  RectTransform* icon = Element("Icon", panel->transform(), {1, 0}, {1, 0}, {-50, 50}, {100, 100});
  Canvas::ForceUpdateCanvases();
  EXPECT_FLOAT_EQ(canvas->scaleFactor, 0.5f);  // 540x960 is half of the reference both ways
  // Canvas units are half a pixel: the panel's 50-unit margins are 25 pixels.
  EXPECT_EQ(panel->WorldRect(), Rect(25, 25, 490, 910));
  EXPECT_EQ(icon->WorldRect(), Rect(465, 25, 50, 50));
  // The Transform's world position is the pivot in pixels: what code and tweens move.
  EXPECT_EQ(icon->transform()->position(), glm::vec3(490, 50, 0));
}

// A root canvas that has settled on the screen is fitted again whenever what it fits changes
// after that: its own transform moved or scaled by code, its scaler's settings, or its
// rectangle's fields written directly; the frame after puts it back and lays its elements out.
TEST_F(UiLayoutTest, ASettledRootCanvasIsFittedAgainWhenWhatItFitsChanges) {
  auto* scaler = canvas->gameObject()->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {540, 960};
  RectTransform* panel = Element("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {-100, -100});
  RectTransform* root = canvas->GetComponent<RectTransform>();
  host.RunFrames(3);
  ASSERT_EQ(panel->WorldRect(), Rect(50, 50, 440, 860));
  struct Case {
    const char* what;
    std::function<void()> change;
    Rect panelAfter;
  };
  const Case cases[] = {
      {"the canvas moved", [&] { canvas->transform()->SetPosition({100, 40, 0}); }, Rect(50, 50, 440, 860)},
      {"the canvas scaled", [&] { canvas->transform()->SetLocalScale(glm::vec3(2.0f)); }, Rect(50, 50, 440, 860)},
      {"the canvas turned", [&] { canvas->transform()->SetRotation(engine::QuatFromEuler({0, 0, 30})); }, Rect(50, 50, 440, 860)},
      {"the scaler's reference halved: canvas units are two pixels", [&] { scaler->referenceResolution = {270, 480}; },
       Rect(100, 100, 340, 760)},
      {"the rectangle's size written directly", [&] { root->sizeDelta = {10, 10}; }, Rect(100, 100, 340, 760)},
      {"the rectangle's pivot written directly", [&] { root->pivot = {0, 0}; }, Rect(100, 100, 340, 760)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    host.Step();
    EXPECT_EQ(canvas->transform()->position(), glm::vec3(270, 480, 0));
    EXPECT_EQ(canvas->transform()->rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(root->pivot, glm::vec2(0.5f));
    EXPECT_EQ(root->sizeDelta, glm::vec2(540, 960) / canvas->scaleFactor);
    EXPECT_EQ(panel->WorldRect(), c.panelAfter);
  }
}

TEST_F(UiLayoutTest, MovesThroughTheTransformSurviveLayoutAndResizes) {
  RectTransform* pop = Element("Pop", nullptr, {0, 0}, {0, 0}, {50, 50}, {40, 40});
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(pop->transform()->position(), glm::vec3(50, 50, 0));

  pop->transform()->SetPosition({300, 400, 0});  // as a tween step would
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(pop->transform()->position(), glm::vec3(300, 400, 0));
  EXPECT_EQ(pop->anchoredPosition, glm::vec2(300, 400));

  pop->anchoredPosition = {10, 20};  // and code may still place it by its anchors
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(pop->transform()->position(), glm::vec3(10, 20, 0));

  // An element anchored top-left keeps its distance to that corner after a move and a resize.
  RectTransform* badge = Element("Badge", nullptr, {0, 1}, {0, 1}, {30, -30}, {20, 20});
  Canvas::ForceUpdateCanvases();
  badge->transform()->SetPosition({60, 900, 0});
  engine::Screen::SetSize(540, 1000);
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(badge->transform()->position(), glm::vec3(60, 940, 0));
}

TEST_F(UiLayoutTest, ACopyPlacedBeforeItsFirstLayoutKeepsThatPlace) {
  // Pools copy an inactive template that no layout has touched, then place the copy at once,
  // then show it.
  auto* tpl = engine::SceneManager::CreateDetached("PopTemplate");
  tpl->SetActive(false);
  auto* rt = tpl->AddComponent<RectTransform>();
  rt->anchoredPosition = {5, 5};
  rt->sizeDelta = {10, 10};
  tpl->AddComponent<engine::Image>()->color = engine::Color(1, 0, 0, 0.5f);

  engine::GameObject* placed = engine::Instantiate(tpl, canvas->transform());
  placed->transform()->SetPosition({200, 300, 0});
  engine::GameObject* untouched = engine::Instantiate(tpl, canvas->transform());
  Canvas::ForceUpdateCanvases();
  placed->SetActive(true);
  host.Step();
  EXPECT_EQ(placed->transform()->position(), glm::vec3(200, 300, 0));
  EXPECT_EQ(untouched->transform()->position(), glm::vec3(275, 485, 0)) << "centre anchors plus (5, 5)";
  EXPECT_EQ(untouched->GetComponent<engine::Image>()->color, engine::Color(1, 0, 0, 0.5f));
  engine::DestroyImmediate(tpl);
}

TEST_F(UiLayoutTest, LoadsFromAssetsAndLaysOutInTheFrame) {
  engine::Json node = engine::Json::parse(R"({"name": "Hud", "components": [{"type": "Canvas", "fields": {"sortingOrder": 3}},
      {"type": "RectTransform"}], "children": [
      {"name": "Money", "components": [{"type": "RectTransform", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
          "pivot": [1, 1], "anchoredPosition": [-20, -20], "sizeDelta": [160, 60]}},
        {"type": "Text", "fields": {"text": "0", "fontSize": 32, "alignment": "MiddleRight", "color": [1, 0.8, 0, 1]}}]}]})");
  engine::GameObject* tpl = engine::Assets::BuildTemplateJson(node, "hud.json");
  ASSERT_TRUE(tpl);
  EXPECT_TRUE(engine::Assets::Errors().empty());
  engine::GameObject* hud = engine::Instantiate(tpl);
  host.Step();
  auto* money = hud->transform()->Find("Money")->gameObject();
  EXPECT_EQ(money->GetComponent<RectTransform>()->WorldRect(), Rect(360, 880, 160, 60));
  EXPECT_EQ(money->GetComponent<engine::Text>()->alignment, engine::TextAnchor::MiddleRight);
}

}  // namespace

// Only root canvases are laid out as screens; a canvas inside an enabled one is an element of
// it. Canvases that share ancestors are decided together in one pass, and changes between
// passes (a canvas switched on above, a canvas moved out) count at the next one.
TEST_F(UiLayoutTest, OnlyRootCanvasesCoverTheScreen) {
  const glm::vec3 centre(270, 480, 0);
  auto makeCanvas = [](const char* name, engine::Transform* parent) {
    auto* go = engine::GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
    rt->anchoredPosition = {100, 0};
    rt->sizeDelta = {10, 10};
    return go->AddComponent<Canvas>();
  };
  engine::Transform* plain = engine::GameObject::Create("Plain")->transform();
  // Created first, so the inner canvas is the first one the pass asks about.
  Canvas* outer = makeCanvas("Outer", plain);
  Canvas* inner = makeCanvas("Inner", outer->transform());
  Canvas* beside = makeCanvas("Beside", plain);
  Canvas* off = makeCanvas("Off", nullptr);
  Canvas* underOff = makeCanvas("UnderOff", off->transform());
  off->SetEnabled(false);

  struct Expect {
    Canvas* canvas;
    bool root;
  };
  auto check = [&](std::initializer_list<Expect> expected) {
    Canvas::ForceUpdateCanvases();
    for (const Expect& e : expected) {
      SCOPED_TRACE(e.canvas->gameObject()->name);
      EXPECT_EQ(e.canvas->isRootCanvas(), e.root);
      // A root is placed at the screen's centre; an element keeps its offset in the canvas above.
      if (e.root) EXPECT_EQ(e.canvas->transform()->position(), centre);
      else EXPECT_NE(e.canvas->transform()->position(), centre);
    }
  };
  {
    SCOPED_TRACE("first pass");
    check({{outer, true}, {inner, false}, {beside, true}, {underOff, true}});
  }
  {
    SCOPED_TRACE("a canvas switched on above, one moved out");
    off->SetEnabled(true);
    inner->transform()->SetParent(plain, false);
    check({{outer, true}, {inner, true}, {beside, true}, {off, true}, {underOff, false}});
  }
  {
    SCOPED_TRACE("a canvas destroyed above, one added above");
    engine::SceneManager::DestroyImmediate(off);
    plain->gameObject()->AddComponent<Canvas>();
    check({{outer, false}, {inner, false}, {beside, false}, {underOff, true}});
  }
}

// Layout runs for what changed: a frame with nothing changed lays nothing out, a world-space
// canvas that moves keeps its layout, and a change lays out the element and the elements whose
// parent rectangle it resized, nothing else.
TEST_F(UiLayoutTest, OnlyWhatChangedIsLaidOut) {
  RectTransform* panel = Element("Panel", nullptr, {0, 0}, {1, 1}, {0, 0}, {-100, -100});
  RectTransform* fill = Element("Fill", panel->transform(), {0, 0}, {1, 0}, {0, 0}, {0, 20}, {0.5f, 0});
  RectTransform* corner = Element("Corner", nullptr, {1, 1}, {1, 1}, {-10, -10}, {40, 40}, {1, 1});

  // A world-space label as every button carries one.
  auto* labelGo = engine::GameObject::Create("Label");
  labelGo->SetActive(false);  // so that it wakes as a world-space canvas
  labelGo->transform()->SetLocalScale(glm::vec3(0.01f));
  labelGo->AddComponent<RectTransform>()->sizeDelta = {60, 50};
  labelGo->AddComponent<Canvas>()->renderMode = engine::RenderMode::WorldSpace;
  auto* textGo = engine::GameObject::Create("Text", labelGo->transform());
  RectTransform* text = textGo->AddComponent<RectTransform>();
  text->anchorMin = {0, 0};
  text->anchorMax = {1, 1};
  text->sizeDelta = {0, 0};
  labelGo->SetActive(true);

  host.Step();
  ASSERT_EQ(text->rect(), Rect(-30, -25, 60, 50));
  const uint64_t settled = RectTransform::LayoutCount();
  host.RunFrames(3);
  EXPECT_EQ(RectTransform::LayoutCount(), settled) << "nothing changed, nothing laid out";

  {
    SCOPED_TRACE("a world-space canvas moved and turned");
    labelGo->transform()->SetPosition({5, 2, 40});
    labelGo->transform()->SetRotation(engine::QuatFromEuler({90, 180, 0}));
    host.Step();
    EXPECT_EQ(RectTransform::LayoutCount(), settled);
    EXPECT_EQ(text->rect(), Rect(-30, -25, 60, 50));
    glm::vec3 corners[4];
    text->GetWorldCorners(corners);
    EXPECT_NEAR(glm::distance(corners[0], glm::vec3(5, 2, 40)), glm::length(glm::vec2(0.3f, 0.25f)), 1e-4f)
        << "its draw moved with it";
  }
  struct Case {
    const char* what;
    std::function<void()> change;
    uint64_t layouts;  // elements laid out by the next frame
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a panel resized through its setter: the panel and its stretched child", [&] { panel->SetSizeDelta({-200, -100}); }, 2,
       [&] { EXPECT_EQ(fill->WorldRect(), Rect(100, 50, 340, 20)); }},
      {"a value written again: nothing", [&] { panel->SetSizeDelta({-200, -100}); }, 0, [] {}},
      {"a field written directly, then marked", [&] { corner->anchoredPosition = {-20, -20}, corner->SetDirty(); }, 1,
       [&] { EXPECT_EQ(corner->WorldRect(), Rect(480, 900, 40, 40)); }},
      {"moved under another parent: laid out in that parent's rectangle",
       [&] { fill->transform()->SetParent(corner->transform(), false); }, 1,
       [&] { EXPECT_EQ(fill->WorldRect(), Rect(480, 900, 40, 20)); }},
      {"the screen resized: the canvas, the panel it stretches and the corner it anchors, not the label",
       [&] { engine::Screen::SetSize(600, 960); }, 3, [&] { EXPECT_EQ(panel->WorldRect(), Rect(100, 50, 400, 860)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = RectTransform::LayoutCount();
    c.change();
    host.Step();
    EXPECT_EQ(RectTransform::LayoutCount() - before, c.layouts);
    c.check();
  }
  EXPECT_EQ(text->rect(), Rect(-30, -25, 60, 50));

  // Fields written without a mark wait for an explicit full layout.
  corner->sizeDelta = {10, 10};
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(corner->WorldRect(), Rect(570, 930, 10, 10));
}
