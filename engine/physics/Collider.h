#pragma once
// Colliders: box, sphere and capsule volumes on a GameObject, solid or trigger, placed by the
// object's transform (parents and lossy scale included) and on the object's layer.
//
// A collider takes part in physics while it is enabled and its object is active: it joins the
// world in OnEnable and leaves it in OnDisable, so disabling, deactivating and destroying all
// end its contacts the same way (see PhysicsWorld.h for when trigger calls are made).
// Fields are plain public fields; the physics step picks up changes once per frame, and
// queries (box casts) pick up those of colliders added in the same frame. Moves of the
// transform (or of a parent) are seen by both at once.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/Component.h"

namespace engine {

class Rigidbody;
struct ColliderState;

// Aligned to a cache line: the physics step reads every collider's fields once a frame, and a
// collider then lies in exactly two lines, its fields in the second. The step reads nothing
// else of a moved collider: its volume is read by the kind kept beside the fields, not through
// a virtual call (the table pointer is in the first line).
class alignas(64) Collider : public Behaviour {
 public:
  ENGINE_COMPONENT(Collider, Behaviour, isTrigger)
  ~Collider() override;

  bool isTrigger = false;

  enum class Kind { Box, Sphere, Capsule };
  // The collider's volume in world space.
  struct WorldShape {
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 halfExtents{0.0f};  // box
    float radius = 0.0f;          // sphere, capsule
    float halfSegment = 0.0f;     // capsule: half the distance between its two sphere centres
    int axis = 1;                 // capsule: 0 = x, 1 = y, 2 = z (local)
    bool operator==(const WorldShape&) const = default;
  };
  // Shape parameters in the object's local space, before its scale.
  struct LocalShape {
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    bool operator==(const LocalShape&) const = default;
  };
  WorldShape worldShape() const;
  // The volume of `local` placed by a transform with this world matrix, world rotation and
  // lossy scale: what worldShape() gives, for callers that hold the transform's pose already.
  static WorldShape Place(const LocalShape& local, const glm::mat4& world, const glm::quat& rotation, glm::vec3 lossyScale);

  // The point itself when it lies inside the collider, otherwise the nearest point on its surface.
  glm::vec3 ClosestPoint(glm::vec3 point) const;

  Rigidbody* attachedRigidbody() const;
  int layer() const;
  // Colliders are numbered as they are created; same-frame contacts are handled in this order.
  uint64_t creationOrder() const { return serial_; }
  // True while the collider takes part in the physics world.
  bool inWorld() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Collider(Kind kind);
  // The volume's parameters, from the fields of the collider's kind.
  LocalShape localShape() const;

 private:
  friend class PhysicsWorld;
  uint8_t kind_;  // a Kind, in the byte after isTrigger
  uint64_t serial_;
  std::unique_ptr<ColliderState> state_;
};

class BoxCollider final : public Collider {
 public:
  ENGINE_COMPONENT(BoxCollider, Collider, center, size)
  BoxCollider() : Collider(Kind::Box) {}
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};

 private:
  friend class Collider;
  LocalShape Local() const { return LocalShape{Kind::Box, center, size}; }
};

class SphereCollider final : public Collider {
 public:
  ENGINE_COMPONENT(SphereCollider, Collider, center, radius)
  SphereCollider() : Collider(Kind::Sphere) {}
  glm::vec3 center{0.0f};
  float radius = 0.5f;

 private:
  friend class Collider;
  LocalShape Local() const {
    LocalShape l;
    l.kind = Kind::Sphere;
    l.center = center;
    l.radius = radius;
    return l;
  }
};

class CapsuleCollider final : public Collider {
 public:
  ENGINE_COMPONENT(CapsuleCollider, Collider, center, radius, height, direction)
  CapsuleCollider() : Collider(Kind::Capsule) {}
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  float height = 2.0f;  // end to end, the caps included
  int direction = 1;    // the local axis the capsule runs along: 0 = x, 1 = y, 2 = z

 private:
  friend class Collider;
  LocalShape Local() const { return LocalShape{Kind::Capsule, center, glm::vec3(1.0f), radius, height, direction}; }
};

inline Collider::LocalShape Collider::localShape() const {
  switch (static_cast<Kind>(kind_)) {
    case Kind::Box: return static_cast<const BoxCollider*>(this)->Local();
    case Kind::Sphere: return static_cast<const SphereCollider*>(this)->Local();
    case Kind::Capsule: break;
  }
  return static_cast<const CapsuleCollider*>(this)->Local();
}

static_assert(sizeof(BoxCollider) == 128 && sizeof(SphereCollider) == 128 && sizeof(CapsuleCollider) == 128,
              "a collider lies in two cache lines");

}  // namespace engine
