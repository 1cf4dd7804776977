#pragma once
// Closed-form geometry of collider volumes for the trigger pass and the queries: the world box
// of a volume, its smallest extent, and exact overlap tests where one is short (spheres and
// boxes, the shapes the game uses); other pairs go to Bullet's pair test.
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <optional>

#include "engine/physics/Collider.h"

namespace engine::overlap {

// Volumes thinner than this are given this thickness (also by the Bullet shapes built for them).
inline constexpr float kMinExtent = 1e-4f;

btDbvtVolume BoxOf(const Collider::WorldShape& ws);
// Half the thinnest dimension: a volume that moves less than this per pass cannot step over a
// partner without touching it at one end or the other.
float SmallestExtent(const Collider::WorldShape& ws);
// True or false when a closed form covers the pair; none otherwise. Touching counts.
std::optional<bool> Touching(const Collider::WorldShape& a, const Collider::WorldShape& b);
// Whether `mover`, translated from where it stands by `delta`, touches `other` anywhere on the
// way, start and end included. True or false when a closed form covers the pair; none otherwise.
std::optional<bool> SweptTouching(const Collider::WorldShape& mover, glm::vec3 delta, const Collider::WorldShape& other);

}  // namespace engine::overlap
