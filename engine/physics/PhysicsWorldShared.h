#pragma once
// Small helpers shared by the physics world's translation units (the world, its colliders,
// its bodies): conversions to and from Bullet, what a Bullet object stands for, which pairs
// may meet, and shapes built from a collider's world volume.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics_internal {

// What a Bullet collision object stands for (its user index).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
using overlap::kMinExtent;
constexpr float kFarDistance = 1e5f;  // stands in for an unbounded cast length
constexpr int kMaxStepsPerFrame = 8;

inline btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat FromBt(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

inline ColliderState* AsCollider(const btCollisionObject* o) {
  return o && o->getUserIndex() == kColliderObject ? static_cast<ColliderState*>(o->getUserPointer()) : nullptr;
}
inline BodyState* AsBody(const btCollisionObject* o) {
  return o && o->getUserIndex() == kBodyObject ? static_cast<BodyState*>(o->getUserPointer()) : nullptr;
}

inline bool TriggerPair(const ColliderState* x, const ColliderState* y) {
  return x != y && x->gameObject != y->gameObject && (x->trigger || y->trigger);
}

// A body meets solid colliders that belong to no body, except those below it in the hierarchy:
// they move with it and would only push it around.
inline bool BodyMeetsCollider(const BodyState* b, const ColliderState* c) {
  return b->solidCount > 0 && !c->trigger && !c->partOfBody && c->owner->gameObject() != b->owner->gameObject() &&
         !c->owner->transform()->IsChildOf(b->owner->transform());
}

inline std::shared_ptr<btCollisionShape> MakeShape(const Collider::WorldShape& ws) {
  switch (ws.kind) {
    case Collider::Kind::Box: {
      glm::vec3 he = glm::max(ws.halfExtents, glm::vec3(kMinExtent));
      auto box = std::make_shared<btBoxShape>(ToBt(he));
      // Bullet keeps the margin inside the box; thin boxes need a thinner one.
      box->setMargin(std::min(0.04f, 0.25f * std::min({he.x, he.y, he.z})));
      return box;
    }
    case Collider::Kind::Sphere: return std::make_shared<btSphereShape>(std::max(ws.radius, kMinExtent));
    case Collider::Kind::Capsule: {
      float r = std::max(ws.radius, kMinExtent);
      float h = 2.0f * ws.halfSegment;
      if (ws.axis == 0) return std::make_shared<btCapsuleShapeX>(r, h);
      if (ws.axis == 2) return std::make_shared<btCapsuleShapeZ>(r, h);
      return std::make_shared<btCapsuleShape>(r, h);
    }
  }
  return nullptr;
}

inline bool SameVolume(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius && a.halfSegment == b.halfSegment &&
         a.axis == b.axis;
}

// The world matrix of a transform without a parent, from its pose record alone: the Transform's
// own (so the same bits as Collider::worldShape()).
inline glm::mat4 RootMatrix(const TransformPose& pose) { return Transform::LocalMatrix(pose); }

inline btTransform PoseOf(const Collider::WorldShape& ws) { return btTransform(ToBt(ws.rotation), ToBt(ws.center)); }

inline btTransform PoseOf(const Transform* t) { return btTransform(ToBt(t->rotation()), ToBt(t->position())); }

inline Aabb ToAabb(const btDbvtVolume& v) {
  Aabb b;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = v.Mins()[k];
    b.hi[k] = v.Maxs()[k];
  }
  return b;
}

// Bullet's pair test, reduced to whether the two shapes touch or overlap.
struct TouchTest final : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                           int) override {
    if (cp.getDistance() <= 0) touching = true;
    return 0;
  }
};

}  // namespace engine::physics_internal
