// Render model: material copies per renderer, primitive geometry, texture pixels and reading
// back from render targets, sprites, and the asset files that name them.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/geometric.hpp>

#include "TestScene.h"
#include "engine/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

#include <stb/stb_image_write.h>  // the implementation is built in StbImageWrite.cpp

namespace {

using engine::Color;
using engine::Material;
using engine::MeshRenderer;

// Every test starts with the fixture assets as root and an empty error list, so a test that moves
// the root to its own folder does not affect the next one.
class Render : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::Assets::SetRoot(std::string(ZARNICK_TEST_FIXTURES) + "/assets");
    engine::Assets::ClearErrors();
  }
  void TearDown() override {
    // The active target is static state, so it is reset even when a test stopped early on a failed
    // assertion.
    engine::RenderTexture::SetActive(nullptr);
    SceneTest::TearDown();
  }
  MeshRenderer* MakeRenderer(const char* name, Material* shared) {
    auto* r = engine::GameObject::Create(name)->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(shared);
    return r;
  }
};

TEST_F(Render, OwnMaterialChangesOneRendererAndSharedChangesAll) {
  auto* shared = engine::Assets::Create<Material>("Gate");
  shared->SetFloat("_Float1", 1);
  auto* a = MakeRenderer("a", shared);
  auto* b = MakeRenderer("b", shared);

  // The first material() call copies the shared material into this renderer's slot. From then on
  // sharedMaterial() on the same renderer returns that copy too, as checked below, while b still
  // names the asset.
  Material* own = a->material();
  ASSERT_NE(own, shared);
  EXPECT_EQ(a->material(), own) << "the copy is made once and kept";
  EXPECT_EQ(own->name, "Gate (Instance)");
  own->SetFloat("_Float1", 0);
  EXPECT_EQ(shared->GetFloat("_Float1"), 1);
  EXPECT_EQ(b->sharedMaterial(), shared);
  EXPECT_EQ(a->sharedMaterial(), own);

  shared->SetColor("_Color", Color(1, 0, 0));
  EXPECT_EQ(b->sharedMaterial()->color, Color(1, 0, 0));
  EXPECT_EQ(own->color, Color::white()) << "a copy does not follow the asset any more";

  // Putting an asset back into the slot frees the copy; a reference to it reads as none.
  engine::Ref<Material> ownRef(own);
  a->SetMaterial(shared);
  EXPECT_FALSE(ownRef);
  EXPECT_EQ(a->sharedMaterial(), shared);
}

TEST_F(Render, CopyOfARendererOwnsCopiesOfTheSourcesOwnMaterials) {
  auto* shared = engine::Assets::Create<Material>("Gate");
  auto* a = MakeRenderer("a", shared);
  // The extra renderer makes the object hold two components of one type, so the copy handed back
  // by Instantiate must be the counterpart of a, not of the one without slots.
  a->gameObject()->AddComponent<engine::MeshRenderer>();  // a second renderer, no slots
  a->material()->SetFloat("_Float1", 0.25f);

  auto* copy = engine::Instantiate(a);
  ASSERT_NE(copy->sharedMaterial(), nullptr);
  // Sharing the source's own material would tie both renderers together and leave the copy with a
  // dead material once the source is destroyed, which the end of the test provokes.
  EXPECT_NE(copy->sharedMaterial(), a->sharedMaterial());
  EXPECT_TRUE(copy->HasOwnMaterial(0));
  EXPECT_EQ(copy->sharedMaterial()->GetFloat("_Float1"), 0.25f);

  // A copy of a renderer that only names the asset keeps naming it.
  auto* plain = MakeRenderer("plain", shared);
  EXPECT_EQ(engine::Instantiate(plain)->sharedMaterial(), shared);

  engine::DestroyImmediate(a->gameObject());
  EXPECT_EQ(copy->sharedMaterial()->GetFloat("_Float1"), 0.25f) << "the copy's material outlives the source";
}

TEST_F(Render, MaterialParameters) {
  Material m;
  // Writing straight into the map bypasses SetFloat, yet HasProperty must see the entry.
  m.floats["_Float1"] = 1;
  EXPECT_TRUE(m.HasProperty("_Float1"));
  EXPECT_TRUE(m.HasProperty("_Color"));
  EXPECT_TRUE(m.HasProperty("_MainTex"));
  EXPECT_FALSE(m.HasProperty("_Float2"));
  // Reading an unset float gives 0, so only HasProperty can tell it from a stored 0.
  EXPECT_EQ(m.GetFloat("_Float2"), 0);
  auto before = m.version();
  m.SetFloat("_Float2", 3);
  EXPECT_TRUE(m.HasProperty("_Float2"));
  EXPECT_EQ(m.GetFloat("_Float2"), 3);
  // The version must grow on a change so that a holder of an older number can notice it.
  EXPECT_GT(m.version(), before);
  m.SetColor("_Tint", Color(0, 0, 1));
  EXPECT_EQ(m.GetColor("_Tint"), Color(0, 0, 1));
  engine::Texture2D t(1, 1);
  m.SetTexture("_Mask", &t);
  EXPECT_EQ(m.GetTexture("_Mask"), &t);
  EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
}

