#include "engine/window/UiPainter.h"

#include "WindowFixture.h"
#include "engine/GameObject.h"
#include "engine/DebugOptions.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

using namespace engine;
using windowtest::Dominant;
using windowtest::PixelAt;

namespace {

class UiPainterTest : public windowtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OpenOrFail();
    canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    host.AddOverlay([this] { window::PaintInterface(host.fonts(), host.pixelHeight(), host.pixelsPerPoint()); });
  }
  // An element anchored at the bottom-left corner, its own bottom-left at `pos` (pixels).
  template <class G>
  G* Element(const char* name, glm::vec2 pos, glm::vec2 size, Color color, Transform* parent = nullptr) {
    auto* go = GameObject::Create(name, parent ? parent : canvas->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    G* g = go->AddComponent<G>();
    g->color = color;
    return g;
  }
  // Pixel at a model position (origin bottom-left).
  windowtest::Rgb At(const window::Image& img, float x, float y) {
    return PixelAt(img, static_cast<int>(x), img.height - 1 - static_cast<int>(y));
  }
  const window::Image& Render() {
    host.CaptureNextFrame();
    EXPECT_TRUE(host.Step());
    return host.lastCapture();
  }
  Canvas* canvas = nullptr;
};

TEST_F(UiPainterTest, ImagesFillsAndGroupAlphaLandWhereTheModelPutsThem) {
  Element<engine::Image>("red", {20, 20}, {100, 100}, {1, 0, 0, 1});
  auto* fill = Element<engine::Image>("fill", {300, 20}, {200, 100}, {0, 0.8f, 0, 1});
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0.5f;
  auto* hidden = Element<engine::Image>("hidden", {20, 300}, {100, 100}, {1, 0, 1, 1});
  hidden->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
  // Drawn later in the hierarchy, so on top of the red one where they overlap.
  Element<engine::Image>("blue", {70, 70}, {100, 100}, {0, 0, 1, 1});

  const auto& img = Render();
  EXPECT_EQ(Dominant(At(img, 40, 40)), 'r') << At(img, 40, 40);
  EXPECT_EQ(Dominant(At(img, 100, 100)), 'b') << "later sibling on top " << At(img, 100, 100);
  EXPECT_EQ(Dominant(At(img, 340, 70)), 'g') << At(img, 340, 70);
  EXPECT_NE(Dominant(At(img, 460, 70)), 'g') << "beyond the fill " << At(img, 460, 70);
  auto behindHidden = At(img, 60, 350);
  EXPECT_FALSE(behindHidden.r > 200 && behindHidden.b > 200 && behindHidden.g < 80) << behindHidden;
}

TEST_F(UiPainterTest, TextIsDrawnAtItsSizeInsideItsRectangle) {
  Element<engine::Image>("panel", {100, 400}, {340, 160}, {0.1f, 0.1f, 0.3f, 1});
  auto* text = Element<Text>("label", {100, 400}, {340, 160}, {1, 1, 1, 1});
  text->text = "888";
  text->fontSize = 120;
  text->alignment = TextAnchor::MiddleCenter;

  const auto& img = Render();
  // Count white pixels inside the panel: the glyphs of a 120 px "888" cover a good share of
  // the middle, and none spill beyond the panel's sides.
  int bright = 0, total = 0;
  for (int y = 410; y < 550; y += 2)
    for (int x = 110; x < 430; x += 2) {
      auto c = At(img, static_cast<float>(x), static_cast<float>(y));
      ++total;
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  EXPECT_GT(bright, total / 10) << bright << " of " << total;
  EXPECT_LT(bright, total * 7 / 10);
  auto outside = At(img, 60, 480);
  EXPECT_FALSE(outside.r > 200 && outside.g > 200 && outside.b > 200 && outside.b - outside.r < 20) << outside;
  // Centred: the glyphs are spread evenly about the panel's middle column.
  int left = 0, right = 0;
  for (int y = 410; y < 550; y += 2)
    for (int x = 110; x < 430; x += 2) {
      auto c = At(img, static_cast<float>(x), static_cast<float>(y));
      if (c.r > 200 && c.g > 200 && c.b > 200) (x < 270 ? left : right)++;
    }
  EXPECT_NEAR(left, right, (left + right) / 5 + 4);
}

TEST_F(UiPainterTest, DebugConsoleTogglesWithF1AndRunsTheOperationOfItsButton) {
  int runs = 0;
  DebugOptions::Clear();
  DebugOptions::Register("Build", "Info", {{"Print build number", [&] { ++runs; }}});
  window::DebugConsole console;
  host.AddOverlay([&] { console.Draw(); });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_F1;
  console.Handle(key);
  EXPECT_TRUE(console.visible);
  const auto& img = Render();
  // The console window is drawn in the top-left corner over the sky.
  auto c = PixelAt(img, 100, 100);
  EXPECT_NE(Dominant(c), 'b') << c;
  console.Handle(key);
  EXPECT_FALSE(console.visible);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(DebugOptions::Invoke("Build", "Info", "Print build number"));
  EXPECT_EQ(runs, 1);
  DebugOptions::Clear();
}

}  // namespace
