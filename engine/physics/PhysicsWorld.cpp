#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>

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

namespace {

// What a Bullet collision object stands for (its user index).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
using overlap::kMinExtent;
constexpr float kFarDistance = 1e5f;  // stands in for an unbounded cast length
constexpr int kMaxStepsPerFrame = 8;

btVector3 ToBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
glm::quat FromBt(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

ColliderState* AsCollider(const btCollisionObject* o) {
  return o && o->getUserIndex() == kColliderObject ? static_cast<ColliderState*>(o->getUserPointer()) : nullptr;
}
BodyState* AsBody(const btCollisionObject* o) {
  return o && o->getUserIndex() == kBodyObject ? static_cast<BodyState*>(o->getUserPointer()) : nullptr;
}

bool TriggerPair(const ColliderState* x, const ColliderState* y) {
  return x != y && x->gameObject != y->gameObject && (x->trigger || y->trigger);
}

// A body meets solid colliders that belong to no body, except those below it in the hierarchy:
// they move with it and would only push it around.
bool BodyMeetsCollider(const BodyState* b, const ColliderState* c) {
  return b->solidCount > 0 && !c->trigger && !c->partOfBody && c->owner->gameObject() != b->owner->gameObject() &&
         !c->owner->transform()->IsChildOf(b->owner->transform());
}

std::shared_ptr<btCollisionShape> MakeShape(const Collider::WorldShape& ws) {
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

bool SameVolume(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  return a.kind == b.kind && a.halfExtents == b.halfExtents && a.radius == b.radius && a.halfSegment == b.halfSegment &&
         a.axis == b.axis;
}

// The world matrix of a transform without a parent, computed from its pose record as the
// Transform computes it (the same expression, so the same bits as Collider::worldShape()).
glm::mat4 RootMatrix(const TransformPose& pose) {
  return glm::translate(glm::mat4(1.0f), pose.position) * glm::mat4_cast(pose.rotation) * glm::scale(glm::mat4(1.0f), pose.scale);
}

btTransform PoseOf(const Collider::WorldShape& ws) { return btTransform(ToBt(ws.rotation), ToBt(ws.center)); }

btTransform PoseOf(const Transform* t) { return btTransform(ToBt(t->rotation()), ToBt(t->position())); }

PhysicsWorld* g_world = nullptr;
bool g_shutDown = false;

struct WorldHolder {
  std::unique_ptr<PhysicsWorld> world;
  ~WorldHolder() {
    g_shutDown = true;
    g_world = nullptr;
    world.reset();
  }
};

}  // namespace

// ---------------------------------------------------------------- Bullet hooks
bool PhysicsWorld::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) {
  ColliderState* ca = AsCollider(a);
  ColliderState* cb = AsCollider(b);
  BodyState* ba = AsBody(a);
  BodyState* bb = AsBody(b);
  if (ca && cb) return TriggerPair(ca, cb);
  if (ba && bb) return ba != bb && ba->solidCount > 0 && bb->solidCount > 0;
  if (ba && cb) return BodyMeetsCollider(ba, cb);
  if (bb && ca) return BodyMeetsCollider(bb, ca);
  return false;
}

// Collider pairs are tested by the trigger pass itself; Bullet's contact work is for bodies.
struct PhysicsWorld::Dispatcher final : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (AsCollider(a) && AsCollider(b)) return false;
    return PairAllowed(a, b) && btCollisionDispatcher::needsCollision(a, b);
  }
};

struct PhysicsWorld::PairFilter final : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                       static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
};

// ---------------------------------------------------------------- lifetime
PhysicsWorld* PhysicsWorld::Instance() { return g_world; }

PhysicsWorld* PhysicsWorld::Acquire() {
  if (g_world || g_shutDown) return g_world;
  static WorldHolder holder;
  holder.world = std::make_unique<PhysicsWorld>();
  g_world = holder.world.get();
  Engine::AddStageHook(FrameStage::Physics, [] {
    if (PhysicsWorld* w = Instance()) w->FrameStep();
  });
  return g_world;
}

