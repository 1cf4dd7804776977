/*
 * Builds small scenes out of game objects, runs CollectScene on them and checks the resulting draw
 * list: items with shape, colour and texture, views with their order and sky clearing, and the
 * light's sky colour. Nothing is rendered, so a failure here points at the collecting step and not
 * at the GPU side. The tests find their items by index, so the order in which objects are created
 * is part of what they expect.
 */
#include "engine/window/SceneDrawSource.h"

#include <gtest/gtest.h>

#include "engine/Assets.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

using namespace engine;
using engine::window::DrawList;
using engine::window::MeshShape;

namespace {

class SceneDrawSource : public ::testing::Test {
 protected:
  void SetUp() override { SceneManager::ResetAll(); }
  void TearDown() override {
    // The scene goes before the assets, because its renderers and mesh filters hold plain pointers
    // to meshes and materials that UnloadAll is about to drop.
    SceneManager::ResetAll();
    Assets::UnloadAll();
  }
  // Builds an object with a mesh filter and a renderer at the given position. A null material is
  // left unset on purpose, which is how a test gets a renderer without one.
  MeshRenderer* Make(const char* name, Mesh* mesh, Material* mat, glm::vec3 pos) {
    auto* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
    auto* r = go->AddComponent<MeshRenderer>();
    if (mat) r->SetSharedMaterial(mat);
    return r;
  }
  // The default queue of 2000 gives an opaque material; tests pass 3000 to have it treated as
  // transparent.
  Material* Mat(const char* name, Color c, int queue = 2000) {
    auto* m = Assets::Create<Material>(name);
    m->color = c;
    m->renderQueue = queue;
    return m;
  }
};

// Seven renderers are made and three must drop out: one on an inactive object, one disabled, and
// one whose mesh is empty. The four left keep their order of creation: a, ghost, bare, wedge.
TEST_F(SceneDrawSource, EnabledRenderersOnActiveObjectsWithTheirColoursAndPoses) {
  Mesh* cube = Mesh::GetPrimitive(PrimitiveType::Cube);
  Material* red = Mat("Red", {1, 0, 0, 1});
  Make("a", cube, red, {1, 2, 3});
  Make("hidden", cube, red, {0, 0, 0})->gameObject()->SetActive(false);
  Make("off", cube, red, {0, 0, 0})->SetEnabled(false);
  Material* ghost = Mat("Ghost", {1, 1, 1, 1}, 3000);
  auto* checker = Assets::Create<Texture2D>("Checker");
  ghost->mainTexture = checker;
  Make("ghost", cube, ghost, {0, 0, 5});
  Make("bare", Mesh::GetPrimitive(PrimitiveType::Sphere), nullptr, {0, 0, 0});
  auto* custom = Assets::Create<Mesh>("Wedge");
  custom->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  custom->triangles = {0, 1, 2};
  custom->RecalculateNormals();
  Make("wedge", custom, red, {0, 0, 0});
  Make("empty", Assets::Create<Mesh>("Empty"), red, {0, 0, 0});  // nothing to draw

  DrawList list;
  engine::window::CollectScene(list, 540, 960);
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[0].shape, MeshShape::Cube);
  // Column 3 of a glm matrix holds the translation, so this compares the object's position.
  EXPECT_EQ(glm::vec3(list.items[0].model[3]), glm::vec3(1, 2, 3));
  EXPECT_EQ(list.items[0].color, glm::vec4(1, 0, 0, 1));
  EXPECT_TRUE(list.items[0].castShadow);
  EXPECT_EQ(list.items[0].texture, nullptr);
  // The ghost material's own alpha is 1, so a value below 1 can only come from its queue of 3000.
  EXPECT_LT(list.items[1].color.a, 1.0f) << "transparent queue blends";
  EXPECT_EQ(list.items[1].texture, checker) << "the material's main texture";
  EXPECT_EQ(list.items[2].shape, MeshShape::Sphere);
  EXPECT_EQ(list.items[2].color, glm::vec4(1, 0, 1, 1)) << "missing material shows magenta";
  EXPECT_EQ(list.items[3].mesh, custom);
}