TEST_F(Render, TemplateNamesBuiltInMeshAndMaterialAsset) {
  auto* go = engine::Instantiate(engine::Assets::LoadTemplate("RenderGate"));
  ASSERT_NE(go, nullptr);
  // The message is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  auto* filter = go->GetComponent<engine::MeshFilter>();
  auto* renderer = go->GetComponent<MeshRenderer>();
  ASSERT_NE(filter->mesh(), nullptr);
  EXPECT_EQ(filter->mesh(), engine::Mesh::GetPrimitive(engine::PrimitiveType::Cube));
  // Six faces with four vertices each make 24: corners are not shared between faces, which lets
  // each face keep its own flat normal.
  EXPECT_EQ(filter->mesh()->vertexCount(), 24);
  Material* m = renderer->sharedMaterial();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shader, "Gate");
  EXPECT_EQ(m->GetFloat("_Float1"), 1);
  auto* tex = dynamic_cast<engine::Texture2D*>(m->mainTexture.get());
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width, 2);
  EXPECT_EQ(tex->height, 3);
  EXPECT_EQ(tex->filterMode, engine::FilterMode::Point);
  // Both sides are compared as Color32 because 0.5 has no exact 8-bit value: 0.5 * 255 is 127.5.
  EXPECT_EQ(engine::Color32::From(tex->GetPixel(1, 2)), engine::Color32::From(Color(1, 0.5f, 0, 1)));

  go->transform()->SetPosition({10, 0, 0});
  go->transform()->SetLocalScale({2, 2, 2});
  // The unit cube reaches 0.5 to each side; scaled by 2 and moved to x = 10 it spans 9 to 11.
  engine::Bounds b = renderer->bounds();
  EXPECT_FLOAT_EQ(b.min.x, 9);
  EXPECT_FLOAT_EQ(b.max.x, 11);
  // Held by reference, so the second search below sees the list after SetActive(false) has taken
  // the renderer out.
  auto& enabled = engine::Renderer::Enabled();
  EXPECT_NE(std::find(enabled.begin(), enabled.end(), renderer), enabled.end());
  go->SetActive(false);
  EXPECT_EQ(std::find(enabled.begin(), enabled.end(), renderer), enabled.end());
}

// Expected extent of the bounds per primitive; a flat shape has 0 on its thin axis.
struct PrimitiveCase {
  engine::PrimitiveType type;
  glm::vec3 size;
};

