/*
 * Helpers that reset, copy and blend transforms, and that list, destroy, move or search their
 * children. The blends read all their inputs before writing, because the target may also be the
 * start. Both destroy methods work from the list made by ChildrenInRange, not from the live
 * hierarchy.
 */
#include "ExtTransform.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtx/rotate_vector.hpp>

#include "engine/Log.h"
#include "engine/SceneManager.h"

using engine::Transform;

namespace Stellkit {

namespace {

// The weight is clamped here, while position and rotation use it as given: at t = 1.5 they
// overshoot and the scale stops at its end value.
glm::vec3 BlendScale(const Transform* from, const Transform* to, float t) {
  const glm::vec3 a = from->lossyScale();
  return a + std::clamp(t, 0.0f, 1.0f) * (to->lossyScale() - a);
}

}  // namespace

void ExtTransform::ResetTransform(Transform* trans, bool resetScale) {
  trans->SetLocalPosition(glm::vec3(0.0f));
  trans->SetLocalEulerAngles(glm::vec3(0.0f));
  if (resetScale) trans->SetLocalScale(glm::vec3(1.0f));
}

void ExtTransform::SetTransform(Transform* trans, const Transform* to, bool resetScale) {
  trans->SetPosition(to->position());
  trans->SetEulerAngles(to->eulerAngles());
  if (resetScale) trans->SetLocalScale(to->lossyScale());
}

// A quaternion and its negative are the same rotation, so flipping b when the dot product is
// negative takes the shorter way round. The weighted sum is not of unit length, hence the
// normalize.
glm::quat ExtTransform::NlerpUnclamped(const glm::quat& a, const glm::quat& b, float t) {
  const glm::quat end = glm::dot(a, b) < 0.0f ? -b : b;
  return glm::normalize(a * (1.0f - t) + end * t);
}

// Direction and length are blended separately: from (2,0,0) to (0,4,0) at t = 0.5 the length is 3
// and the turn 45 degrees, about (2.12, 2.12, 0).
glm::vec3 ExtTransform::SlerpUnclamped(glm::vec3 a, glm::vec3 b, float t) {
  const float la = glm::length(a), lb = glm::length(b);
  // A vector of almost no length has no usable direction, so this case blends in a straight line
  // and avoids dividing by zero.
  if (la < 1e-6f || lb < 1e-6f) return a + (b - a) * t;
  const glm::vec3 da = a / la, db = b / lb;
  // Rounding can push the dot product just past 1, where acos would return NaN.
  const float angle = std::acos(std::clamp(glm::dot(da, db), -1.0f, 1.0f));
  const float length = la + (lb - la) * t;
  if (angle < 1e-6f) return da * length;
  // The cross product vanishes for opposite directions too. The fallback crosses with the x axis
  // unless da lies close to it, since that product would nearly vanish as well.
  glm::vec3 axis = glm::cross(da, db);
  if (glm::length(axis) < 1e-6f) {
    // Opposite directions: any perpendicular axis is as good as another.
    axis = glm::cross(da, std::abs(da.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
  }
  return glm::rotate(da, angle * t, glm::normalize(axis)) * length;
}

void ExtTransform::Lerp(Transform* trans, const Transform* from, const Transform* to, float t, bool scale) {
  const glm::vec3 p0 = from->position();
  const glm::quat r0 = from->rotation();
  // Taken before the pose is written, since LerpTo passes the same transform as trans and from.
  const glm::vec3 s = scale ? BlendScale(from, to, t) : glm::vec3(0.0f);
  trans->SetPositionAndRotation(p0 + (to->position() - p0) * t, NlerpUnclamped(r0, to->rotation(), t));
  if (scale) trans->SetLocalScale(s);
}

// Starts from the current pose, so repeated calls close in on the target: at t = 0.5 a distance of
// 8 becomes 4, then 2.
void ExtTransform::LerpTo(Transform* trans, const Transform* to, float t, bool scale) { Lerp(trans, trans, to, t, scale); }

void ExtTransform::SlerpTo(Transform* trans, const Transform* to, float t, bool scale) {
  const glm::vec3 s = scale ? BlendScale(trans, to, t) : glm::vec3(0.0f);
  // Positions are treated as vectors from the world origin, so the path curves around that point.
  trans->SetPositionAndRotation(SlerpUnclamped(trans->position(), to->position(), t),
                                glm::slerp(trans->rotation(), to->rotation(), t));
  if (scale) trans->SetLocalScale(s);
}

// Skips startAfter children at the front and endBefore at the back: with 5 children, 1 and 1 give
// indices 1 to 3. endBefore must not be negative, or the index would run past the last child.
std::vector<engine::GameObject*> ExtTransform::ChildrenInRange(Transform* trans, int startAfter, int endBefore) {
  std::vector<engine::GameObject*> out;
  const int end = trans->childCount() - endBefore;
  for (int i = std::max(startAfter, 0); i < end; ++i) out.push_back(trans->GetChild(i)->gameObject());
  return out;
}

void ExtTransform::DestroyChildren(Transform* trans, int startAfter, int endBefore) {
  for (engine::GameObject* go : ChildrenInRange(trans, startAfter, endBefore)) engine::Destroy(go);
}

void ExtTransform::DestroyChildrenImmediate(Transform* trans, int startAfter, int endBefore) {
  // Immediate destruction can run code that removes a later sibling, so each object is held by a
  // Ref and tested again just before its turn.
  std::vector<engine::Ref<engine::GameObject>> doomed;
  for (engine::GameObject* go : ChildrenInRange(trans, startAfter, endBefore)) doomed.emplace_back(go);
  for (auto& go : doomed)
    if (go) engine::DestroyImmediate(go.get());
}

void ExtTransform::RemapChildren(Transform* trans, const Transform* target, int startAfter, int endBefore) {
  // A target with fewer children leaves the rest where they are.
  const int end = std::min(trans->childCount() - endBefore, target->childCount());
  // Children are paired by index and only their local position is copied.
  for (int i = std::max(startAfter, 0); i < end; ++i) trans->GetChild(i)->SetLocalPosition(target->GetChild(i)->localPosition());
}

Transform* ExtTransform::GetChildLast(const Transform* trans) {
  return trans->childCount() == 0 ? nullptr : trans->GetChild(trans->childCount() - 1);
}

// Tests the direct children first, then searches each child's branch in turn, so a deep match
// under the first child wins over a shallower one under the second. The starting transform itself
// is not tested.
Transform* ExtTransform::FindChildRecursive(Transform* trans, std::string_view name) {
  for (Transform* child : trans->children())
    if (child->gameObject()->name == name) return child;
  for (Transform* child : trans->children())
    if (Transform* found = FindChildRecursive(child, name)) return found;
  return nullptr;
}

Transform* ExtTransform::FindChildDeep(Transform* trans, std::string_view name) {
  Transform* found = FindChildRecursive(trans, name);
  if (!found) engine::Log::Error(trans->gameObject()->name + ":FindChildDeep:null:" + std::string(name), trans);
  return found;
}

// Lists each child ahead of its own descendants. Leaving out an inactive child also leaves out its
// whole branch.
std::vector<Transform*> ExtTransform::GetChildren(const Transform* trans, bool recursive, bool includeInactive) {
  std::vector<Transform*> out;
  for (Transform* child : trans->children()) {
    if (!includeInactive && !child->gameObject()->activeSelf()) continue;
    out.push_back(child);
    if (recursive)
      for (Transform* below : GetChildren(child, true, true)) out.push_back(below);
  }
  return out;
}

}  // namespace Stellkit
