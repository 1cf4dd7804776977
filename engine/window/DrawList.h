#pragma once
// What the renderer draws in one frame, gathered from the scene before any GL call: the view,
// the light, the meshes with their colours and the particle billboards. Keeping the scene walk
// apart from the GL code lets the walk be tested without a context and lets tests submit a
// known scene directly.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/Rect.h"
#include "engine/window/PrimitiveMeshes.h"

namespace engine {
class Mesh;
class Texture;
}  // namespace engine

namespace engine::window {

struct DrawView {
  glm::mat4 view{1.0f};        // world -> camera (left-handed, camera looks along +Z)
  glm::mat4 projection{1.0f};  // camera -> clip
  glm::vec3 position{0.0f};
  glm::vec3 forward{0, 0, 1};
  Rect pixelRect{0, 0, 0, 0};  // viewport, origin bottom-left; empty means the whole window
  bool clearSky = true;        // clear with the sky gradient (the first camera of the frame)
};

struct DrawLight {
  glm::vec3 direction{0.35f, -0.85f, 0.4f};  // the way the light travels
  glm::vec3 color{1.0f, 0.97f, 0.92f};
  glm::vec3 skyAmbient{0.62f, 0.70f, 0.82f};
  glm::vec3 groundAmbient{0.42f, 0.38f, 0.36f};
  glm::vec3 skyTop{0.36f, 0.66f, 0.98f};
  glm::vec3 skyHorizon{0.80f, 0.91f, 1.0f};
  glm::vec3 fogColor{0.80f, 0.91f, 1.0f};
  float fogStart = 60.0f;
  float fogEnd = 160.0f;
  float shadowRadius = 30.0f;       // half size of the shadowed region around the focus
  float shadowFocusDistance = 14.0f;  // how far ahead of the camera that region is centred
};

struct DrawItem {
  MeshShape shape = MeshShape::Cube;
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  bool castShadow = true;
  const Mesh* mesh = nullptr;  // geometry of its own (drawn instead of `shape` when set)
  Texture* texture = nullptr;  // main texture, multiplied with `color`; none draws the colour alone
};

struct DrawBillboard {
  glm::vec3 position{0.0f};
  float size = 0.2f;
  glm::vec4 color{1.0f};
};

// Interface elements of world-space canvases (gate amounts, cube health, floating values) as
// triangles in the world: drawn after the meshes with the depth test on, so a wall or a cube
// hides the texts behind it as it hides any other object.
struct WorldUiVertex {
  glm::vec3 position{0.0f};
  float u = 0, v = 0;
  uint32_t color = 0xffffffffu;  // RGBA, 8 bits each, red in the lowest byte
};

struct WorldUiBatch {
  uint32_t texture = 0;  // GL texture name (the font atlas or a sprite's texture)
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct WorldUi {
  std::vector<WorldUiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<WorldUiBatch> batches;  // back to front, canvas by canvas
  void Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  bool empty() const { return batches.empty(); }
};

struct DrawList {
  std::vector<DrawView> views;  // drawn in order (cameras by depth)
  DrawLight light;
  std::vector<DrawItem> items;
  std::vector<DrawBillboard> billboards;
  WorldUi worldUi;
  void Clear() {
    views.clear();
    items.clear();
    billboards.clear();
    worldUi.Clear();
    light = DrawLight{};
  }
};

}  // namespace engine::window
