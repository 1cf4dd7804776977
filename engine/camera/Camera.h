#pragma once
// A perspective camera looking along its transform's +Z (left-handed, +Y up). The viewport is
// kept normalised (`rect`, 0..1 of the screen) so that it follows window resizes; `pixelRect`
// reads and writes it in pixels, origin bottom-left.
//
// The matrices pair with each other: viewMatrix() maps world to camera space (+Z forward) and
// projectionMatrix() maps camera space to OpenGL clip space (depth -1..1), so a renderer can
// use projection * view directly.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/camera/RectField.h"

namespace engine {

enum class DepthTextureMode : uint32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
  return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr DepthTextureMode operator&(DepthTextureMode a, DepthTextureMode b) {
  return static_cast<DepthTextureMode>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(DepthTextureMode value, DepthTextureMode flag) {
  return (static_cast<uint32_t>(value) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera;

// WorldToViewportPoint for many points seen by a camera that does not move meanwhile: the view
// and projection are worked out once, the points mapped with exactly the same arithmetic.
class ViewportMapping {
 public:
  explicit ViewportMapping(const Camera& camera);
  glm::vec3 operator()(glm::vec3 world) const;

 private:
  glm::mat4 view_, projection_;
};

class Camera : public Behaviour {
 public:
  ENGINE_COMPONENT(Camera, Behaviour, fieldOfView, nearClipPlane, farClipPlane, rect, depth, depthTextureMode, backgroundColor)

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Rect rect{0, 0, 1, 1};      // normalised viewport
  float depth = 0.0f;         // draw order among cameras: lower first
  DepthTextureMode depthTextureMode = DepthTextureMode::None;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

  // The first enabled camera tagged "MainCamera", else the first enabled camera; null if none.
  static Camera* main();
  // Enabled cameras in enabling order.
  static const std::vector<Camera*>& allCameras() { return cameras_; }

  Rect pixelRect() const;
  void SetPixelRect(Rect pixels);
  int pixelWidth() const { return static_cast<int>(pixelRect().width); }
  int pixelHeight() const { return static_cast<int>(pixelRect().height); }
  float aspect() const;

  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix() const;

  // Screen points are pixels (origin bottom-left) with z = distance in front of the camera
  // along its forward axis; a point behind the camera gets a negative z.
  glm::vec3 WorldToScreenPoint(glm::vec3 world) const;
  glm::vec3 ScreenToWorldPoint(glm::vec3 screen) const;
  glm::vec3 WorldToViewportPoint(glm::vec3 world) const;
  Ray ScreenPointToRay(glm::vec3 screen) const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline std::vector<Camera*> cameras_;
};

}  // namespace engine
