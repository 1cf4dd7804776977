#include "engine/window/SceneDrawSource.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine::window {
namespace {

bool ToShape(PrimitiveType type, MeshShape& out) {
  switch (type) {
    case PrimitiveType::Cube: out = MeshShape::Cube; return true;
    case PrimitiveType::Sphere: out = MeshShape::Sphere; return true;
    case PrimitiveType::Cylinder: out = MeshShape::Cylinder; return true;
    case PrimitiveType::Capsule: out = MeshShape::Capsule; return true;
    case PrimitiveType::Plane: out = MeshShape::Plane; return true;
    case PrimitiveType::Quad: out = MeshShape::Quad; return true;
    case PrimitiveType::None: break;
  }
  return false;
}

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// The "Gate" shader's look: its "_Float1" says how open the gate is, from 1 (the material's
// colour as set) to 0 (closed: greyed and faded, so a gate already passed reads as spent).
glm::vec4 GateLook(const Material& mat) {
  const float open = std::clamp(mat.GetFloat("_Float1"), 0.0f, 1.0f);
  const glm::vec4 c = mat.color.vec();
  const float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  const glm::vec3 closed(0.45f + 0.3f * luma);
  return {glm::mix(closed, glm::vec3(c), open), glm::mix(std::min(c.a, 0.22f), c.a, open)};
}

}  // namespace

void CollectScene(DrawList& list, int screenWidth, int screenHeight) {
  (void)screenWidth;
  (void)screenHeight;  // cameras read the screen size themselves (pixelRect)
  std::vector<Camera*> cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  bool first = true;
  for (Camera* cam : cameras) {
    if (!cam->isActiveAndEnabled()) continue;
    DrawView v;
    v.view = cam->viewMatrix();
    v.projection = cam->projectionMatrix();
    v.position = cam->transform()->position();
    v.forward = cam->transform()->forward();
    v.pixelRect = cam->pixelRect();
    v.clearSky = first;
    if (first) {
      // A scene that picked its own background gets a gradient of it; the stock colour keeps
      // the bright default sky.
      if (!(cam->backgroundColor == Camera().backgroundColor)) {
        glm::vec3 bg = Rgb(cam->backgroundColor);
        list.light.skyTop = bg;
        list.light.skyHorizon = glm::mix(bg, glm::vec3(1.0f), 0.45f);
        list.light.fogColor = list.light.skyHorizon;
      }
    }
    first = false;
    list.views.push_back(v);
  }

  for (Renderer* r : Renderer::Enabled()) {
    auto* mr = dynamic_cast<MeshRenderer*>(r);
    if (!mr || !mr->isActiveAndEnabled()) continue;
    auto* filter = mr->GetComponent<MeshFilter>();
    Mesh* mesh = filter ? filter->mesh() : nullptr;
    if (!mesh) continue;
    DrawItem item;
    if (!ToShape(mesh->primitive, item.shape)) {
      if (mesh->vertices.empty() || mesh->triangles.empty()) continue;
      item.mesh = mesh;
    }
    item.model = mr->transform()->localToWorldMatrix();
    Material* mat = mr->sharedMaterial();
    Color c = mat ? mat->color : Color(1.0f, 0.0f, 1.0f, 1.0f);  // no material: the classic magenta
    item.color = mat && mat->shader == "Gate" ? GateLook(*mat) : c.vec();
    if (mat) item.texture = mat->mainTexture.get();
    // The transparent queue blends even at full alpha, so fades that start at 1 do not pop.
    if (mat && mat->renderQueue >= 3000 && item.color.a >= 0.999f) item.color.a = 0.998f;
    item.castShadow = item.color.a >= 0.5f;
    list.items.push_back(item);
  }
}

}  // namespace engine::window
