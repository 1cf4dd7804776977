#pragma once
// Scene queries and world settings. Queries see every collider as it stands at the moment of
// the call (moved transforms are picked up first).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Transform;

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;        // how far the cast travelled before it touched
  Collider* collider = nullptr;  // valid until the collider is destroyed; do not keep it
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

class Physics {
 public:
  static constexpr int IgnoreRaycastLayer = 2;
  static constexpr int AllLayers = ~0;
  static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

  static inline glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  // A collider that moves farther than this within one frame is taken to have been placed
  // there (a reset, a respawn) rather than to have travelled, and is not swept for triggers
  // it passed through on the way. One that moves less than its own extent (its smallest half
  // size) is not swept either: its start and end cover its path.
  static inline float maxSweepDistance = 10.0f;

  // Sweeps a box of `halfExtents` and `orientation` from `center` along `direction` for
  // `maxDistance`. Colliders on `layerMask`'s layers count, triggers included; those the box
  // starts inside do not. Gives the nearest hit.
  static bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit& hitInfo,
                      glm::quat orientation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                      float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = DefaultRaycastLayers);
  static bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction,
                      glm::quat orientation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                      float maxDistance = std::numeric_limits<float>::infinity(), int layerMask = DefaultRaycastLayers);

  // Pushes moved transforms into the world now (queries do this by themselves).
  static void SyncTransforms();
};

}  // namespace engine
