/*
 * Forwards the static physics calls to the current PhysicsWorld; without one, casts report no hit
 * and a sync does nothing.
 */
#include "engine/physics/Physics.h"

#include "engine/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// A cleared hit has no collider and so gives null.
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

bool Physics::BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit& hitInfo, glm::quat orientation,
                      float maxDistance, int layerMask) {
  // Cleared before the world is looked up, so a reused hitInfo keeps no earlier collider when
  // there is no world.
  hitInfo = RaycastHit{};
  PhysicsWorld* w = PhysicsWorld::Instance();
  return w && w->BoxCast(center, halfExtents, direction, &hitInfo, orientation, maxDistance, layerMask);
}

bool Physics::BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, glm::quat orientation, float maxDistance,
                      int layerMask) {
  PhysicsWorld* w = PhysicsWorld::Instance();
  // Null because this overload reports only whether something was hit.
  return w && w->BoxCast(center, halfExtents, direction, nullptr, orientation, maxDistance, layerMask);
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Sync();
}

}  // namespace engine