PhysicsWorld::PhysicsWorld()
    : config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      filter_(std::make_unique<PairFilter>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  world_->setGravity(btVector3(0, 0, 0));  // each body gets its own gravity (useGravity)
  // Boxes of what the engine moves are refreshed by the engine (updateSingleAabb), and Bullet
  // refreshes those of the bodies it moves: nothing forces a refresh of everything.
  world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
  for (BodyState* bs : bodies_) {
    if (bs->inBullet) world_->removeRigidBody(bs->body.get());
    bs->inBullet = bs->inWorld = false;
  }
  for (ColliderState* st : colliders_) {
    if (st->inBullet) world_->removeCollisionObject(&st->object);
    st->inBullet = st->inWorld = st->queued = st->inWork = st->fresh = st->treeStale = false;
    st->leaf = AabbTree::kNone;
    st->partners.clear();
  }
  tree_ = AabbTree{};
  bodies_.clear();
  colliders_.clear();
  slots_.clear();
  boxes_.clear();
  queue_.clear();
  work_.clear();
  fresh_.clear();
  stale_.clear();
  byTransform_.clear();
  contactCount_ = 0;
}

// ---------------------------------------------------------------- colliders
PhysicsWorld::Key PhysicsWorld::KeyOf(const ColliderState* x, const ColliderState* y) {
  uint64_t a = x->order, b = y->order;
  return a < b ? Key{a, b} : Key{b, a};
}

namespace {
void SetFlags(ColliderState& st) {
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (st.trigger || st.partOfBody) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  st.object.setCollisionFlags(flags);
  st.object.setUserIndex(kColliderObject);
  st.object.setUserPointer(&st);
}

bool HasBodyInWorld(const Collider& c) {
  const Rigidbody* rb = c.gameObject()->GetComponent<Rigidbody>();
  return rb && rb->inWorld();
}

// Builds the Bullet shape for the collider's current volume and places its query object.
// Returns true when the shape was rebuilt.
bool ApplyVolume(ColliderState& st, const Collider::WorldShape& ws) {
  bool rebuilt = false;
  if (!st.shape || !SameVolume(ws, st.applied)) {
    st.shape = MakeShape(ws);
    st.object.setCollisionShape(st.shape.get());
    rebuilt = true;
  }
  st.applied = ws;
  st.object.setWorldTransform(PoseOf(ws));
  st.box = overlap::BoxOf(ws);
  return rebuilt;
}

bool WantsBullet(const ColliderState& st) { return !st.trigger && !st.partOfBody; }

// The fat box of a leaf: a margin around the tight box, stretched along the last move.
constexpr float kFatMargin = 0.05f;
constexpr float kFatShare = 0.1f;   // of the box's largest half size
constexpr float kLookAhead = 2.0f;  // moves of the last displacement

Aabb ToAabb(const btDbvtVolume& v) {
  Aabb b;
  for (int k = 0; k < 3; ++k) {
    b.lo[k] = v.Mins()[k];
    b.hi[k] = v.Maxs()[k];
  }
  return b;
}

Aabb FatBox(const btDbvtVolume& tight, const btVector3& displacement) {
  Aabb fat = ToAabb(tight);
  const btScalar grow = kFatMargin + kFatShare * tight.Extents().length();
  for (int k = 0; k < 3; ++k) {
    fat.lo[k] -= grow;
    fat.hi[k] += grow;
    const btScalar ahead = displacement[k] * kLookAhead;
    if (ahead > 0) fat.hi[k] += ahead;
    else fat.lo[k] += ahead;
  }
  return fat;
}
}  // namespace

void PhysicsWorld::SetInWork(ColliderState& st, bool on) {
  if (st.inWork == on) return;
  st.inWork = on;
  if (on) work_.push_back(&st);
  uint32_t& flags = slots_[st.index].flags;
  flags = on ? flags | kSlotInWork : flags & ~kSlotInWork;
}

void PhysicsWorld::SetSlotBox(ColliderState& st) { boxes_[st.index] = ToAabb(st.box); }

void PhysicsWorld::SetSlotTrigger(ColliderState& st) {
  uint32_t& flags = slots_[st.index].flags;
  flags = st.trigger ? flags | kSlotTrigger : flags & ~kSlotTrigger;
}

void PhysicsWorld::RefreshTree() {
  for (ColliderState* st : stale_) {
    st->treeStale = false;
    if (!tree_.FatBox(st->leaf).Contains(boxes_[st->index])) st->leaf = tree_.Update(st->leaf, FatBox(st->box, st->lastMove));
  }
  stale_.clear();
}

