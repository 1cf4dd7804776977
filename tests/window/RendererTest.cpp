#include <stb_image.h>

#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>

#include "WindowFixture.h"
#include "engine/render/Texture2D.h"
#include "engine/window/PrimitiveMeshes.h"

using namespace engine::window;
using windowtest::Dominant;
using windowtest::PixelAt;

namespace {

glm::mat4 Trs(glm::vec3 pos, glm::vec3 scale = glm::vec3(1)) { return glm::scale(glm::translate(glm::mat4(1), pos), scale); }

// A grey ground, a red cube on the left, a blue sphere on the right, a green cylinder far
// behind, seen from above and behind like the game's follow camera.
struct KnownScene {
  DrawView view;
  glm::vec3 cube{-1.6f, 0.5f, 0.0f};
  glm::vec3 sphere{1.6f, 0.75f, 0.0f};
  glm::vec3 cylinder{0.0f, 1.0f, 8.0f};
  void Submit(DrawList& list) const {
    list.views.push_back(view);
    list.light.direction = {0.0f, -1.0f, 0.6f};  // falls forward: shadows land on +Z
    list.items.push_back({MeshShape::Plane, Trs({0, 0, 0}, {2, 1, 4}), {0.8f, 0.8f, 0.8f, 1}, true});
    list.items.push_back({MeshShape::Cube, Trs(cube), {0.9f, 0.1f, 0.1f, 1}, true});
    list.items.push_back({MeshShape::Sphere, Trs(sphere, glm::vec3(1.5f)), {0.1f, 0.2f, 0.95f, 1}, true});
    list.items.push_back({MeshShape::Cylinder, Trs(cylinder), {0.1f, 0.8f, 0.2f, 1}, true});
  }
};

class RendererTest : public windowtest::WindowTest {
 protected:
  KnownScene scene;
  void SetUpScene() {
    ASSERT_NO_FATAL_FAILURE(OpenOrFail());
    float aspect = static_cast<float>(host.pixelWidth()) / static_cast<float>(host.pixelHeight());
    scene.view = LookAt({0, 6, -9}, {0, 0, 2}, aspect);
    host.AddDrawSource([this](DrawList& list) { scene.Submit(list); });
  }
};

TEST_F(RendererTest, KnownSceneShowsEachColourWhereItsObjectIs) {
  ASSERT_NO_FATAL_FAILURE(SetUpScene());
  host.CaptureNextFrame();
  ASSERT_TRUE(host.Step());
  const Image& img = host.lastCapture();
  ASSERT_EQ(img.width, host.pixelWidth());
  ASSERT_EQ(img.height, host.pixelHeight());
  int w = img.width, h = img.height;

  struct Probe {
    const char* what;
    glm::vec3 world;
    char expect;
  };
  const Probe probes[] = {
      {"cube", scene.cube + glm::vec3(0, 0.2f, -0.5f), 'r'},     // its front face
      {"sphere", scene.sphere + glm::vec3(0, 0.3f, -0.6f), 'b'},
      {"cylinder", scene.cylinder + glm::vec3(0, 0.2f, -0.5f), 'g'},
      {"ground", {0.0f, 0.0f, -2.5f}, 'n'},
  };
  for (const auto& p : probes) {
    glm::ivec2 px = Project(scene.view, p.world, w, h);
    ASSERT_TRUE(px.x >= 0 && px.x < w && px.y >= 0 && px.y < h) << p.what;
    EXPECT_EQ(Dominant(PixelAt(img, px.x, px.y)), p.expect)
        << p.what << " at " << px.x << "," << px.y << " is " << PixelAt(img, px.x, px.y);
  }
  // The sky at the top is a clear blue, not the GL clear colour.
  auto sky = PixelAt(img, w / 2, 2);
  EXPECT_EQ(Dominant(sky), 'b') << sky;
  EXPECT_GT(sky.b, 200);
  EXPECT_GT(host.renderer().lastStats().meshesDrawn, 3);
}

TEST_F(RendererTest, CubeCastsItsShadowDownTheLightOnTheGround) {
  ASSERT_NO_FATAL_FAILURE(SetUpScene());
  host.CaptureNextFrame();
  ASSERT_TRUE(host.Step());
  const Image& img = host.lastCapture();
  // Light falls along +Z: the ground just behind the cube is shaded, the ground in front is lit.
  glm::ivec2 shaded = Project(scene.view, scene.cube + glm::vec3(0, -0.49f, 1.1f), img.width, img.height);
  glm::ivec2 lit = Project(scene.view, scene.cube + glm::vec3(0, -0.49f, -1.2f), img.width, img.height);
  auto s = PixelAt(img, shaded.x, shaded.y), l = PixelAt(img, lit.x, lit.y);
  EXPECT_LT(s.r + s.g + s.b + 60, l.r + l.g + l.b) << "shadow " << s << " lit " << l;
}

TEST_F(RendererTest, TranslucentMeshesAndParticlesBlendOverTheScene) {
  ASSERT_NO_FATAL_FAILURE(SetUpScene());
  glm::vec3 spot{0.0f, 1.5f, 0.0f};
  host.AddDrawSource([&](DrawList& list) {
    list.items.push_back(
        {MeshShape::Cube, Trs(spot + glm::vec3(0, 0, 2), glm::vec3(1.2f)), {1.0f, 1.0f, 0.0f, 0.0f}, true});  // invisible
    list.billboards.push_back({spot, 1.0f, {1.0f, 0.1f, 0.9f, 1.0f}});
  });
  host.CaptureNextFrame();
  ASSERT_TRUE(host.Step());
  const Image& img = host.lastCapture();
  glm::ivec2 c = Project(scene.view, spot, img.width, img.height);
  auto centre = PixelAt(img, c.x, c.y);
  EXPECT_GT(centre.r, 180) << centre;
  EXPECT_GT(centre.b, 150) << centre;
  EXPECT_LT(centre.g, 100) << centre;
  EXPECT_EQ(host.renderer().lastStats().billboardsDrawn, 1);
}

// Meshes that share geometry and texture are one instanced draw each pass, and every instance
// keeps its own place and colour. See-through meshes stay in far-to-near order: only
// neighbours in that order are merged.
TEST_F(RendererTest, SameMeshAndTextureIsOneDrawAndEachInstanceKeepsItsColour) {
  OpenOrFail();
  engine::Texture2D texture(1, 1);
  texture.SetPixel(0, 0, engine::Color(1, 1, 1, 1));
  texture.Apply();
  float aspect = static_cast<float>(host.pixelWidth()) / static_cast<float>(host.pixelHeight());
  const DrawView view = LookAt({0, 4, -10}, {0, 0, 4}, aspect);
  const glm::vec3 red{-2.0f, 0.5f, 0.0f}, blue{2.0f, 0.5f, 0.0f};
  host.AddDrawSource([&](DrawList& list) {
    list.views.push_back(view);
    list.items.push_back({MeshShape::Cube, Trs(red), {0.9f, 0.1f, 0.1f, 1}, true});
    list.items.push_back({MeshShape::Cube, Trs(blue), {0.1f, 0.2f, 0.95f, 1}, true});
    // Forty more cubes and twenty spheres in a row far behind, opaque.
    for (int i = 0; i < 40; ++i)
      list.items.push_back({MeshShape::Cube,
                            Trs({-8.0f + 0.4f * static_cast<float>(i), 0.2f, 30.0f}, glm::vec3(0.3f)),
                            {0.2f, 0.8f, 0.2f, 1},
                            true});
    for (int i = 0; i < 20; ++i)
      list.items.push_back({MeshShape::Sphere,
                            Trs({-4.0f + 0.4f * static_cast<float>(i), 0.2f, 34.0f}, glm::vec3(0.3f)),
                            {0.8f, 0.8f, 0.2f, 1},
                            true});
    DrawItem textured{MeshShape::Cube, Trs({0, 0.5f, 20.0f}), {1, 1, 1, 1}, true};
    textured.texture = &texture;
    list.items.push_back(textured);
    // See-through, far to near: cube, cube, sphere, sphere, cube (no shadow below half alpha).
    const MeshShape order[] = {MeshShape::Cube, MeshShape::Cube, MeshShape::Sphere, MeshShape::Sphere, MeshShape::Cube};
    for (int i = 0; i < 5; ++i)
      list.items.push_back(
          {order[i], Trs({0.0f, 2.0f, 16.0f - 2.0f * static_cast<float>(i)}, glm::vec3(0.5f)), {1, 1, 1, 0.4f}, false});
  });
  host.CaptureNextFrame();
  ASSERT_TRUE(host.Step());
  const GlRenderer::Stats& stats = host.renderer().lastStats();
  // Sky 1; shadow: cubes, spheres 2; opaque: plain cubes, spheres, the textured cube 3;
  // see-through: cube run, sphere run, cube 3.
  EXPECT_EQ(stats.drawCalls, 9);
  EXPECT_EQ(stats.meshesDrawn, 2 + 40 + 20 + 1 + 5);
  const Image& img = host.lastCapture();
  for (auto [where, expect] : {std::pair{red, 'r'}, std::pair{blue, 'b'}}) {
    glm::ivec2 px = Project(view, where + glm::vec3(0, 0.1f, -0.5f), img.width, img.height);
    EXPECT_EQ(Dominant(PixelAt(img, px.x, px.y)), expect) << PixelAt(img, px.x, px.y);
  }
  EXPECT_EQ(host.lastFrameCost().drawCalls, stats.drawCalls + host.lastFrameCost().overlayDrawCalls);
}

// A 2 x 2 texture on a quad facing the camera: each texel lands in its own quarter, the right
// way up, tinted by the colour; the GPU copy follows Apply() and goes once the texture does.
TEST_F(RendererTest, MainTextureIsSampledRightWayUpTintedAndFollowsItsTexture) {
  ASSERT_NO_FATAL_FAILURE(OpenOrFail());
  auto texture = std::make_unique<engine::Texture2D>(2, 2);
  texture->filterMode = engine::FilterMode::Point;
  texture->SetPixel(0, 0, engine::Color(1, 0, 0, 1));  // bottom-left
  texture->SetPixel(1, 0, engine::Color(0, 1, 0, 1));
  texture->SetPixel(0, 1, engine::Color(0, 0, 1, 1));  // top-left
  texture->SetPixel(1, 1, engine::Color(1, 1, 1, 1));
  texture->Apply();
  engine::Texture2D* shown = texture.get();
  glm::vec4 tint{1, 1, 1, 1};
  float aspect = static_cast<float>(host.pixelWidth()) / static_cast<float>(host.pixelHeight());
  DrawView view = LookAt({0, 0, -3}, {0, 0, 0}, aspect);
  host.AddDrawSource([&](DrawList& list) {
    list.views.push_back(view);
    list.light.direction = {0.0f, 0.0f, 1.0f};  // straight onto the quad: even light
    if (!shown) return;
    DrawItem quad{MeshShape::Quad, Trs({0, 0, 0}, {2, 2, 1}), tint, false};
    quad.texture = shown;
    list.items.push_back(quad);
  });
  auto quarter = [&](const Image& img, float u, float v) {  // u, v in the quad, 0..1 from its bottom-left
    glm::ivec2 px = Project(view, {u * 2 - 1, v * 2 - 1, 0}, img.width, img.height);
    return PixelAt(img, px.x, px.y);
  };
  auto render = [&]() -> const Image& {
    host.CaptureNextFrame();
    EXPECT_TRUE(host.Step());
    return host.lastCapture();
  };

  const Image* img = &render();
  struct Probe {
    float u, v;
    char expect;
  };
  for (const Probe& p : {Probe{0.25f, 0.25f, 'r'}, Probe{0.75f, 0.25f, 'g'}, Probe{0.25f, 0.75f, 'b'}, Probe{0.75f, 0.75f, 'n'}})
    EXPECT_EQ(Dominant(quarter(*img, p.u, p.v)), p.expect) << p.u << "," << p.v << " is " << quarter(*img, p.u, p.v);
  auto white = quarter(*img, 0.75f, 0.75f);
  EXPECT_GT(white.r + white.g + white.b, 450) << white;
  uint64_t uploads = host.renderer().textures().uploads();
  render();
  EXPECT_EQ(host.renderer().textures().uploads(), uploads) << "an unchanged texture is not uploaded again";

  tint = {0.1f, 0.1f, 1.0f, 1.0f};
  img = &render();
  EXPECT_EQ(Dominant(quarter(*img, 0.75f, 0.75f)), 'b') << "white texel times a blue tint " << quarter(*img, 0.75f, 0.75f);
  auto red = quarter(*img, 0.25f, 0.25f);
  EXPECT_LT(red.r, 80) << "red texel times a blue tint " << red;

  tint = {1, 1, 1, 1};
  texture->SetPixel(1, 1, engine::Color(1, 0, 0, 1));
  img = &render();
  EXPECT_EQ(Dominant(quarter(*img, 0.75f, 0.75f)), 'n') << "pixels set but not applied stay off the GPU";
  texture->Apply();
  img = &render();
  EXPECT_EQ(Dominant(quarter(*img, 0.75f, 0.75f)), 'r') << quarter(*img, 0.75f, 0.75f);
  EXPECT_EQ(host.renderer().textures().uploads(), uploads + 1);

  EXPECT_EQ(host.renderer().textures().size(), 1u);
  shown = nullptr;
  texture.reset();
  render();
  EXPECT_EQ(host.renderer().textures().size(), 0u) << "the copy of a destroyed texture is freed";
}

TEST_F(RendererTest, ScreenshotOptionWritesTheLastFrameAndStops) {
  auto file = std::filesystem::temp_directory_path() / ("zarnick-shot-" + std::to_string(::getpid()) + "/shot.png");
  std::filesystem::remove_all(file.parent_path());
  WindowOptions options;
  options.screenshot = file;
  options.frames = 3;
  ASSERT_NO_FATAL_FAILURE(OpenOrFail(options));
  host.AddDrawSource([](DrawList& list) {
    DrawView v;
    v.view = glm::lookAtLH(glm::vec3(0, 0, -3), glm::vec3(0), glm::vec3(0, 1, 0));
    v.projection = glm::perspectiveLH_NO(glm::radians(60.0f), 540.0f / 960.0f, 0.1f, 100.0f);
    v.position = {0, 0, -3};
    list.views.push_back(v);
    list.items.push_back({MeshShape::Cube, glm::scale(glm::mat4(1), glm::vec3(1.0f)), {0.95f, 0.1f, 0.1f, 1}, true});
  });
  EXPECT_EQ(host.Run(), 0) << host.error();
  EXPECT_EQ(host.framesRendered(), 3);

  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << file;
  EXPECT_EQ(w, host.pixelWidth());
  EXPECT_EQ(h, host.pixelHeight());
  auto at = [&](int x, int y) {
    const unsigned char* px = data + (static_cast<ptrdiff_t>(y) * w + x) * 3;
    return windowtest::Rgb{px[0], px[1], px[2]};
  };
  EXPECT_EQ(Dominant(at(w / 2, h / 2)), 'r') << at(w / 2, h / 2);  // the cube in the middle
  EXPECT_EQ(Dominant(at(w / 2, 3)), 'b') << at(w / 2, 3);          // top row: sky, not upside down
  stbi_image_free(data);
  std::filesystem::remove_all(file.parent_path());
}

TEST_F(RendererTest, UnwritableScreenshotIsAFailureNamingTheFile) {
  WindowOptions options;
  options.screenshot = "/proc/zarnick-no-such-dir/shot.png";
  options.frames = 1;
  ASSERT_NO_FATAL_FAILURE(OpenOrFail(options));
  EXPECT_EQ(host.Run(), 1);
  EXPECT_NE(host.error().find("/proc/zarnick-no-such-dir/shot.png"), std::string::npos) << host.error();
}

TEST(WindowHostNoDisplay, OpenFailsWithAReasonInsteadOfRunningUnseen) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  {
    // Nothing set: no window (SDL alone would pick its invisible offscreen driver).
    WindowHost host;
    EXPECT_FALSE(host.Open({}));
    EXPECT_NE(host.error().find("no display"), std::string::npos) << host.error();
    EXPECT_FALSE(host.isOpen());
    EXPECT_FALSE(host.Step());
  }
  {
    // A driver asked for explicitly that cannot connect.
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    WindowHost host;
    EXPECT_FALSE(host.Open({}));
    EXPECT_NE(host.error().find("cannot open a window"), std::string::npos) << host.error();
    ::unsetenv("SDL_VIDEODRIVER");
  }
  if (!saved.empty()) ::setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
