#pragma once
// The Bullet world behind colliders, rigid bodies and queries. Internal to the engine: game
// code sees Collider, Rigidbody and Physics only.
//
// Requirements. Trigger enter and exit exactly once per change of a pair's overlap, to the
// components of both objects, in an order that does not depend on memory layout; no call may
// reach a freed collider; a fast collider that passes through a thin trigger within one frame
// still enters and exits it; rigid bodies stepped at the fixed step whatever the frame rate.
//
// Design. Every collider owns a Bullet collision object (its "query object") that follows its
// transform; these are what triggers and box casts see. A rigid body owns a second Bullet body
// whose shape is a compound of the solid colliders on its object; bodies collide with each
// other and with solid colliders that belong to no body. A broadphase filter keeps every other
// pairing out of Bullet's own contact work.
//
// The physics frame step: push moved transforms and changed fields, run the fixed steps due
// by the scaled clock, write dynamic bodies back into their transforms, then find trigger
// overlaps: each candidate pair from the broadphase is tested exactly, and each collider that
// moved since the last pass is also swept from where it was, so a pair it passed through
// counts as entered and left. Events are collected first and dispatched afterwards: ended
// contacts, then begun ones, each ordered by the colliders' creation order, the older
// collider's object first. Every component of an active object hears the call, disabled
// behaviours too (so that a contact can switch one on). A handler may change anything; every
// event is re-validated before it is delivered.
//
// A collider that leaves the world (disabled, deactivated, destroyed) ends its contacts at
// once: the exit is delivered right then, while both colliders still exist, to every side
// whose object is still active.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

struct ColliderState {
  Collider* owner = nullptr;
  btCollisionObject object;
  std::shared_ptr<btCollisionShape> shape;  // shared with the compound of its rigid body
  Collider::LocalShape local;
  Collider::WorldShape applied;  // the volume `shape` was built for
  uint64_t transformVersion = 0;
  uint64_t topology = 0;
  bool trigger = false;
  bool partOfBody = false;  // a rigid body on the same object simulates this collider
  bool inWorld = false;
  uint32_t generation = 0;  // counts joins, so that stale events can be told apart
  bool hasSweepFrom = false;
  btTransform sweepFrom;    // pose at the last trigger pass
};

struct BodyState {
  Rigidbody* owner = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::shared_ptr<btCollisionShape>> childShapes;  // kept alive while the compound uses them
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;   // the component takes part
  bool inBullet = false;  // the Bullet body is in the Bullet world
  bool dirty = true;      // shape or mass mode must be rebuilt before the next step
  int solidCount = 0;
  bool kinematic = false;
  float mass = 1.0f, drag = 0.0f, angularDrag = 0.0f;
  glm::vec3 gravity{0.0f};
  uint64_t transformVersion = 0;
  glm::vec3 pulledVelocity{0.0f}, pulledAngularVelocity{0.0f};
};

struct RaycastHit;

class PhysicsWorld {
 public:
  // The world, created on first use; null once the process is shutting down.
  static PhysicsWorld* Acquire();
  static PhysicsWorld* Instance();

  PhysicsWorld();
  ~PhysicsWorld();

  void Add(Collider& c);
  void Remove(Collider& c, bool deliverExits);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);

  void Sync();       // moved transforms and changed fields into the world
  void FrameStep();  // the physics step of the frame
  bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit* hit, glm::quat orientation,
               float maxDistance, int layerMask);

  static bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b);

  size_t ContactCount() const { return contacts_.size(); }

 private:
  using Key = std::pair<uint64_t, uint64_t>;
  struct Contact {
    ColliderState* a;  // the older collider
    ColliderState* b;
  };
  struct Dispatcher;
  struct PairFilter;

  void SyncCollider(ColliderState& st);
  void SyncBody(BodyState& bs);
  void RebuildBody(BodyState& bs);
  void ApplyPending(BodyState& bs);
  void Pull(BodyState& bs);
  void DetectTriggers();
  void ReAdd(ColliderState& st);
  static void MarkBodyDirty(Collider& c);
  static Key KeyOf(const ColliderState* x, const ColliderState* y);
  void DeliverPair(const Contact& c, bool enter);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<PairFilter> filter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<ColliderState*> colliders_;
  std::vector<BodyState*> bodies_;
  std::map<Key, Contact> contacts_;
  uint64_t topology_ = 1;  // bumps when a rigid body joins or leaves
  int64_t stepsDone_ = 0;
};

}  // namespace engine
