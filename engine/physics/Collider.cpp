/*
 * Ties colliders to the physics world and turns their fields into world-space volumes. OnEnable
 * and OnDisable join and leave the world. worldShape hands the local shape and the transform's
 * pose to Place, which applies the scale, and ClosestPoint works on that result, computed afresh
 * on each call.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ENGINE_REGISTER_TYPE(BoxCollider)
ENGINE_REGISTER_TYPE(SphereCollider)
ENGINE_REGISTER_TYPE(CapsuleCollider)

namespace {
// Incremented before use, so the first collider gets 1.
uint64_t g_nextSerial = 0;
}

// The kind must match the derived class, because localShape() casts by it.
Collider::Collider(Kind kind) : kind_(static_cast<uint8_t>(kind)), serial_(++g_nextSerial) {}

// The derived part is already destroyed here, so nothing on this path may call localShape().
Collider::~Collider() {
  // Normally gone already (OnDisable); this covers teardown without a lifecycle.
  if (state_ && state_->inWorld)
    if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Remove(*this, false);
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = PhysicsWorld::Acquire()) w->Add(*this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = PhysicsWorld::Instance()) w->Remove(*this, true);
}

bool Collider::inWorld() const { return state_ && state_->inWorld; }
int Collider::layer() const { return gameObject() ? gameObject()->layer : 0; }
Rigidbody* Collider::attachedRigidbody() const { return gameObject() ? gameObject()->GetComponent<Rigidbody>() : nullptr; }

// Needs a non-null transform(), whereas layer() and attachedRigidbody() cope without a game
// object.
Collider::WorldShape Collider::worldShape() const {
  const Transform* t = transform();
  return Place(localShape(), t->localToWorldMatrix(), t->rotation(), t->lossyScale());
}

Collider::WorldShape Collider::Place(const LocalShape& l, const glm::mat4& world, const glm::quat& rotation,
                                     glm::vec3 lossyScale) {
  // A mirroring scale of -2 sizes the volume like 2; the centre still goes through the signed
  // matrix.
  const glm::vec3 s = glm::abs(lossyScale);
  WorldShape ws;
  ws.kind = l.kind;
  ws.center = glm::vec3(world * glm::vec4(l.center, 1.0f));
  ws.rotation = rotation;
  switch (l.kind) {
    case Kind::Box: ws.halfExtents = 0.5f * glm::abs(l.size) * s; break;
    // A sphere stays a sphere under uneven scale: radius 0.5 at scale (1, 2, 3) becomes 1.5.
    case Kind::Sphere: ws.radius = std::abs(l.radius) * std::max({s.x, s.y, s.z}); break;
    case Kind::Capsule: {
      // Like the engine the game was made for: the radius scales with the larger of the two
      // cross axes, the height with the capsule's own axis.
      const int axis = std::clamp(l.direction, 0, 2);
      const float cross = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      ws.axis = axis;
      ws.radius = std::abs(l.radius) * cross;
      // For radius 0.5, height 2 along y and scale (1, 3, 2), the radius is 1 and this is 3 - 1 =
      // 2. A capsule shorter than its two caps gets 0 and acts as a sphere.
      ws.halfSegment = std::max(0.0f, 0.5f * std::abs(l.height) * s[axis] - ws.radius);
      break;
    }
  }
  return ws;
}

glm::vec3 Collider::ClosestPoint(glm::vec3 point) const {
  const WorldShape ws = worldShape();
  switch (ws.kind) {
    case Kind::Box: {
      const glm::vec3 local = glm::inverse(ws.rotation) * (point - ws.center);
      const glm::vec3 clamped = glm::clamp(local, -ws.halfExtents, ws.halfExtents);
      // Returns the caller's point itself, free of rounding from the trip through the box's axes.
      if (clamped == local) return point;
      return ws.center + ws.rotation * clamped;
    }
    case Kind::Sphere: {
      const glm::vec3 d = point - ws.center;
      const float len = glm::length(d);
      // Also catches a point at the centre, so the division below never sees a zero length.
      if (len <= ws.radius) return point;
      return ws.center + d * (ws.radius / len);
    }
    case Kind::Capsule: {
      glm::vec3 axis(0.0f);
      axis[ws.axis] = 1.0f;
      axis = ws.rotation * axis;
      // The nearest point on the core segment; from there the capsule is handled like a sphere.
      const float along = std::clamp(glm::dot(point - ws.center, axis), -ws.halfSegment, ws.halfSegment);
      const glm::vec3 core = ws.center + axis * along;
      const glm::vec3 d = point - core;
      const float len = glm::length(d);
      if (len <= ws.radius) return point;
      return core + d * (ws.radius / len);
    }
  }
  return point;
}

}  // namespace engine
