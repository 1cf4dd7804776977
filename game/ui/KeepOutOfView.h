#pragma once
// A world-space sign over the road (the middle gate's slider and hint, the jackpot row's
// banner) that the camera passes close by. Seen from afar it reads at full strength; as the
// camera comes so close that the sign would cover more than `FadeFrom` of the view, it fades
// out, and from `FadeTo` on it is not drawn at all, so it never fills the screen. Its canvas
// fades through a group opacity; meshes on it (a board) are hidden once it has faded halfway.
#include <vector>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/camera/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/CanvasGroup.h"

namespace Project::Zarnick {

class KeepOutOfView : public engine::MonoBehaviour {
  ENGINE_COMPONENT(KeepOutOfView, engine::MonoBehaviour, Size, FadeFrom, FadeTo)

  glm::vec2 Size{1.0f, 1.0f};  // the sign's width and height in world units, centred on this object
  float FadeFrom = 0.05f;      // share of the view it may cover at full strength
  float FadeTo = 0.1f;         // share of the view at which it is gone

  void Awake() override;
  void LateUpdate() override;

  // Share of `camera`'s view (0..1) that a rectangle of `size` at `centre`, spanned by `right`
  // and `up`, covers; 1 when it reaches round the camera, 0 when it lies wholly behind it.
  static float Coverage(const engine::Camera& camera, glm::vec3 centre, glm::vec3 right, glm::vec3 up, glm::vec2 size);
  float alpha() const { return alpha_; }

 private:
  void Apply(float a);
  engine::Ref<engine::CanvasGroup> group_;
  std::vector<engine::Ref<engine::MeshRenderer>> meshes_;
  float alpha_ = 1.0f;
};

}  // namespace Project::Zarnick