// The tree built again, and the slots copied into its leaf order: a walk of the tree then
// reads both arrays mostly forwards.
void PhysicsWorld::RebuildTree() {
  RefreshTree();
  std::vector<ColliderState*> order;
  order.reserve(colliders_.size());
  tree_.Rebuild([&](uint32_t item, int32_t leaf) {
    ColliderState* st = colliders_[item];
    st->leaf = leaf;
    order.push_back(st);
  });
  std::vector<Slot> slots(order.size());
  std::vector<Aabb> boxes(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    slots[i] = slots_[order[i]->index];
    boxes[i] = boxes_[order[i]->index];
    order[i]->index = i;
    tree_.SetItem(order[i]->leaf, static_cast<uint32_t>(i));
  }
  colliders_.swap(order);
  slots_.swap(slots);
  boxes_.swap(boxes);
}

void PhysicsWorld::MarkBodyDirty(Collider& c) {
  if (Rigidbody* rb = c.gameObject()->GetComponent<Rigidbody>(); rb && rb->state_) rb->state_->dirty = true;
}

void PhysicsWorld::SetBulletMembership(ColliderState& st, bool inBullet) {
  if (st.inBullet) world_->removeCollisionObject(&st.object);
  SetFlags(st);
  st.inBullet = inBullet;
  if (inBullet) world_->addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::Queue(ColliderState& st) {
  if (st.queued) return;
  st.queued = true;
  queue_.push_back(&st);
}

void PhysicsWorld::Add(Collider& c) {
  if (!c.state_) {
    c.state_ = std::make_unique<ColliderState>();
    c.state_->owner = &c;
    c.state_->order = c.creationOrder();
  }
  ColliderState& st = *c.state_;
  if (st.inWorld) return;
  st.gameObject = c.gameObject();
  st.local = c.localShape();
  st.trigger = c.isTrigger;
  st.partOfBody = HasBodyInWorld(c);
  st.topology = topology_;
  Transform* t = c.transform();
  t->AddWatcher();
  st.watched = t;
  st.poseSlot = t->poseSlot();
  st.nextOnTransform = byTransform_.Find(t);
  byTransform_.Set(t, &st);
  st.transformVersion = t->version();
  ApplyVolume(st, c.worldShape());
  SetFlags(st);
  SetBulletMembership(st, WantsBullet(st));
  st.index = colliders_.size();
  colliders_.push_back(&st);
  slots_.push_back(Slot{c.gameObject(), c.creationOrder(), st.trigger ? kSlotTrigger : 0u});
  boxes_.push_back(ToAabb(st.box));
  st.leaf = tree_.Insert(FatBox(st.box, btVector3(0, 0, 0)), static_cast<uint32_t>(st.index));
  st.inWorld = true;
  ++st.generation;
  st.hasSweepFrom = false;  // a collider that appears has not travelled from anywhere
  SetInWork(st, true);
  if (!st.fresh) {
    st.fresh = true;
    fresh_.push_back(&st);
  }
  MarkBodyDirty(c);
}

void PhysicsWorld::Remove(Collider& c, bool deliverExits) {
  ColliderState* st = c.state_.get();
  if (!st || !st->inWorld) return;
  if (st->inBullet) world_->removeCollisionObject(&st->object);
  st->inBullet = false;
  if (st->treeStale) RefreshTree();  // once for a whole batch of removals
  if (ColliderState* head = byTransform_.Find(st->watched); head == st) {
    if (st->nextOnTransform) byTransform_.Set(st->watched, st->nextOnTransform);
    else byTransform_.Erase(st->watched);
  } else {
    while (head && head->nextOnTransform != st) head = head->nextOnTransform;
    if (head) head->nextOnTransform = st->nextOnTransform;
  }
  st->nextOnTransform = nullptr;
  st->watched = nullptr;
  tree_.Remove(st->leaf);
  st->leaf = AabbTree::kNone;
  st->inWorld = false;
  // Without exits this is the teardown of an object that never ran its lifecycle: its
  // transform may be gone already, and a watcher count left too high only costs a visit.
  if (deliverExits) c.transform()->RemoveWatcher();
  if (st->inWork) {
    std::erase(work_, st);
    st->inWork = false;
  }
  ColliderState* last = colliders_.back();
  colliders_[st->index] = last;
  slots_[st->index] = slots_.back();
  boxes_[st->index] = boxes_.back();
  last->index = st->index;
  if (last != st) tree_.SetItem(last->leaf, static_cast<uint32_t>(last->index));
  colliders_.pop_back();
  slots_.pop_back();
  boxes_.pop_back();
  if (st->queued) {
    std::erase(queue_, st);
    st->queued = false;
  }
  if (st->fresh) {
    std::erase(fresh_, st);
    st->fresh = false;
  }
  if (deliverExits) MarkBodyDirty(c);
  std::vector<ColliderState*> partners = st->partners;
  std::sort(partners.begin(), partners.end(), [](const ColliderState* x, const ColliderState* y) { return x->order < y->order; });
  for (ColliderState* p : partners) Unlink(st, p);
  if (!deliverExits) return;
  // Delivered one by one, in key order: a handler may end further contacts of its own.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> refs;
  for (ColliderState* p : partners) {
    const bool older = st->order < p->order;
    refs.emplace_back(older ? st->owner : p->owner, older ? p->owner : st->owner);
  }
  for (auto& [a, b] : refs) {
    if (!a || !b) continue;
    DeliverPair(Contact{a->state_.get(), b->state_.get()}, false);
  }
}

void PhysicsWorld::SyncCollider(ColliderState& st) {
  Collider& c = *st.owner;
  // A transform without a parent is read in its pose record alone: its version is its stamp
  // and its world matrix its local one, so the Transform object stays out of the cache.
  const TransformPose& pose = Transform::PoseAt(st.poseSlot);
  const bool root = pose.parent == nullptr;
  const uint64_t version = root ? pose.stamp : st.watched->version();
  const Collider::LocalShape local = c.localShape();
  const bool trigger = c.isTrigger;
  if (version == st.transformVersion && local == st.local && trigger == st.trigger && st.topology == topology_) return;
  bool bodyChanged = !(local == st.local) || trigger != st.trigger;
  bool membership = trigger != st.trigger;
  st.transformVersion = version;
  st.local = local;
  st.trigger = trigger;
  SetSlotTrigger(st);
  if (st.topology != topology_) {
    st.topology = topology_;
    bool part = HasBodyInWorld(c);
    if (part != st.partOfBody) {
      st.partOfBody = part;
      membership = true;
    }
  }
  const Collider::WorldShape ws = root ? Collider::Place(local, RootMatrix(pose), pose.rotation, pose.scale) : c.worldShape();
  const bool changed = !(ws == st.applied);
  const btVector3 before = st.box.Center();
  if (changed) {
    if (ApplyVolume(st, ws)) {
      bodyChanged = true;
      // The pair cache may hold contact algorithms made for the old shape.
      if (st.inBullet && !membership)
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(st.object.getBroadphaseHandle(), dispatcher_.get());
    }
    SetSlotBox(st);
    // The tree is brought up to date when it is next asked (a pass that moved most of the
    // world uses the cells instead).
    st.lastMove = st.box.Center() - before;
    if (!st.treeStale) {
      st.treeStale = true;
      stale_.push_back(&st);
    }
  }
  if (membership) SetBulletMembership(st, WantsBullet(st));
  else if (changed && st.inBullet) world_->updateSingleAabb(&st.object);
  if (changed || membership) SetInWork(st, true);
  if (bodyChanged) MarkBodyDirty(c);
}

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

// ---------------------------------------------------------------- the frame step
void PhysicsWorld::Sync() { Sync(false); }

void PhysicsWorld::Sync(bool allFields) {
  // Moved transforms name their colliders. Fields are plain public fields with no setter to
  // report them: they are compared in place, for every collider once per frame step, and on
  // every query for the colliders added since that step (made and set up in this frame).
  Transform::TakeMoved([this](Transform* t) {
    for (ColliderState* st = byTransform_.Find(t); st; st = st->nextOnTransform) Queue(*st);
  });
  auto compare = [this](ColliderState* st) {
    if (st->queued) return;
    const Collider& c = *st->owner;
    if (c.isTrigger != st->trigger || st->topology != topology_ || !(c.localShape() == st->local)) Queue(*st);
  };
  if (allFields) {
    for (ColliderState* st : colliders_) compare(st);
    for (ColliderState* st : fresh_) st->fresh = false;
    fresh_.clear();
  } else {
    for (ColliderState* st : fresh_) compare(st);
  }
  // Colliders first: a body's compound is made of its colliders' current shapes.
  for (size_t i = 0; i < queue_.size(); ++i) {
    ColliderState* st = queue_[i];
    st->queued = false;
    SyncCollider(*st);
  }
  queue_.clear();
  for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
}

void PhysicsWorld::FrameStep() {
  Sync(true);
  const double step = Time::fixedDeltaTime > 0 ? Time::fixedDeltaTime : 0.02;
  const int64_t due = static_cast<int64_t>(std::floor(Time::timeAsDouble / step + 1e-9));
  if (due < stepsDone_) stepsDone_ = due;  // the clocks were reset
  int64_t n = due - stepsDone_;
  stepsDone_ = due;
  if (n > kMaxStepsPerFrame) n = kMaxStepsPerFrame;  // never spiral after a stall
  if (n > 0) {
    for (BodyState* bs : bodies_) ApplyPending(*bs);
    for (int64_t i = 0; i < n; ++i) world_->stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
    for (BodyState* bs : bodies_) Pull(*bs);
    Sync();
  }
  DetectTriggers();
}

// ---------------------------------------------------------------- queries
namespace {

bool OnMask(const ColliderState* c, int mask) { return LayerMask(mask).Contains(c->owner->layer()); }

struct TouchTest final : btCollisionWorld::ContactResultCallback {
  bool touching = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                           int) override {
    if (cp.getDistance() <= 0) touching = true;
    return 0;
  }
};

bool OlderFirst(const ColliderState* x, const ColliderState* y) { return x->order < y->order; }

}  // namespace

