#pragma once
// A rigid body: the colliders on its own object become one simulated body (a compound of its
// solid colliders), stepped at the fixed physics step. Dynamic bodies write their pose back
// into the transform after stepping; kinematic bodies follow the transform instead.
//
// The body's centre of mass is its object's position. Forces accumulate until the next
// physics step: ForceMode::Force and Acceleration act over that one step, Impulse and
// VelocityChange change the velocity at it. A kinematic body ignores forces, like the
// engine the game was written for.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/Component.h"

namespace engine {

struct BodyState;

enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };

class Rigidbody final : public Component {
 public:
  ENGINE_COMPONENT(Rigidbody, Component, mass, drag, angularDrag, useGravity, isKinematic)
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;

  // Velocities as of the last physics step; writing them sets the body's velocity at the next one.
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};  // radians per second, world axes

  glm::vec3 worldCenterOfMass() const;

  void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(glm::vec3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(glm::vec3 force, glm::vec3 position, ForceMode mode = ForceMode::Force);
  // A push away from `explosionPosition`, lowered by `upwardsModifier` along world up, falling
  // off linearly to nothing at `explosionRadius` from the body's nearest point (radius 0: no
  // falloff); applied at that nearest point, so the body spins as well.
  void AddExplosionForce(float explosionForce, glm::vec3 explosionPosition, float explosionRadius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // The point of the body's colliders nearest to `point` (its centre of mass without colliders).
  glm::vec3 ClosestPointOnBounds(glm::vec3 point) const;

  // True while the body takes part in the physics world.
  bool inWorld() const;

  void OnEnable() override;
  void OnDisable() override;

  // Forces waiting for the next step (read by the physics world).
  struct Pending {
    glm::vec3 force{0.0f}, torque{0.0f};                  // Force
    glm::vec3 acceleration{0.0f}, angularAcceleration{0.0f};
    glm::vec3 impulse{0.0f}, angularImpulse{0.0f};
    glm::vec3 velocityChange{0.0f}, angularVelocityChange{0.0f};
    bool any = false;
  };
  const Pending& pending() const { return pending_; }

 private:
  friend class PhysicsWorld;
  Pending pending_;
  std::unique_ptr<BodyState> state_;
};

}  // namespace engine
