// Rigid bodies in Bullet's world.
//
// Data flow. A body joins with an empty compound and is built at the next sync (RebuildBody):
// a compound of its object's solid colliders' shapes, mass or kinematic mode, placed at its
// transform. Every sync before the fixed steps then compares the component's fields and its
// transform's version against what Bullet holds:
// - kinematic bodies follow their transform. One that moved is placed and kept awake, so that
//   Bullet's next step takes its velocity from the pose it had at the step before; one that
//   stood still through a step is put to sleep with zero velocity, so that Bullet's steps
//   neither refresh its box nor work out its velocity. Of a still level's solids nothing is
//   then refreshed by Bullet: solid colliders of no body are static and asleep from the start,
//   and the engine refreshes a box only when its collider moved;
// - dynamic bodies are written back into their transforms after the steps (Pull), with the
//   version they then have, so that the next sync does not place them again;
// - a change of shape (a collider grown, shrunk, added or removed) rebuilds the body in place
//   while it stays what it was (kinematic or dynamic, with solids or without): the compound's
//   children take the new shapes when they are still the same kinds, as a scaled shape would,
//   and keep their contacts; otherwise the body leaves Bullet's world and joins it again.
// Bullet's pair filter keeps out every pair without a dynamic body: nothing reads Bullet's
// contacts but its own solver, and it moves dynamic bodies only.
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include "engine/physics/PhysicsWorldShared.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/Physics.h"

namespace engine {

using namespace physics_internal;

// ---------------------------------------------------------------- rigid bodies
void PhysicsWorld::Add(Rigidbody& rb) {
  if (!rb.state_) {
    rb.state_ = std::make_unique<BodyState>();
    rb.state_->owner = &rb;
  }
  BodyState& bs = *rb.state_;
  if (bs.inWorld) return;
  if (!bs.body) {
    bs.compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, bs.compound.get(), btVector3(1, 1, 1));
    bs.body = std::make_unique<btRigidBody>(info);
    bs.body->setUserIndex(kBodyObject);
    bs.body->setUserPointer(&bs);
  }
  bs.inWorld = true;
  bs.dirty = true;
  bs.kinematic = rb.isKinematic;
  bs.pulledVelocity = rb.velocity;
  bs.pulledAngularVelocity = rb.angularVelocity;
  bs.body->setLinearVelocity(ToBt(rb.velocity));
  bs.body->setAngularVelocity(ToBt(rb.angularVelocity));
  bodies_.push_back(&bs);
  RecheckColliders(*rb.gameObject());
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  BodyState* bs = rb.state_.get();
  if (!bs || !bs->inWorld) return;
  if (bs->inBullet) world_->removeRigidBody(bs->body.get());
  bs->inBullet = bs->inWorld = false;
  std::erase(bodies_, bs);
  rb.pending_ = {};
  RecheckColliders(*rb.gameObject());
}

// A body joining or leaving changes what its object's colliders are (part of it or not).
void PhysicsWorld::RecheckColliders(GameObject& go) {
  for (const auto& comp : go.components())
    if (auto* c = detail::CachedCast<Collider>(comp.get()); c && c->state_ && c->state_->inWorld) {
      c->state_->topology = 0;
      Queue(*c->state_);
    }
}

namespace {

bool AtOrigin(const btTransform& place) {
  const btQuaternion q = place.getRotation();
  return place.getOrigin().length2() < 1e-10f && std::abs(std::abs(q.w()) - 1.0f) < 1e-6f;
}

// The inertia of the box around the shape's own extents, as Bullet works it out for a
// compound; the same for a body of one shape as for that shape in a compound.
btVector3 BoxInertia(const btCollisionShape& shape, btScalar mass) {
  btTransform identity;
  identity.setIdentity();
  btVector3 lo, hi;
  shape.getAabb(identity, lo, hi);
  const btVector3 half = (hi - lo) * btScalar(0.5);
  const btScalar lx = btScalar(2.) * half.x(), ly = btScalar(2.) * half.y(), lz = btScalar(2.) * half.z();
  return btVector3(mass / btScalar(12.0) * (ly * ly + lz * lz), mass / btScalar(12.0) * (lx * lx + lz * lz),
                   mass / btScalar(12.0) * (lx * lx + ly * ly));
}

struct Scratch {
  std::vector<std::shared_ptr<btCollisionShape>> shapes;
  std::vector<btTransform> places;
};
Scratch& RebuildScratch() {
  static Scratch scratch;
  return scratch;
}

void SleepKinematic(btRigidBody& body) {
  body.setLinearVelocity(btVector3(0, 0, 0));
  body.setAngularVelocity(btVector3(0, 0, 0));
  body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  body.forceActivationState(ISLAND_SLEEPING);
}

}  // namespace