TEST_F(SceneDrawSource, CamerasByDepthAndOnlyTheFirstClearsTheSky) {
  auto makeCam = [](const char* name, float depth, Rect rect) {
    auto* cam = GameObject::Create(name)->AddComponent<Camera>();
    cam->depth = depth;
    cam->rect = rect;
    return cam;
  };
  // The overlay is created first but has the higher depth, so a list in order of creation would
  // fail: main at -1 has to come out as view 0 and the overlay at 5 as view 1.
  makeCam("overlay", 5, {0.5f, 0.5f, 0.5f, 0.5f});
  Camera* main = makeCam("main", -1, {0, 0, 1, 1});
  main->transform()->SetPosition({0, 5, -10});
  main->backgroundColor = Color(0.9f, 0.5f, 0.2f, 1);
  makeCam("off", 0, {0, 0, 1, 1})->SetEnabled(false);

  DrawList list;
  engine::window::CollectScene(list, 540, 960);
  ASSERT_EQ(list.views.size(), 2u);
  EXPECT_EQ(list.views[0].position, glm::vec3(0, 5, -10));
  EXPECT_TRUE(list.views[0].clearSky);
  EXPECT_FALSE(list.views[1].clearSky);
  // Entry 0 of allCameras() is expected to be the overlay, the first camera made, although it is
  // drawn last.
  EXPECT_EQ(list.views[1].pixelRect, Camera::allCameras()[0]->pixelRect());
  EXPECT_EQ(list.light.skyTop, glm::vec3(0.9f, 0.5f, 0.2f)) << "the scene's own background";
}

// The gate shader reads "_Float1" as how open the gate is: open shows the material's colour,
// closed a faint grey, halfway between the two; other shaders ignore the float.
TEST_F(SceneDrawSource, TheGateShaderShowsAClosedGateGreyAndFaint) {
  Mesh* cube = Mesh::GetPrimitive(PrimitiveType::Cube);
  Material* gate = Mat("GateGreen", {0.2f, 0.85f, 0.35f, 0.55f}, 3000);
  gate->shader = "Gate";
  gate->SetFloat("_Float1", 1.0f);
  MeshRenderer* open = Make("open", cube, gate, {0, 0, 0});
  MeshRenderer* closed = Make("closed", cube, gate, {3, 0, 0});
  MeshRenderer* half = Make("half", cube, gate, {6, 0, 0});
  // material() gives this renderer its own copy, so closing one gate leaves the others that share
  // GateGreen open. The last check of the test depends on this.
  closed->material()->SetFloat("_Float1", 0.0f);  // what a gate's close does
  half->material()->SetFloat("_Float1", 0.5f);
  Material* plain = Mat("Plain", {0.2f, 0.85f, 0.35f, 1});
  plain->SetFloat("_Float1", 0.0f);
  Make("plain", cube, plain, {9, 0, 0});

  DrawList list;
  engine::window::CollectScene(list, 540, 960);
  ASSERT_EQ(list.items.size(), 4u);
  const glm::vec4 o = list.items[0].color, c = list.items[1].color, h = list.items[2].color;
  EXPECT_NEAR(o.g, 0.85f, 1e-3f);
  EXPECT_NEAR(o.a, 0.55f, 1e-3f);
  EXPECT_NEAR(c.r, c.g, 1e-4f) << "grey";
  EXPECT_NEAR(c.g, c.b, 1e-4f);
  EXPECT_LT(c.a, 0.3f) << "faint";
  EXPECT_FALSE(list.items[1].castShadow);
  // Green minus red measures how much colour is left. Open gives 0.85 - 0.2 = 0.65 and grey gives
  // 0, so halfway has to fall strictly between them.
  EXPECT_GT(h.g - h.r, 0.0f);
  EXPECT_LT(h.g - h.r, o.g - o.r) << "halfway is paler than open";
  EXPECT_NEAR(list.items[3].color.g, 0.85f, 1e-3f) << "not a gate: the float means nothing";
  EXPECT_EQ(list.items[3].color.a, 1.0f);
  EXPECT_NEAR(open->sharedMaterial()->GetFloat("_Float1"), 1.0f, 0.0f) << "the shared material stays open";
}

}  // namespace
