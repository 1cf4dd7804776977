#pragma once
// Forward renderer on OpenGL 3.3 core: a sky gradient, lit meshes (material colour times main
// texture) with a soft shadow from one directional light, alpha-blended meshes, the interface
// of world-space canvases (depth-tested) and round particle billboards.
// Needs a current GL context for its whole life (created by the window host).
//
// Batching. A frame is prepared on the CPU first, then submitted. Preparing resolves each
// item's mesh and texture and writes one instance record per drawn mesh (model matrix, colour,
// normal matrix; for the shadow pass the light's MVP) into one buffer, grouped into batches
// that each become one instanced draw:
// - shadow casters by mesh (a depth-only pass ends the same in any order);
// - opaque meshes by mesh and texture, groups in the order their first item appears (the
//   depth test decides what shows; first-appearance order keeps ties as repeatable as the
//   scene's order, never dependent on addresses);
// - see-through meshes sorted far to near per view, as before, and only runs of neighbours
//   with the same mesh and texture merged, so the blending order is unchanged.
// Every value a shader reads is the one it read per draw before (the same matrices, computed
// the same way), so batching changes the number of draw calls, not the picture.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/Ref.h"
#include "engine/render/Mesh.h"

#include "engine/window/DrawList.h"
#include "engine/window/GlTextureCache.h"

namespace engine::window {

class GlRenderer {
 public:
  GlRenderer() = default;
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles shaders and uploads the primitive meshes; false with error() set on failure.
  bool Init();
  void Shutdown();
  // Draws every view of the list into the default framebuffer of size w x h (pixels).
  void Render(const DrawList& list, int width, int height);
  const std::string& error() const { return error_; }

  struct Stats {
    int meshesDrawn = 0;  // mesh instances in the lit passes
    int billboardsDrawn = 0;
    int worldUiBatchesDrawn = 0;
    int drawCalls = 0;         // every glDraw* call of the frame, the shadow pass included
    double submitCpuMs = 0;    // this thread's CPU time inside the GL calls of the frame
  };
  const Stats& lastStats() const { return stats_; }
  // GPU copies of textures, shared with the interface drawing.
  GlTextureCache& textures() { return textures_; }

 private:
  struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  // What the per-instance attributes (locations 3-10) read.
  struct Instance {
    glm::mat4 model{1.0f};  // the model matrix; in the shadow pass the light's MVP
    glm::vec4 color{1.0f};
    glm::mat3 normalMat{1.0f};
  };
  // Instances [first, first + count) of one mesh with one texture: one instanced draw.
  struct Batch {
    const GpuMesh* mesh = nullptr;
    uint32_t texture = 0;
    uint32_t first = 0, count = 0;
  };
  void Prepare(const DrawList& list, const glm::mat4& lightViewProj);
  void DrawBatches(const std::vector<Batch>& batches, bool textured);

  const GpuMesh* MeshFor(const DrawItem& item);
  void Upload(GpuMesh& m, const MeshData& data);
  void Free(GpuMesh& m);
  void CollectUnusedMeshes();

  void DrawShadowMap();  // the prepared shadow batches
  void DrawView(const DrawList& list, size_t viewIndex, const glm::mat4& lightViewProj, int width, int height);
  void DrawSky(const DrawLight& light);
  void DrawBillboards(const std::vector<DrawBillboard>& sorted, const engine::window::DrawView& view);
  void DrawWorldUi(const DrawList& list, const engine::window::DrawView& view);
  glm::mat4 LightViewProjection(const DrawList& list) const;

  bool ready_ = false;
  std::string error_;
  std::array<GpuMesh, static_cast<size_t>(MeshShape::Count)> meshes_{};
  uint32_t meshProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0, billboardProgram_ = 0, worldUiProgram_ = 0;
  uint32_t worldUiVao_ = 0, worldUiVbo_ = 0, worldUiIbo_ = 0;
  uint32_t emptyVao_ = 0;
  uint32_t billboardVao_ = 0, billboardVbo_ = 0;
  uint32_t shadowFbo_ = 0, shadowTex_ = 0;
  uint32_t instanceVbo_ = 0;
  // The prepared frame.
  std::vector<Instance> instances_;
  std::vector<Batch> shadowBatches_, opaqueBatches_;
  std::vector<std::vector<Batch>> blendedBatches_;          // per view
  std::vector<std::vector<DrawBillboard>> billboardsByView_;  // per view, far to near
  int shadowSize_ = 2048;
  Stats stats_;
  GlTextureCache textures_;

  // GPU copies of meshes with geometry of their own, uploaded again when their version changes
  // and freed once the mesh is gone or has not been drawn for a while.
  struct CachedMesh {
    Ref<Mesh> mesh;
    uint64_t version = 0;
    GpuMesh gpu;
    uint64_t lastUsed = 0;
  };
  std::map<const Mesh*, CachedMesh> meshCache_;
  uint64_t frame_ = 0;
};

}  // namespace engine::window