void PhysicsWorld::Candidates(const btDbvtVolume& box, std::vector<ColliderState*>& out) {
  out.clear();
  RefreshTree();
  const Aabb b = ToAabb(box);
  tree_.Query(b, [&](uint32_t item) {
    if (boxes_[item].Overlaps(b)) out.push_back(colliders_[item]);
  });
}

bool PhysicsWorld::ExactTouch(ColliderState& a, ColliderState& b) {
  if (auto closed = overlap::Touching(a.applied, b.applied)) return *closed;
  TouchTest test;
  world_->contactPairTest(&a.object, &b.object, test);
  return test.touching;
}

bool PhysicsWorld::BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit* hit, glm::quat orientation,
                           float maxDistance, int layerMask) {
  const float len = glm::length(direction);
  if (!(len > 1e-6f) || !(maxDistance > 0.0f)) return false;
  Sync();
  const float distance = std::min(maxDistance, kFarDistance);
  const glm::vec3 dir = direction / len;
  glm::vec3 he = glm::max(glm::abs(halfExtents), glm::vec3(kMinExtent));
  btBoxShape box(ToBt(he));
  box.setMargin(std::min(0.04f, 0.25f * std::min({he.x, he.y, he.z})));
  const btQuaternion q = ToBt(glm::normalize(orientation));
  const btTransform from(q, ToBt(center));
  const btTransform to(q, ToBt(center + dir * distance));

  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(from);
  btVector3 lo, hi, lo2, hi2;
  box.getAabb(from, lo, hi);
  box.getAabb(to, lo2, hi2);

  // Colliders the box starts inside do not count.
  std::vector<ColliderState*> found;
  Candidates(btDbvtVolume::FromMM(lo, hi), found);
  std::vector<const ColliderState*> inside;
  for (ColliderState* c : found) {
    if (!OnMask(c, layerMask) || !Intersect(btDbvtVolume::FromMM(lo, hi), c->box)) continue;
    TouchTest test;
    world_->contactPairTest(&probe, &c->object, test);
    if (test.touching) inside.push_back(c);
  }

  // The rest along the path, oldest first, so that of two hits at the same distance the same
  // one wins whatever the tree's shape.
  lo.setMin(lo2);
  hi.setMax(hi2);
  const btDbvtVolume path = btDbvtVolume::FromMM(lo, hi);
  Candidates(path, found);
  std::sort(found.begin(), found.end(), OlderFirst);
  btCollisionWorld::ClosestConvexResultCallback nearest(from.getOrigin(), to.getOrigin());
  const btScalar allowed = 0;  // no penetration allowed, as Bullet's own sweep test does by default
  for (ColliderState* c : found) {
    if (!OnMask(c, layerMask) || !Intersect(path, c->box)) continue;
    if (std::find(inside.begin(), inside.end(), c) != inside.end()) continue;
    btCollisionWorld::objectQuerySingle(&box, from, to, &c->object, c->object.getCollisionShape(), c->object.getWorldTransform(),
                                        nearest, allowed);
  }
  if (!nearest.hasHit()) return false;
  if (hit) {
    hit->collider = AsCollider(nearest.m_hitCollisionObject)->owner;
    hit->point = FromBt(nearest.m_hitPointWorld);
    hit->normal = FromBt(nearest.m_hitNormalWorld);
    hit->distance = nearest.m_closestHitFraction * distance;
  }
  return true;
}

}  // namespace engine
