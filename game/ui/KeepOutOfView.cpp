/*
 * Each LateUpdate projects the sign's rectangle through the main camera, measures the share of the
 * view it covers and turns that into an opacity. Apply passes the opacity to the canvas group and
 * switches the meshes gathered in Awake, so a mesh added later is not affected.
 */
#include "ui/KeepOutOfView.h"

#include <algorithm>
#include <cmath>

#include <glm/vec3.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Mesh.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(KeepOutOfView)

void KeepOutOfView::Awake() {
  group_ = GetComponent<engine::CanvasGroup>();
  if (!group_) group_ = gameObject()->AddComponent<engine::CanvasGroup>();
  // Only the sign's own meshes: the group does not reach them.
  for (engine::MeshRenderer* r : GetComponentsInChildren<engine::MeshRenderer>(true)) meshes_.emplace_back(r);
}

float KeepOutOfView::Coverage(const engine::Camera& camera, glm::vec3 centre, glm::vec3 right, glm::vec3 up, glm::vec2 size) {
  const glm::vec3 dx = right * (0.5f * size.x), dy = up * (0.5f * size.y);
  const glm::vec3 corners[] = {centre - dx - dy, centre + dx - dy, centre + dx + dy, centre - dx + dy};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  int behind = 0;
  const engine::ViewportMapping toViewport(camera);
  for (const glm::vec3& c : corners) {
    const glm::vec3 v = toViewport(c);
    // A corner at or before the near plane has no usable projection, so it is counted instead of
    // widening the bounds.
    if (v.z <= camera.nearClipPlane) {
      ++behind;
      continue;
    }
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  if (behind == 4) return 0.0f;
  // Part of it in front and part behind: it reaches round the camera, as close as it gets.
  if (behind > 0) return 1.0f;
  // The area is that of the box around the projected corners, so a tilted sign counts for more
  // than its true outline. Clamping drops what lies off screen: x from -0.2 to 0.3 and y from 0.4
  // to 0.6 give 0.3 * 0.2 = 0.06, and a sign wholly past one edge gives 0.
  const float w = std::clamp(x1, 0.0f, 1.0f) - std::clamp(x0, 0.0f, 1.0f);
  const float h = std::clamp(y1, 0.0f, 1.0f) - std::clamp(y0, 0.0f, 1.0f);
  return std::max(0.0f, w) * std::max(0.0f, h);
}

void KeepOutOfView::LateUpdate() {
  const engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  const engine::Transform* t = transform();
  const float cover = Coverage(*camera, t->position(), t->right(), t->up(), Size);
  float a = 1.0f;
  // With the defaults, a cover of 0.06 gives (0.1 - 0.06) / 0.05 = 0.8. If FadeTo is not above
  // FadeFrom, the sign switches off at FadeTo without a fade, which also avoids dividing by zero.
  if (FadeTo > FadeFrom) a = std::clamp((FadeTo - cover) / (FadeTo - FadeFrom), 0.0f, 1.0f);
  else if (cover >= FadeTo) a = 0.0f;
  Apply(a);
}

void KeepOutOfView::Apply(float a) {
  // alpha_ starts at 1, so the group and the meshes are left as they are until the opacity first
  // changes.
  if (a == alpha_) return;
  alpha_ = a;
  if (group_) group_->alpha = a;
  for (const auto& r : meshes_)
    if (r) r->SetEnabled(a > 0.5f);
}

}  // namespace Project::Zarnick
