/*
 * Queues forces on a body until the physics world's next step and ties the component's lifetime to
 * that world: enabling adds the body, disabling or destroying it removes it. The force methods
 * only add to the pending sums, one pair of linear and angular sums per mode. An explosion is
 * built from the simpler calls: it finds the nearest collider point, scales the force by distance,
 * then applies it there as a push plus a torque.
 */
#include "engine/physics/Rigidbody.h"

#include <glm/geometric.hpp>
#include <limits>

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ENGINE_REGISTER_TYPE(Rigidbody)

Rigidbody::Rigidbody() = default;

// A body that never got state, or whose state says it is out of the world, has nothing to remove.
// The world may also be gone already, hence the null check.
Rigidbody::~Rigidbody() {
  if (state_ && state_->inWorld)
    if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Remove(*this);
}

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Acquire()) w->Add(*this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Remove(*this);
}

bool Rigidbody::inWorld() const { return state_ && state_->inWorld; }

glm::vec3 Rigidbody::worldCenterOfMass() const { return transform()->position(); }

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force: pending_.force += force; break;
    case ForceMode::Acceleration: pending_.acceleration += force; break;
    case ForceMode::Impulse: pending_.impulse += force; break;
    case ForceMode::VelocityChange: pending_.velocityChange += force; break;
  }
  pending_.any = true;
}

void Rigidbody::AddTorque(glm::vec3 torque, ForceMode mode) {
  if (isKinematic) return;
  switch (mode) {
    case ForceMode::Force: pending_.torque += torque; break;
    case ForceMode::Acceleration: pending_.angularAcceleration += torque; break;
    case ForceMode::Impulse: pending_.angularImpulse += torque; break;
    case ForceMode::VelocityChange: pending_.angularVelocityChange += torque; break;
  }
  pending_.any = true;
}

// The lever arm runs from the centre of mass, so a force (0, 3, 0) applied 2 units along x adds
// the torque (0, 0, 6).
void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode) {
  AddForce(force, mode);
  AddTorque(glm::cross(position - worldCenterOfMass(), force), mode);
}

glm::vec3 Rigidbody::ClosestPointOnBounds(glm::vec3 point) const {
  glm::vec3 best = worldCenterOfMass();
  // Infinity lets the first enabled collider win; on a tie the earlier one stays.
  float bestDist = std::numeric_limits<float>::infinity();
  for (Collider* c : gameObject()->GetComponents<Collider>()) {
    if (!c->isActiveAndEnabled()) continue;
    const glm::vec3 p = c->ClosestPoint(point);
    const float d = glm::length(p - point);
    if (d < bestDist) {
      bestDist = d;
      best = p;
    }
  }
  return best;
}

void Rigidbody::AddExplosionForce(float explosionForce, glm::vec3 explosionPosition, float explosionRadius, float upwardsModifier,
                                  ForceMode mode) {
  if (isKinematic) return;
  const glm::vec3 centre = explosionPosition - glm::vec3(0.0f, upwardsModifier, 0.0f);
  const glm::vec3 nearest = ClosestPointOnBounds(centre);
  float strength = explosionForce;
  if (explosionRadius > 0.0f) {
    const float d = glm::length(nearest - centre);
    if (d > explosionRadius) return;
    // With force 100, radius 10 and the nearest point 4 away, 60 remains.
    strength *= 1.0f - d / explosionRadius;
  }
  const glm::vec3 away = worldCenterOfMass() - centre;
  const float len = glm::length(away);
  // A blast centred on the centre of mass has no direction to normalise, so it pushes straight up.
  const glm::vec3 dir = len > 1e-6f ? away / len : glm::vec3(0.0f, 1.0f, 0.0f);
  AddForceAtPosition(dir * strength, nearest, mode);
}

}  // namespace engine
