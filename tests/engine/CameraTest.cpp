// Projection conventions (left-handed, +Z forward, screen origin bottom-left), the world /
// screen round trip, viewport rectangles and the choice of the main camera.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_access.hpp>

#include "TestScene.h"
#include "engine/Application.h"
#include "engine/camera/Camera.h"

namespace {

using engine::Camera;

// Expected pixel positions are worked out for a screen of 540 by 960, so its centre is (270, 480)
// and its aspect 0.5625.
class CameraTest : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Screen::SetSize(540, 960);
  }
  // The screen size outlives a test, and one test here doubles it, so the size goes back for
  // whichever test runs next.
  void TearDown() override {
    SceneTest::TearDown();
    engine::Screen::SetSize(540, 960);
  }
  Camera* Make(const char* name, glm::vec3 pos = {0, 0, 0}, glm::vec3 euler = {0, 0, 0}) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
};

// The tolerance is absolute and holds for each axis alone: by default a thousandth of a pixel for
// screen x and y, and of a world unit for distances.
void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, ScreenAxesFollowTheWorldConvention) {
  Camera* cam = Make("cam");
  cam->fieldOfView = 90.0f;  // half-height of the view at distance d is d
  // Straight ahead: the centre of the screen, z the distance.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {270, 480, 10});
  // +Y is up on screen (origin bottom-left), +X right; at 90 degrees y = d reaches the top.
  ExpectNear(cam->WorldToScreenPoint({0, 10, 10}), {270, 960, 10});
  // The field of view is vertical, so the width follows from the aspect: at distance 10 the
  // half-height is 10 and the half-width 10 * 540 / 960 = 5.625, which lands on the right edge.
  const float halfW = 10.0f * 540.0f / 960.0f;
  ExpectNear(cam->WorldToScreenPoint({halfW, 0, 10}), {540, 480, 10});
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0f) << "behind the camera";
}

TEST_F(CameraTest, WorldToScreenRoundTripsForRotatedCamerasAndPartialViewports) {
  struct Case {
    glm::vec3 pos, euler;
    engine::Rect pixels;
    glm::vec3 world;
  };
  // The last camera is turned by 180 degrees and looks along -Z, so its point at z = -6 lies in
  // front of it.
  const Case cases[] = {
      {{0, 5, -10}, {20, 0, 0}, {0, 0, 540, 960}, {1, 0, 3}},
      {{3, 2, 1}, {10, 45, 5}, {40, 100, 400, 700}, {8, -1, 9}},
      {{0, 0, 0}, {0, 180, 0}, {0, 0, 540, 960}, {-2, 1, -6}},
  };
  for (const auto& c : cases) {
    Camera* cam = Make("cam", c.pos, c.euler);
    cam->SetPixelRect(c.pixels);
    const glm::vec3 screen = cam->WorldToScreenPoint(c.world);
    EXPECT_GT(screen.z, 0.0f);
    ExpectNear(cam->ScreenToWorldPoint(screen), c.world);
    const engine::Ray ray = cam->ScreenPointToRay(screen);
    // Aiming from the ray's own origin keeps the check independent of where along the line the ray
    // starts.
    const glm::vec3 toPoint = glm::normalize(c.world - ray.origin);
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.9999f);
    engine::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(CameraTest, PixelRectIsKeptNormalisedAcrossResizes) {
  Camera* cam = Make("cam");
  // As fractions of the screen height these are 96 / 960 = 0.1 and 768 / 960 = 0.8. At a height of
  // 1920 they give 192 and 1536, while the full width grows from 540 to 1080.
  cam->SetPixelRect({0, 96, 540, 768});
  EXPECT_EQ(cam->pixelRect(), engine::Rect(0, 96, 540, 768));
  engine::Screen::SetSize(1080, 1920);
  EXPECT_EQ(cam->pixelRect(), engine::Rect(0, 192, 1080, 1536));
  // The screen centre of a smaller viewport is the viewport's centre.
  ExpectNear(cam->WorldToScreenPoint({0, 0, 5}), {540, 192 + 768, 5});
}

TEST_F(CameraTest, ProjectionAndViewMatricesAgreeWithWorldToScreen) {
  Camera* cam = Make("cam", {1, 2, -3}, {15, 30, 0});
  const glm::vec3 world(2, 1, 6);
  const glm::vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * glm::vec4(world, 1);
  const glm::vec3 screen = cam->WorldToScreenPoint(world);
  // Dividing by w gives -1..1 across the view, which (x + 1) / 2 * 540 turns into pixels. No
  // viewport offset is added, because this camera covers the whole screen.
  EXPECT_NEAR((clip.x / clip.w + 1) * 0.5f * 540.0f, screen.x, 1e-2f);
  EXPECT_NEAR((clip.y / clip.w + 1) * 0.5f * 960.0f, screen.y, 1e-2f);
  EXPECT_GT(clip.z / clip.w, -1.0f);
  EXPECT_LT(clip.z / clip.w, 1.0f);
}

TEST_F(CameraTest, MainCameraPrefersTheTagAndSkipsDisabledCameras) {
  Camera* plain = Make("plain");
  EXPECT_EQ(Camera::main(), plain);
  Camera* tagged = Make("tagged");
  tagged->gameObject()->tag = "MainCamera";
  EXPECT_EQ(Camera::main(), tagged);
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::main(), plain);
  plain->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  // The tagged camera was only disabled and the plain one is inactive. Destroying the first leaves
  // a camera in the scene that still must not be chosen.
  engine::DestroyImmediate(tagged->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, FieldsLoadFromAssets) {
  engine::Json node = engine::Json::parse(R"({"name": "Cam", "components": [{"type": "Camera", "fields": {
      "fieldOfView": 40, "rect": {"x": 0.1, "height": 0.5}, "depthTextureMode": 3}}]})");
  engine::GameObject* go = engine::Assets::BuildTemplateJson(node, "cam.json");
  ASSERT_TRUE(go);
  Camera* cam = go->GetComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->fieldOfView, 40.0f);
  // The asset names only x and height; y and width keep their defaults of 0 and 1.
  EXPECT_EQ(cam->rect, engine::Rect(0.1f, 0, 1, 0.5f));
  EXPECT_TRUE(engine::HasFlag(cam->depthTextureMode, engine::DepthTextureMode::Depth | engine::DepthTextureMode::DepthNormals));
  EXPECT_TRUE(engine::Assets::Errors().empty());
}

}  // namespace