void PhysicsWorld::RebuildBody(BodyState& bs) {
  Rigidbody& rb = *bs.owner;
  Transform* t = rb.transform();
  btTransform pose = PoseOf(t);
  btTransform inv = pose.inverse();
  // The lists of this rebuild: kept between rebuilds, so that a body whose collider grows or
  // shrinks every frame allocates nothing for them.
  std::vector<std::shared_ptr<btCollisionShape>>& shapes = RebuildScratch().shapes;
  std::vector<btTransform>& places = RebuildScratch().places;
  shapes.clear();
  places.clear();
  for (const auto& comp : rb.gameObject()->components()) {
    auto* c = detail::CachedCast<Collider>(comp.get());
    if (!c || comp->IsDestroyPending()) continue;
    ColliderState* cs = c->state_.get();
    if (!cs || !cs->inWorld || cs->trigger || !cs->shape) continue;
    places.push_back(inv * cs->object.getWorldTransform());
    shapes.push_back(cs->shape);
  }
  btRigidBody& body = *bs.body;
  const int n = static_cast<int>(shapes.size());
  // A body of one solid collider placed at its own origin takes that collider's shape itself:
  // the same contacts without a compound's work around each of its pairs.
  const bool direct = n == 1 && AtOrigin(places[0]);
  const bool wasDirect = body.getCollisionShape() != bs.compound.get();
  // A body that stays in Bullet's world as what it was (kinematic or dynamic, with solids or
  // without) only changes its shape: its pairs stay, and their contact work is dropped, since
  // contact points kept from the old size would hold the body where the old shape touched.
  // When its colliders are still the same kinds in the same order, as with a collider that
  // grows or shrinks every frame, it takes the new shapes in place (the children of its
  // compound, or its one shape); otherwise it gets a new compound. Anything else leaves the
  // world and joins it again, so that its pairs are found afresh.
  const bool inPlace = bs.inBullet && bs.kinematic == rb.isKinematic && (bs.solidCount > 0) == !shapes.empty();
  bool reshape = inPlace && n > 0 && direct == wasDirect;
  if (reshape && direct) reshape = body.getCollisionShape()->getShapeType() == shapes[0]->getShapeType();
  if (reshape && !direct) reshape = bs.compound->getNumChildShapes() == n;
  for (int i = 0; reshape && !direct && i < n; ++i)
    reshape = bs.compound->getChildShape(i)->getShapeType() == shapes[static_cast<size_t>(i)]->getShapeType();
  if (reshape && direct) {
    body.setCollisionShape(shapes[0].get());
  } else if (reshape) {
    btCompoundShapeChild* children = bs.compound->getChildList();
    for (int i = 0; i < n; ++i) {
      btCollisionShape* shape = shapes[static_cast<size_t>(i)].get();
      children[i].m_childShape = shape;
      children[i].m_childMargin = shape->getMargin();
      bs.compound->updateChildTransform(i, places[static_cast<size_t>(i)], i + 1 == n);
    }
  }
  std::unique_ptr<btCompoundShape> replaced;  // goes once the pairs no longer use it
  if (!reshape) {
    // Without children when the body takes its one shape: none is left pointing at a shape
    // that goes away.
    auto compound = std::make_unique<btCompoundShape>();
    if (!direct)
      for (int i = 0; i < n; ++i) compound->addChildShape(places[static_cast<size_t>(i)], shapes[static_cast<size_t>(i)].get());
    if (bs.inBullet && !inPlace) {
      world_->removeRigidBody(&body);
      bs.inBullet = false;
    }
    body.setCollisionShape(direct ? shapes[0].get() : compound.get());
    replaced = std::move(bs.compound);
    bs.compound = std::move(compound);
  }
  if (inPlace) broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(body.getBroadphaseHandle(), dispatcher_.get());
  bs.childShapes.swap(shapes);
  shapes.clear();  // the shapes the body no longer uses
  bs.solidCount = n;

  const bool wasKinematic = bs.kinematic;
  bs.kinematic = rb.isKinematic;
  bs.mass = std::max(rb.mass, 1e-7f);
  bs.drag = rb.drag;
  bs.angularDrag = rb.angularDrag;
  int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (bs.kinematic) {
    body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(0.0f, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    rb.velocity = rb.angularVelocity = glm::vec3(0.0f);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (bs.solidCount > 0) inertia = BoxInertia(*body.getCollisionShape(), bs.mass);
    else inertia = btVector3(1, 1, 1) * (0.1f * bs.mass);  // a solid ball of radius 0.5
    body.setMassProps(bs.mass, inertia);
    if (wasKinematic) {
      // A body let go from kinematic starts at rest.
      body.setLinearVelocity(btVector3(0, 0, 0));
      body.setAngularVelocity(btVector3(0, 0, 0));
      rb.velocity = rb.angularVelocity = glm::vec3(0.0f);
    }
    body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  // Bullet's damping scales velocity by (1 - d) per second; drag is a rate per second.
  body.setDamping(1.0f - std::exp(-std::max(0.0f, bs.drag)), 1.0f - std::exp(-std::max(0.0f, bs.angularDrag)));
  // No gyroscopic term: the engine the game was written for spins bodies without it, and it
  // cost the solver a matrix inversion per body and step.
  body.setFlags((body.getFlags() | BT_DISABLE_WORLD_GRAVITY) & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  body.updateInertiaTensor();
  // An awake dynamic body has its box refreshed by Bullet's next step before anything reads it
  // (only the steps read Bullet's broadphase); the others are refreshed here.
  if (!inPlace) world_->addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  else if (bs.kinematic || !body.isActive()) world_->updateSingleAabb(&body);
  bs.gravity = rb.useGravity && !bs.kinematic ? Physics::gravity : glm::vec3(0.0f);
  body.setGravity(ToBt(bs.gravity));
  bs.inBullet = true;
  bs.dirty = false;
  bs.transformVersion = t->version();
  bs.pulledVelocity = rb.velocity;
  bs.pulledAngularVelocity = rb.angularVelocity;
}

void PhysicsWorld::SyncBody(BodyState& bs) {
  Rigidbody& rb = *bs.owner;
  if (rb.isKinematic != bs.kinematic || std::max(rb.mass, 1e-7f) != bs.mass || rb.drag != bs.drag ||
      rb.angularDrag != bs.angularDrag)
    bs.dirty = true;
  if (bs.dirty) {
    RebuildBody(bs);
    return;
  }
  btRigidBody& body = *bs.body;
  Transform* t = rb.transform();
  if (t->version() != bs.transformVersion) {
    // Kinematic bodies follow their transform; a dynamic one moved by hand is placed there.
    btTransform pose = PoseOf(t);
    body.setWorldTransform(pose);
    if (!bs.kinematic) {
      body.setInterpolationWorldTransform(pose);
      body.activate(true);
    } else if (body.getActivationState() == ISLAND_SLEEPING) {
      // Awake again: the next step takes its velocity from where it stood.
      body.forceActivationState(DISABLE_DEACTIVATION);
    }
    world_->updateSingleAabb(&body);
    bs.transformVersion = t->version();
  } else if (bs.kinematic && body.getActivationState() != ISLAND_SLEEPING &&
             body.getInterpolationWorldTransform() == body.getWorldTransform()) {
    // Still since the last step: asleep, so that Bullet's step neither refreshes its box nor
    // works out a velocity for it; standing still, it pushes nothing.
    SleepKinematic(body);
  }
  glm::vec3 g = rb.useGravity && !bs.kinematic ? Physics::gravity : glm::vec3(0.0f);
  if (g != bs.gravity) {
    bs.gravity = g;
    body.setGravity(ToBt(g));
    body.activate(true);
  }
  if (!bs.kinematic) {
    if (rb.velocity != bs.pulledVelocity) {
      body.setLinearVelocity(ToBt(rb.velocity));
      bs.pulledVelocity = rb.velocity;
      body.activate(true);
    }
    if (rb.angularVelocity != bs.pulledAngularVelocity) {
      body.setAngularVelocity(ToBt(rb.angularVelocity));
      bs.pulledAngularVelocity = rb.angularVelocity;
      body.activate(true);
    }
  }
}

void PhysicsWorld::ApplyPending(BodyState& bs) {
  Rigidbody& rb = *bs.owner;
  if (!rb.pending_.any) return;  // nothing was added, so nothing is to be cleared
  Rigidbody::Pending p = rb.pending_;
  rb.pending_ = {};
  if (bs.kinematic) return;
  btRigidBody& body = *bs.body;
  // World inertia R * I * R^T, for the mass-independent torque modes.
  btMatrix3x3 r = body.getWorldTransform().getBasis();
  btVector3 li = body.getLocalInertia();
  btMatrix3x3 inertia = r.scaled(li) * r.transpose();
  body.applyCentralForce(ToBt(p.force + p.acceleration * bs.mass));
  body.applyTorque(ToBt(p.torque) + inertia * ToBt(p.angularAcceleration));
  body.setLinearVelocity(body.getLinearVelocity() + ToBt(p.impulse / bs.mass + p.velocityChange));
  body.setAngularVelocity(body.getAngularVelocity() + body.getInvInertiaTensorWorld() * ToBt(p.angularImpulse) +
                          ToBt(p.angularVelocityChange));
  body.activate(true);
}

void PhysicsWorld::Pull(BodyState& bs) {
  if (bs.kinematic || !bs.body->isActive()) return;
  Rigidbody& rb = *bs.owner;
  const btTransform& pose = bs.body->getWorldTransform();
  Transform* t = rb.transform();
  t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
  bs.transformVersion = t->version();
  rb.velocity = bs.pulledVelocity = FromBt(bs.body->getLinearVelocity());
  rb.angularVelocity = bs.pulledAngularVelocity = FromBt(bs.body->getAngularVelocity());
}

}  // namespace engine
