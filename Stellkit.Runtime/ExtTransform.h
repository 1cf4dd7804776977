#pragma once
// Helpers on scene transforms: resetting and copying poses, blending between two transforms,
// and walking, searching and pruning children.
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Stellkit {

class ExtTransform {
 public:
  static void ResetTransform(engine::Transform* trans, bool resetScale = true);
  // World pose of `to`; with resetScale the local scale becomes the world scale of `to`.
  static void SetTransform(engine::Transform* trans, const engine::Transform* to, bool resetScale = true);
  // Position and rotation blended unclamped by t (rotation along the shorter way); with
  // `scale`, the local scale is blended between the world scales, clamped.
  static void Lerp(engine::Transform* trans, const engine::Transform* from, const engine::Transform* to, float t,
                   bool scale = false);
  static void LerpTo(engine::Transform* trans, const engine::Transform* to, float t, bool scale = false);
  static void SlerpTo(engine::Transform* trans, const engine::Transform* to, float t, bool scale = false);

  // Destroys the children from index startAfter up to, not including, count - endBefore.
  static void DestroyChildren(engine::Transform* trans, int startAfter = 0, int endBefore = 0);
  static void DestroyChildrenImmediate(engine::Transform* trans, int startAfter = 0, int endBefore = 0);
  // Child i of `trans` takes the local position of child i of `target`.
  static void RemapChildren(engine::Transform* trans, const engine::Transform* target, int startAfter = 0, int endBefore = 0);
  static engine::Transform* GetChildLast(const engine::Transform* trans);
  // Breadth first by levels of each branch: direct children, then below each child in order.
  // Logs an error when nothing has that name.
  static engine::Transform* FindChildDeep(engine::Transform* trans, std::string_view name);

  template <class T>
  static std::vector<T*> FindWithComponent(const engine::Transform* trans, bool recursive = false) {
    std::vector<T*> out;
    for (engine::Transform* child : trans->children())
      if (T* c = child->gameObject()->GetComponent<T>()) out.push_back(c);
    if (recursive)
      for (engine::Transform* child : trans->children())
        for (T* c : FindWithComponent<T>(child, true)) out.push_back(c);
    return out;
  }

  // Below the first level, inactive children are always included.
  static std::vector<engine::Transform*> GetChildren(const engine::Transform* trans, bool recursive = false,
                                                     bool includeInactive = true);

  // Spherical blend of two points: direction turned by angle, length blended, not clamped.
  static glm::vec3 SlerpUnclamped(glm::vec3 a, glm::vec3 b, float t);
  static glm::quat NlerpUnclamped(const glm::quat& a, const glm::quat& b, float t);

 private:
  static engine::Transform* FindChildRecursive(engine::Transform* trans, std::string_view name);
  static std::vector<engine::GameObject*> ChildrenInRange(engine::Transform* trans, int startAfter, int endBefore);
};

}  // namespace Stellkit
