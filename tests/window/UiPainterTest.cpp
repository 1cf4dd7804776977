#include "engine/window/UiPainter.h"

#include <array>

#include "WindowFixture.h"
#include "engine/Assets.h"
#include "engine/DebugOptions.h"
#include "engine/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/SceneDrawSource.h"

using namespace engine;
using windowtest::Dominant;
using windowtest::PixelAt;

namespace {

class UiPainterTest : public windowtest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(OpenOrFail());
    canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    host.AddOverlay(
        [this] { window::PaintInterface(host.fonts(), host.pixelHeight(), host.pixelsPerPoint(), &host.renderer().textures()); });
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
  void TearDown() override {
    WindowTest::TearDown();
    Assets::UnloadAll();
    DebugOptions::Clear();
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
  const int slack = (left + right) / 5 + 4;
  EXPECT_NEAR(left, right, slack);
}

// The fonts rasterize on a thread of their own while the game starts; without the font file
// every size falls back on ImGui's built-in font, and text still shows from the first frame.
TEST_F(UiPainterTest, WithoutTheFontFileTextShowsInTheBuiltInFont) {
  host.Close();
  window::WindowOptions options;
  options.fontPath = "/no/such/font.ttf";
  ASSERT_NO_FATAL_FAILURE(OpenOrFail(options));
  ASSERT_FALSE(host.fonts().sizes.empty());
  Element<engine::Image>("panel", {100, 400}, {340, 160}, {0.1f, 0.1f, 0.3f, 1});
  auto* text = Element<Text>("label", {100, 400}, {340, 160}, {1, 1, 1, 1});
  text->text = "888";
  text->fontSize = 120;
  text->alignment = TextAnchor::MiddleCenter;

  const auto& img = Render();
  int bright = 0, total = 0;
  for (int y = 410; y < 550; y += 2)
    for (int x = 110; x < 430; x += 2) {
      auto c = At(img, static_cast<float>(x), static_cast<float>(y));
      ++total;
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  EXPECT_GT(bright, total / 20) << bright << " of " << total;
  EXPECT_LT(bright, total * 7 / 10);
}

// A 2 x 1 texture, white on the left and green on the right, seen through sprites, a fill and a
// raw image: each shows its part of the texture, multiplied by its colour.
TEST_F(UiPainterTest, SpritesAndRawImagesShowTheirPartOfTheTextureTintedByTheirColour) {
  auto* texture = Assets::Create<Texture2D>("Halves");
  texture->Reinitialize(2, 1);
  texture->filterMode = FilterMode::Point;
  texture->SetPixel(0, 0, Color(1, 1, 1, 1));
  texture->SetPixel(1, 0, Color(0, 1, 0, 1));
  texture->Apply();
  auto whole = Sprite::Create(texture, Rect(0, 0, 2, 1));
  auto rightHalf = Sprite::Create(texture, Rect(1, 0, 1, 1));

  Element<engine::Image>("whole", {20, 20}, {200, 100}, {1, 1, 1, 1})->sprite = whole.get();
  Element<engine::Image>("tinted", {20, 140}, {200, 100}, {1, 0, 0, 1})->sprite = whole.get();
  Element<engine::Image>("right", {20, 260}, {200, 100}, {1, 1, 1, 1})->sprite = rightHalf.get();
  auto* fill = Element<engine::Image>("fill", {20, 380}, {200, 100}, {1, 1, 1, 1});
  fill->sprite = whole.get();
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  fill->fillAmount = 0.5f;
  Element<RawImage>("raw", {20, 500}, {200, 100}, {1, 1, 1, 1})->texture = "Halves";
  Element<RawImage>("missing", {20, 620}, {200, 100}, {1, 0, 0, 1})->texture = "NoSuchTexture";

  const auto& img = Render();
  auto isWhite = [](windowtest::Rgb c) { return c.r > 220 && c.g > 220 && c.b > 220; };
  struct Probe {
    const char* what;
    float x, y;
    char expect;  // 'w' white, 'k' black, else the dominant channel
  };
  const Probe probes[] = {
      {"whole, left", 60, 70, 'w'},
      {"whole, right", 180, 70, 'g'},
      {"tinted, left", 60, 190, 'r'},
      {"tinted, right", 180, 190, 'k'},
      {"right half only", 60, 310, 'g'},
      {"right half only", 180, 310, 'g'},
      {"fill, shown", 60, 430, 'w'},
      {"fill crops, not squeezes", 110, 430, 'w'},
      {"raw, left", 60, 550, 'w'},
      {"raw, right", 180, 550, 'g'},
      {"unknown texture: plain colour", 180, 670, 'r'},
  };
  for (const auto& p : probes) {
    auto c = At(img, p.x, p.y);
    if (p.expect == 'w') EXPECT_TRUE(isWhite(c)) << p.what << " " << c;
    else if (p.expect == 'k') EXPECT_LT(c.r + c.g + c.b, 60) << p.what << " " << c;
    else EXPECT_EQ(Dominant(c), p.expect) << p.what << " " << c;
  }
  auto beyondFill = At(img, 180, 430);
  EXPECT_NE(Dominant(beyondFill), 'g') << "beyond the fill " << beyondFill;
  EXPECT_FALSE(isWhite(beyondFill)) << beyondFill;
}

// A world-space canvas (a gate's amount on its panel) is part of the 3D scene: a cube between
// it and the camera hides the part behind it, texts included, while the rest shows.
TEST_F(UiPainterTest, WorldSpaceCanvasesAreHiddenBehindNearerObjects) {
  auto* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  auto* cam = camGo->AddComponent<Camera>();
  cam->fieldOfView = 60.0f;
  camGo->transform()->SetPosition({0, 0, -10});
  host.AddDrawSource([this](window::DrawList& list) {
    window::CollectScene(list, host.pixelWidth(), host.pixelHeight());
    window::CollectWorldInterface(list, host.fonts(), &host.renderer().textures());
  });

  auto* gate = GameObject::Create("GateCanvas");
  gate->SetActive(false);  // a world-space canvas from the start, as a template declares it
  auto* rt = gate->AddComponent<RectTransform>();
  gate->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  rt->sizeDelta = {400, 200};
  gate->transform()->SetLocalScale(glm::vec3(0.01f));  // 4 x 2 world units at z = 0
  auto stretch = [&](const char* name) {
    auto* go = GameObject::Create(name, gate->transform());
    auto* r = go->AddComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    return go;
  };
  stretch("Panel")->AddComponent<engine::Image>()->color = Color(0, 0.8f, 0, 1);
  auto* amount = stretch("Amount")->AddComponent<Text>();
  amount->text = "888";
  amount->fontSize = 150;
  amount->alignment = TextAnchor::MiddleCenter;
  amount->color = Color(1, 1, 1, 1);
  gate->SetActive(true);

  // An opaque red wall in front of the canvas's left half.
  auto* wall = GameObject::Create("Wall");
  wall->transform()->SetPosition({-1.1f, 0, -3});
  wall->transform()->SetLocalScale({1.6f, 3, 0.2f});
  wall->AddComponent<MeshFilter>()->sharedMesh = Mesh::GetPrimitive(PrimitiveType::Cube);
  auto* red = Assets::Create<Material>("WallRed");
  red->color = Color(0.9f, 0.1f, 0.1f, 1);
  wall->AddComponent<MeshRenderer>()->SetSharedMaterial(red);

  Render();  // the font atlas is made with the first ImGui frame
  const auto& img = Render();
  EXPECT_GT(host.renderer().lastStats().worldUiBatchesDrawn, 0);
  auto screen = [&](glm::vec3 p) { return glm::vec2(cam->WorldToScreenPoint(p)); };
  // Count white (text) and green (panel) pixels over a part of the canvas.
  auto count = [&](float x0, float x1) {
    int white = 0, green = 0, redPx = 0;
    glm::vec2 lo = screen({x0, -0.9f, 0}), hi = screen({x1, 0.9f, 0});
    for (int y = static_cast<int>(lo.y); y < static_cast<int>(hi.y); y += 2)
      for (int x = static_cast<int>(lo.x); x < static_cast<int>(hi.x); x += 2) {
        auto c = At(img, static_cast<float>(x), static_cast<float>(y));
        if (c.r > 200 && c.g > 200 && c.b > 200) ++white;
        else if (Dominant(c) == 'g') ++green;
        else if (Dominant(c) == 'r') ++redPx;
      }
    return std::array<int, 3>{white, green, redPx};
  };
  auto behind = count(-1.9f, -0.7f);  // behind the wall
  auto open = count(0.7f, 1.9f);      // in the open
  EXPECT_EQ(behind[0], 0) << "no text shows through the wall";
  EXPECT_EQ(behind[1], 0) << "nor the panel";
  EXPECT_GT(behind[2], 0);
  EXPECT_GT(open[0], 10) << "the text in the open shows";
  EXPECT_GT(open[1], 10) << "on its panel";
}

// A world-space panel the camera is about to pass through fades out rather than filling the
// view; the same panel further off shows.
TEST_F(UiPainterTest, WorldSpaceCanvasesRightInFrontOfTheCameraFadeOut) {
  auto* camGo = GameObject::Create("Main Camera");
  camGo->tag = "MainCamera";
  camGo->AddComponent<Camera>()->fieldOfView = 60.0f;
  camGo->transform()->SetPosition({0, 0, -10});
  host.AddDrawSource([this](window::DrawList& list) {
    window::CollectScene(list, host.pixelWidth(), host.pixelHeight());
    window::CollectWorldInterface(list, host.fonts(), &host.renderer().textures());
  });
  auto* go = GameObject::Create("Slider");
  go->SetActive(false);
  go->AddComponent<RectTransform>()->sizeDelta = {400, 200};
  go->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  go->transform()->SetLocalScale(glm::vec3(0.01f));
  auto* panel = GameObject::Create("Panel", go->transform());
  auto* r = panel->AddComponent<RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  panel->AddComponent<engine::Image>()->color = Color(0, 0.8f, 0, 1);
  go->SetActive(true);

  go->transform()->SetPosition({0, 0, -8.5f});  // 1.5 units ahead
  Render();
  auto near = At(Render(), 270, 480);
  EXPECT_NE(Dominant(near), 'g') << near;
  go->transform()->SetPosition({0, 0, 0});  // 10 units ahead
  auto far = At(Render(), 270, 480);
  EXPECT_EQ(Dominant(far), 'g') << far;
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

namespace {

// Presses and releases as SDL delivers them, at window points (touches as fractions of the window).
void PushFinger(Uint32 type, float x, float y, float windowW, float windowH) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 7;
  e.tfinger.x = x / windowW;
  e.tfinger.y = y / windowH;
  SDL_PushEvent(&e);
}
void PushMouse(Uint32 type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<int>(x);
  e.button.y = static_cast<int>(y);
  SDL_PushEvent(&e);
}

// Without a keyboard: a tap on the corner button opens the console, a tap on an operation's
// button runs it, a click on the corner button closes it again; none of these presses reach
// the game, while a tap beside the console still does.
TEST_F(UiPainterTest, DebugConsoleWorksByTouchAndMouseThroughItsCornerButton) {
  Input::Reset();
  int runs = 0;
  DebugOptions::Clear();
  DebugOptions::Register("Build", "Info", {{"Print build number", [&] { ++runs; }}});
  window::DebugConsole console;
  host.AddEventListener([&](const SDL_Event& e) { console.Handle(e); });
  host.AddPointerCapture([&](float x, float y) { return console.Covers(x, y); });
  host.AddOverlay([&] { console.Draw(); });
  int ww = 0, wh = 0;
  SDL_GetWindowSize(host.sdlWindow(), &ww, &wh);
  const float w = static_cast<float>(ww), h = static_cast<float>(wh);
  bool gameSawAPress = false;
  auto step = [&] {
    ASSERT_TRUE(host.Step());
    gameSawAPress = gameSawAPress || Input::GetMouseButtonDown(0) || Input::touchCount() > 0;
  };

  step();
  window::PointRect t = console.toggleRect();
  ASSERT_FALSE(t.empty());
  EXPECT_LT(t.x1 - t.x0, 48.0f) << "a small button";
  EXPECT_LT(t.x0, w / 4);
  EXPECT_GT(t.y0, h * 3 / 4) << "in the bottom-left corner";
  float tx = (t.x0 + t.x1) / 2, ty = (t.y0 + t.y1) / 2;

  PushFinger(SDL_FINGERDOWN, tx, ty, w, h);
  step();
  PushFinger(SDL_FINGERUP, tx, ty, w, h);
  step();
  EXPECT_TRUE(console.visible) << "tap on the corner button";
  step();  // the console's first frame lays out its buttons

  window::PointRect b = console.ActionRect("Build", "Info", "Print build number");
  ASSERT_FALSE(b.empty());
  float bx = (b.x0 + b.x1) / 2, by = (b.y0 + b.y1) / 2;
  EXPECT_TRUE(console.Covers(bx, by));
  PushFinger(SDL_FINGERDOWN, bx, by, w, h);
  step();
  PushFinger(SDL_FINGERUP, bx, by, w, h);
  step();
  step();
  EXPECT_EQ(runs, 1) << "tap on the operation's button";
  EXPECT_TRUE(console.visible);

  PushMouse(SDL_MOUSEBUTTONDOWN, tx, ty);
  step();
  PushMouse(SDL_MOUSEBUTTONUP, tx, ty);
  step();
  EXPECT_FALSE(console.visible) << "click on the corner button";
  EXPECT_FALSE(gameSawAPress) << "presses on the console are not the game's";

  PushFinger(SDL_FINGERDOWN, w * 0.7f, h * 0.5f, w, h);
  step();
  EXPECT_TRUE(gameSawAPress) << "a tap elsewhere is the game's";
  PushFinger(SDL_FINGERUP, w * 0.7f, h * 0.5f, w, h);
  step();
  EXPECT_EQ(runs, 1);
}

}  // namespace
