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

void PhysicsWorld::RebuildBody(BodyState& bs) {
  Rigidbody& rb = *bs.owner;
  Transform* t = rb.transform();
  btTransform pose = PoseOf(t);
  btTransform inv = pose.inverse();
  auto compound = std::make_unique<btCompoundShape>();
  std::vector<std::shared_ptr<btCollisionShape>> shapes;
  for (Collider* c : rb.gameObject()->GetComponents<Collider>()) {
    ColliderState* cs = c->state_.get();
    if (!cs || !cs->inWorld || cs->trigger || !cs->shape) continue;
    compound->addChildShape(inv * cs->object.getWorldTransform(), cs->shape.get());
    shapes.push_back(cs->shape);
  }
  if (bs.inBullet) world_->removeRigidBody(bs.body.get());
  btRigidBody& body = *bs.body;
  body.setCollisionShape(compound.get());
  bs.compound = std::move(compound);
  bs.childShapes = std::move(shapes);
  bs.solidCount = static_cast<int>(bs.childShapes.size());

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
    if (bs.solidCount > 0) bs.compound->calculateLocalInertia(bs.mass, inertia);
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
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  body.updateInertiaTensor();
  world_->addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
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
    }
    world_->updateSingleAabb(&body);
    bs.transformVersion = t->version();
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
  Rigidbody::Pending p = rb.pending_;
  rb.pending_ = {};
  if (!p.any || bs.kinematic) return;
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
