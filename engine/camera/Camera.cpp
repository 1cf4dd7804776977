/*
 * Keeps the list of enabled cameras and converts points between world, viewport and screen pixels.
 * World points pass through ViewportMapping, which applies the view and projection matrices, and
 * then through pixelRect when pixels are wanted. ScreenToWorldPoint goes the other way by
 * trigonometry instead of inverting the matrices, and ScreenPointToRay builds on it. The list is
 * shared, and its order decides main() when no tag matches.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Application.h"
#include "engine/GameObject.h"

namespace engine {

ENGINE_REGISTER_TYPE(Camera)

void Camera::OnEnable() {
  if (std::find(cameras_.begin(), cameras_.end(), this) == cameras_.end()) cameras_.push_back(this);
}

void Camera::OnDisable() { std::erase(cameras_, this); }

Camera* Camera::main() {
  for (Camera* c : cameras_)
    if (c->gameObject()->CompareTag("MainCamera")) return c;
  return cameras_.empty() ? nullptr : cameras_.front();
}

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

void Camera::SetPixelRect(Rect pixels) {
  // Counting at least one pixel keeps a zero-sized window from causing a division by zero.
  const float w = static_cast<float>(std::max(Screen::width, 1)), h = static_cast<float>(std::max(Screen::height, 1));
  rect = {pixels.x / w, pixels.y / h, pixels.width / w, pixels.height / h};
}

float Camera::aspect() const {
  const Rect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

glm::mat4 Camera::viewMatrix() const {
  // The inverse of the camera's pose without scale: a scaled parent must not squash the view.
  const Transform* t = transform();
  const glm::mat4 pose = glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
  return glm::inverse(pose);
}

glm::mat4 Camera::projectionMatrix() const {
  const float nearP = std::max(nearClipPlane, 1e-4f);
  // The far plane is held beyond the near one, as equal planes would divide by zero in the
  // projection: near 0.3 with far 0.1 gives a far plane of 0.301.
  const float farP = std::max(farClipPlane, nearP + 1e-3f);
  return glm::perspectiveLH_NO(glm::radians(std::clamp(fieldOfView, 1e-3f, 179.0f)), aspect(), nearP, farP);
}

ViewportMapping::ViewportMapping(const Camera& camera) : view_(camera.viewMatrix()), projection_(camera.projectionMatrix()) {}

glm::vec3 ViewportMapping::operator()(glm::vec3 world) const {
  const glm::vec4 view = view_ * glm::vec4(world, 1.0f);
  const glm::vec4 clip = projection_ * view;
  // w is the view depth; a point in the camera's own plane has no projection.
  const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  // Maps -1..1 to 0..1, so a ratio of 0.5 becomes 0.75. The z returned is the view depth, not the
  // clip depth, because ScreenToWorldPoint takes that depth back.
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 world) const { return ViewportMapping(*this)(world); }

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screen) const {
  const Rect r = pixelRect();
  const float nx = r.width > 0.0f ? (screen.x - r.x) / r.width * 2.0f - 1.0f : 0.0f;
  const float ny = r.height > 0.0f ? (screen.y - r.y) / r.height * 2.0f - 1.0f : 0.0f;
  // Half the visible height at depth 1. For 60 degrees it is about 0.577, so at depth 10 the top
  // edge lies 5.77 units above the axis.
  const float halfH = std::tan(glm::radians(fieldOfView) * 0.5f);
  const glm::vec3 local(nx * screen.z * halfH * aspect(), ny * screen.z * halfH, screen.z);
  const Transform* t = transform();
  return t->position() + t->rotation() * local;
}

Ray Camera::ScreenPointToRay(glm::vec3 screen) const {
  const glm::vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
  const glm::vec3 farPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1.0f});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace engine
