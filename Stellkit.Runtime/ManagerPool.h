#pragma once
// Recycles scene objects made from templates. Every object the pool creates carries a PoolKey
// naming its template; a returned object goes inactive onto that template's stack and is handed
// out again by the next spawn of the same template, so a steady stream of spawns and returns
// creates nothing new. The first pool in the scenes registers and survives scene changes;
// later ones remove themselves. Without a pool the operations still work, by creating and
// destroying objects. Main thread only.
//
// Where idle objects live: in the pool's scene (the one that survives scene loads), inactive
// by their own flag. Copies are made at that scene's root, and a spawn with no parent leaves
// them there, so the common cycle (spawn at the root, place, activate, give back) moves no
// object between scenes and re-parents nothing: the give-back only switches it off and
// pushes it. An object its user put under another parent (a socket, a gate) is moved under
// the container when it comes back, and out again by the next spawn. A spawn writes only the
// pose values that change, so a hierarchy is marked dirty only when it really moves.
#include <cstddef>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "BaseM.h"
#include "PoolKey.h"
#include "engine/GameObject.h"

namespace Stellkit {

struct ObjectHandleHash {
  size_t operator()(const engine::ObjectHandle& h) const {
    return std::hash<uint64_t>()((static_cast<uint64_t>(h.generation) << 32) | h.index);
  }
};

class ManagerPool : public BaseM {
  ENGINE_COMPONENT(ManagerPool, BaseM, container)

  static inline bool s_canDebug = false;
  static inline engine::Ref<ManagerPool> ins;

  engine::Ref<engine::Transform> container;
  // Template -> its idle objects, last in first out.
  std::unordered_map<engine::ObjectHandle, std::vector<engine::Ref<engine::GameObject>>, ObjectHandleHash> dictionary;

  // A quaternion of all zeros (the default) means no rotation. The object comes back active
  // only when `activeState` is set; callers normally place it first and activate it then.
  static engine::GameObject* Spawn(engine::GameObject* original, glm::vec3 localPos = glm::vec3(0.0f),
                                   glm::quat localRot = glm::quat(0, 0, 0, 0), engine::Transform* parent = nullptr,
                                   bool activeState = false, bool usePool = true);
  // The same for a template given by one of its components: the matching component of the object.
  template <class T>
    requires std::is_base_of_v<engine::Component, T>
  static T* Spawn(T* original, glm::vec3 localPos = glm::vec3(0.0f), glm::quat localRot = glm::quat(0, 0, 0, 0),
                  engine::Transform* parent = nullptr, bool activeState = false, bool usePool = true);

  static void Pool(engine::GameObject* clone, bool usePool = true);
  static void Pool(engine::Component* clone, bool usePool = true) { Pool(clone ? clone->gameObject() : nullptr, usePool); }
  static void Cache(engine::GameObject* original, int amount);
  static void Clear(engine::GameObject* original);

  bool TryRegister(bool doRegister) override;

  // Idle objects of a template (tests, tools).
  static size_t IdleCount(const engine::GameObject* original);

 private:
  // The scene idle objects live in (the pool's own, which survives scene loads).
  engine::Scene* HomeScene() const;
  // Idle where it is: at the root of that scene, or under the container.
  bool AtHome(const engine::GameObject* go) const;
};

template <class T>
  requires std::is_base_of_v<engine::Component, T>
T* ManagerPool::Spawn(T* original, glm::vec3 localPos, glm::quat localRot, engine::Transform* parent, bool activeState,
                      bool usePool) {
  if (!original) return nullptr;
  engine::GameObject* source = original->gameObject();
  engine::GameObject* copy = Spawn(source, localPos, localRot, parent, activeState, usePool);
  if (!copy) return nullptr;
  const auto& from = source->components();
  const auto& to = copy->components();
  for (size_t i = 0; i < from.size() && i < to.size(); ++i)
    if (from[i].get() == original)
      if (auto* t = dynamic_cast<T*>(to[i].get())) return t;
  return copy->GetComponent<T>();
}

}  // namespace Stellkit
