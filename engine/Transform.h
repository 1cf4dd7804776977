#pragma once
// Position, rotation and scale of a GameObject, local to its parent, with world getters and
// setters. Left-handed, +Y up, +Z forward, +X right; Euler angles in degrees applied Z, then
// X, then Y. The world matrix is cached and invalidated down the hierarchy; every change bumps
// a version that the physics module compares to know which colliders moved.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

glm::quat QuatFromEuler(glm::vec3 eulerDegrees);   // q = yaw(y) * pitch(x) * roll(z)
glm::vec3 EulerFromQuat(const glm::quat& q);       // x in 0..360 (from [-90, 90]), y, z in 0..360

class Transform final : public Component {
 public:
  ENGINE_COMPONENT(Transform, Component)

  Transform() = default;
  ~Transform() override;

  // Local pose.
  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  glm::vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalPosition(glm::vec3 p);
  void SetLocalRotation(glm::quat q);
  void SetLocalScale(glm::vec3 s);
  void SetLocalEulerAngles(glm::vec3 e) { SetLocalRotation(QuatFromEuler(e)); }

  // World pose.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  glm::vec3 lossyScale() const;  // product of the local scales up the chain
  void SetPosition(glm::vec3 p);
  void SetRotation(glm::quat q);
  void SetEulerAngles(glm::vec3 e) { SetRotation(QuatFromEuler(e)); }
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const;
  glm::vec3 TransformDirection(glm::vec3 d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(glm::vec3 d) const { return glm::inverse(rotation()) * d; }
  glm::vec3 TransformVector(glm::vec3 v) const;

  void Translate(glm::vec3 delta, bool relativeToSelf = true);
  void Rotate(glm::vec3 eulerDegrees, bool relativeToSelf = true);
  void LookAt(glm::vec3 worldPoint, glm::vec3 worldUp = {0, 1, 0});

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Keeps world position, rotation and (as far as a uniform scale allows) scale when
  // worldPositionStays; otherwise keeps the local values.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view path) const;  // "a/b/c", direct children first
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();

  // Changes whenever this transform's world pose may have changed.
  uint64_t version() const { return version_; }

 private:
  friend class GameObject;
  friend class SceneManager;
  friend struct SceneAccess;
  void MarkDirty();
  void AttachTo(Transform* newParent, int index = -1);

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable glm::mat4 world_{1.0f};
  // The inverse of world_, kept while the pose stands: children placed in world space and
  // objects given back to a pool each need it, often several in one frame.
  mutable glm::mat4 worldInverse_{1.0f};
  mutable bool worldDirty_ = true;
  mutable bool inverseDirty_ = true;
  uint64_t version_ = 1;
};

}  // namespace engine