TEST_F(Render, PrimitivesHaveTheUsualSizesUnitNormalsAndOutwardWinding) {
  const PrimitiveCase cases[] = {
      {engine::PrimitiveType::Cube, {1, 1, 1}},     {engine::PrimitiveType::Sphere, {1, 1, 1}},
      {engine::PrimitiveType::Cylinder, {1, 2, 1}}, {engine::PrimitiveType::Capsule, {1, 2, 1}},
      {engine::PrimitiveType::Plane, {10, 0, 10}},  {engine::PrimitiveType::Quad, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    auto mesh = engine::Mesh::CreatePrimitive(c.type);
    SCOPED_TRACE(mesh->name);
    std::string problem;
    // Validation comes first because the loops below index the vertices through the triangle list
    // without checking.
    ASSERT_TRUE(mesh->Validate(&problem)) << problem;
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
    glm::vec3 size = mesh->bounds().size();
    EXPECT_NEAR(size.x, c.size.x, 1e-4f);
    EXPECT_NEAR(size.y, c.size.y, 1e-4f);
    EXPECT_NEAR(size.z, c.size.z, 1e-4f);
    for (const glm::vec3& n : mesh->normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    int faces = 0;
    for (size_t i = 0; i < mesh->triangles.size(); i += 3) {
      glm::vec3 a = mesh->vertices[mesh->triangles[i]], b = mesh->vertices[mesh->triangles[i + 1]],
                d = mesh->vertices[mesh->triangles[i + 2]];
      // The sum of the three corner normals is enough, since only the sign of its dot product with
      // the face normal is used.
      glm::vec3 n =
          mesh->normals[mesh->triangles[i]] + mesh->normals[mesh->triangles[i + 1]] + mesh->normals[mesh->triangles[i + 2]];
      // The cross product follows the winding. For a = (0,0,0), b = (0,1,0), d = (1,0,0) it is
      // (0,0,-1), so a triangle that looks clockwise from -z faces -z.
      glm::vec3 face = glm::cross(b - a, d - a);
      // Tested before the direction: a triangle without area has a zero cross product, whose dot
      // product would be misreported as facing inwards.
      ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
      ASSERT_GT(glm::dot(face, n), 0) << "triangle " << i / 3 << " faces inwards";
      ++faces;
    }
    // Without this an empty mesh would pass, as the loop over its triangles would never run.
    EXPECT_GT(faces, 0);
  }
  // The quad faces a camera that looks along +z.
  auto quad = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad);
  EXPECT_EQ(quad->normals[0], glm::vec3(0, 0, -1));
}

TEST_F(Render, MeshAssetWithBadIndicesIsEmptiedAndReported) {
  engine::LogCapture log;
  auto* mesh = engine::Assets::Get<engine::Mesh>("RenderBadMesh");
  ASSERT_NE(mesh, nullptr);
  // One bad index empties the whole mesh rather than dropping a triangle, so nothing later can
  // index past the vertices. The asset itself is still returned, not null.
  EXPECT_TRUE(mesh->triangles.empty());
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_TRUE(log.Contains("Mesh \"RenderBadMesh\": triangles[2]: index 7 outside the 3 vertices"));

  engine::Mesh own;
  own.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  own.triangles = {0, 1, 2};
  own.RecalculateNormals();
  EXPECT_EQ(own.normals[0], glm::vec3(0, 0, -1)) << "clockwise from -z faces -z";
}

TEST_F(Render, TexturePixelsRoundTripBottomRowFirst) {
  engine::Texture2D tex(3, 2);
  std::vector<Color> pixels;
  // Red rises from 0 to 1 while blue falls, so all six pixels differ and a swapped row or column
  // would show.
  for (int i = 0; i < 6; ++i) pixels.push_back(Color(i / 5.0f, 0, 1 - i / 5.0f, 1));
  auto v0 = tex.version();
  ASSERT_TRUE(tex.SetPixels(pixels));
  tex.Apply();
  EXPECT_GT(tex.version(), v0);
  auto back = tex.GetPixels();
  ASSERT_EQ(back.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(engine::Color32::From(back[i]), engine::Color32::From(pixels[i])) << i;
  // Pixels are stored as y * width + x: (2, 0) is index 2, and (0, 1) is index 3, the first of the
  // upper row.
  EXPECT_EQ(engine::Color32::From(tex.GetPixel(2, 0)), engine::Color32::From(pixels[2]));  // bottom row first
  EXPECT_EQ(engine::Color32::From(tex.GetPixel(0, 1)), engine::Color32::From(pixels[3]));

  // Outside the texture: clamped, or wrapped when asked.
  EXPECT_EQ(tex.GetPixel(5, 0), tex.GetPixel(2, 0));
  tex.wrapMode = engine::TextureWrapMode::Repeat;
  EXPECT_EQ(tex.GetPixel(3, 0), tex.GetPixel(0, 0));
  // Negative coordinates wrap as well: -1 becomes column 2 of 3 and row 1 of 2.
  EXPECT_EQ(tex.GetPixel(-1, -1), tex.GetPixel(2, 1));
  tex.SetPixel(7, 7, Color::black());  // ignored, no write outside the buffer

  engine::LogCapture log;
  // A list of the wrong length is refused as a whole; the first pixel, checked below, would have
  // turned black if part of it had been copied.
  EXPECT_FALSE(tex.SetPixels(std::vector<Color>(5, Color::black())));
  EXPECT_TRUE(log.Contains("5 pixels given for a 3x2 texture"));
  EXPECT_EQ(engine::Color32::From(tex.GetPixel(0, 0)), engine::Color32::From(pixels[0]));
}

TEST_F(Render, ReadPixelsCopiesFromTheActiveTargetAndClipsAtBothEdges) {
  engine::RenderTexture target(4, 4);
  target.Clear(Color(0, 1, 0, 1));
  // Mark the target's top-right pixel.
  auto& buf = target.colorBuffer();
  const size_t x = 3, y = 3, width = 4;
  // Four bytes per pixel, bottom row first: (3 * 4 + 3) * 4 = 60 is the red byte of the last
  // pixel. Setting it to 255 and the green byte after it to 0 turns green into red; blue and alpha
  // stay.
  const size_t topRight = (y * width + x) * 4;
  buf[topRight] = 255;
  buf[topRight + 1] = 0;

  engine::RenderTexture::SetActive(&target);
  EXPECT_EQ(engine::RenderTexture::active(), &target);
  engine::Texture2D tex(4, 4);
  ASSERT_TRUE(tex.ReadPixels(engine::Rect(0, 0, 4, 4), 0, 0));
  tex.Apply();
  EXPECT_EQ(tex.GetPixel(3, 3), Color(1, 0, 0, 1));
  EXPECT_EQ(tex.GetPixel(0, 0), Color(0, 1, 0, 1));

  engine::Texture2D part(2, 2);
  // Half of the source lies outside the target, half of the destination outside the texture.
  ASSERT_TRUE(part.ReadPixels(engine::Rect(3, 3, 2, 2), 0, 0));
  // The source rectangle covers columns and rows 3 and 4, but the target ends at 3. Only its pixel
  // (3, 3) exists, and it lands at (0, 0); the call still succeeds.
  EXPECT_EQ(part.GetPixel(0, 0), Color(1, 0, 0, 1));
  EXPECT_EQ(part.GetPixel(1, 1), Color::clear()) << "outside the target: left as it was";

  target.Release();
  EXPECT_FALSE(target.IsCreated());
  EXPECT_EQ(engine::RenderTexture::active(), nullptr) << "releasing the active target leaves the screen active";

  engine::LogCapture log;
  // With no active target the read fails and logs, and the texture keeps the pixels from the
  // earlier read.
  EXPECT_FALSE(tex.ReadPixels(engine::Rect(0, 0, 4, 4), 0, 0));
  EXPECT_TRUE(log.Contains("no render target to read from"));
  EXPECT_EQ(tex.GetPixel(3, 3), Color(1, 0, 0, 1));
}

TEST_F(Render, PngFilesLoadUprightAndBadFilesFallBackToTheColour) {
  auto dir = std::filesystem::temp_directory_path() / "zarnick-render-test";
  std::filesystem::create_directories(dir / "data");
  // 2 x 2, written top row first: red, green / blue, white.
  const unsigned char png[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  // The last argument is the row stride: 2 pixels of 4 bytes make 8.
  ASSERT_TRUE(stbi_write_png((dir / "pic.png").c_str(), 2, 2, 4, png, 8));
  // Each temporary stream closes at the end of its statement, so the files are complete before the
  // assets are loaded.
  std::ofstream(dir / "broken.png") << "not a png";
  std::ofstream(dir / "data" / "Pic.json") << R"({"type": "Texture2D", "fields": {"file": "pic.png"}})";
  std::ofstream(dir / "data" / "Broken.json")
      << R"({"type": "Texture2D", "fields": {"file": "broken.png", "color": [0, 0, 1, 1]}})";
  engine::Assets::SetRoot(dir);

  auto* pic = engine::Assets::Get<engine::Texture2D>("Pic");
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->width, 2);
  // Blue is third in the array, the start of the lower row, so loading must flip the rows to put
  // it at y = 0.
  EXPECT_EQ(pic->GetPixel(0, 0), Color(0, 0, 1, 1));  // bottom-left
  EXPECT_EQ(pic->GetPixel(0, 1), Color(1, 0, 0, 1));  // top-left

  engine::LogCapture log;
  auto* broken = engine::Assets::Get<engine::Texture2D>("Broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(log.Contains("Texture2D \"Broken\": broken.png: not a readable PNG"));
  // The blue comes from the "color" field of the asset, which stands in when the file cannot be
  // decoded.
  EXPECT_EQ(broken->GetPixel(0, 0), Color(0, 0, 1, 1));
  std::filesystem::remove_all(dir);
}

TEST_F(Render, TextureFilesOutsideTheAssetFolderAreRefused) {
  engine::LogCapture log;
  auto* t = engine::Assets::Get<engine::Texture2D>("RenderEscaping");
  // A refused path still yields a usable texture filled with its fallback colour, not a null
  // asset.
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(log.Contains("../../outside.png: the file must lie inside the asset folder"));
  EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 1, 1));
}

TEST_F(Render, SpriteRectangles) {
  engine::Texture2D tex(64, 32);
  auto whole = engine::Sprite::Create(&tex, engine::Rect(0, 0, 64, 32));
  EXPECT_EQ(whole->rect(), engine::Rect(0, 0, 64, 32));
  EXPECT_EQ(whole->uvRect(), engine::Rect(0, 0, 1, 1));
  EXPECT_EQ(whole->pivot, glm::vec2(0.5f));
  engine::Sprite part;
  part.texture = &tex;
  part.offset = {16, 8};
  part.size = {32, 16};
  // Offset and size are divided by the texture's 64 x 32: 16/64 and 8/32 give 0.25, 32/64 and
  // 16/32 give 0.5.
  EXPECT_EQ(part.uvRect(), engine::Rect(0.25f, 0.25f, 0.5f, 0.5f));
  engine::Sprite solid;  // no texture: drawn white
  EXPECT_EQ(solid.textureOrWhite(), engine::Texture2D::whiteTexture());
  EXPECT_EQ(solid.rect(), engine::Rect(0, 0, 4, 4));
}

}  // namespace
