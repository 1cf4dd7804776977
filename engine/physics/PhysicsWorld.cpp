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

namespace {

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
// Bullet's contacts only ever move dynamic bodies (nothing reads its manifolds otherwise), so a
// pair with no dynamic body in it is no work of Bullet's. A body changes between kinematic and
// dynamic only by leaving Bullet's world and joining it again, which finds its pairs afresh.
bool PhysicsWorld::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) {
  ColliderState* ca = AsCollider(a);
  ColliderState* cb = AsCollider(b);
  BodyState* ba = AsBody(a);
  BodyState* bb = AsBody(b);
  if (ca && cb) return TriggerPair(ca, cb);
  if (ba && bb) return ba != bb && ba->solidCount > 0 && bb->solidCount > 0 && !(ba->kinematic && bb->kinematic);
  if (ba && cb) return !ba->kinematic && BodyMeetsCollider(ba, cb);
  if (bb && ca) return !bb->kinematic && BodyMeetsCollider(bb, ca);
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

namespace {

// Bullet's world without the per-body work that only continuous collision reads: with discrete
// contacts and unstretched boxes (the set-up below), the pose each step predicts before the
// contacts is overwritten by the integration after them unread, and predictive contacts are
// never made. Damping and the hit fraction's reset are kept; with continuous collision asked
// for, Bullet's own passes run.
class DiscreteWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  bool Continuous() {
    const btDispatcherInfo& info = getDispatchInfo();
    return info.m_useContinuous || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE;
  }
  void predictUnconstraintMotion(btScalar timeStep) override {
    if (Continuous()) return btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (btRigidBody* body = m_nonStaticRigidBodies[i]; !body->isStaticOrKinematicObject()) body->applyDamping(timeStep);
  }
  void createPredictiveContacts(btScalar timeStep) override {
    if (Continuous()) return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1.0f);
  }
};

}  // namespace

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
      world_(std::make_unique<DiscreteWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  // Set for what the game simulates: loose fragments thrown apart and shrunk away, never a
  // stack to hold up, so four solver passes instead of ten. Nothing asks for continuous
  // collision, so the boxes are not stretched over each body's predicted move either (that
  // only made pairs a step before they could touch). New pairs are found in one pass of the
  // moved boxes' tree against the rest at the step, not by a query per moved body.
  world_->getSolverInfo().m_numIterations = 4;
  world_->getDispatchInfo().m_useContinuous = false;
  broadphase_->m_deferedcollide = true;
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
    st->inBullet = st->inWorld = st->queued = st->fresh = st->treeStale = false;
    st->leaf = AabbTree::kNone;
  }
  tree_ = AabbTree{};
  bodies_.clear();
  colliders_.clear();
  slots_.clear();
  boxes_.clear();
  shapes_.clear();
  from_.clear();
  syncSlots_.clear();
  partners_.clear();
  spare_ = {};
  queue_.clear();
  work_.clear();
  fresh_.clear();
  stale_.clear();
  bySlot_.clear();
  slotChurn_ = 0;
  contactCount_ = 0;
}

// ---------------------------------------------------------------- the frame step
void PhysicsWorld::Sync() { Sync(false); }

void PhysicsWorld::Sync(bool allFields) {
  SyncColliders(allFields);  // colliders first: a body's compound is made of its colliders' current shapes
  // Every body is visited, most of them asleep and unchanged: what a visit reads (its state, its
  // component, its object, its transform and that one's pose) is asked for a few bodies ahead,
  // each link once the one before it has had time to arrive.
  for (size_t i = 0; i < bodies_.size(); ++i) {
    const size_t n = bodies_.size();
    if (i + 16 < n) __builtin_prefetch(bodies_[i + 16]);
    if (i + 12 < n) __builtin_prefetch(bodies_[i + 12]->owner);
    if (i + 8 < n)
      if (const GameObject* go = bodies_[i + 8]->owner->gameObject()) __builtin_prefetch(go);
    if (i + 4 < n)
      if (const GameObject* go = bodies_[i + 4]->owner->gameObject()) __builtin_prefetch(go->transform());
    if (i + 2 < n)
      if (const GameObject* go = bodies_[i + 2]->owner->gameObject(); go && go->transform())
        __builtin_prefetch(&Transform::PoseAt(go->transform()->poseSlot()));
    SyncBody(*bodies_[i]);
  }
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
    if (std::any_of(bodies_.begin(), bodies_.end(), [](const BodyState* bs) { return bs->inBullet && !bs->kinematic; })) {
      for (int64_t i = 0; i < n; ++i) world_->stepSimulation(static_cast<btScalar>(step), 0, static_cast<btScalar>(step));
      for (BodyState* bs : bodies_) Pull(*bs);
      // Only colliders: no code ran since the bodies were synced but the steps, and what they
      // moved was written back with its version (a body below a moved one is placed again by
      // the sync before the next step, as before).
      SyncColliders(false);
    } else {
      // No dynamic body: a step would move nothing, and no pair without a dynamic body is ever
      // made, so it would meet nothing either. Only what a step does to awake kinematic bodies
      // is done (their velocity from the last step's pose, for a dynamic body that joins
      // later); Bullet's passes over every object are left out.
      for (BodyState* bs : bodies_)
        if (bs->inBullet && bs->body->getActivationState() != ISLAND_SLEEPING)
          for (int64_t i = 0; i < n; ++i) bs->body->saveKinematicState(static_cast<btScalar>(step));
    }
  }
  DetectTriggers();
}

// ---------------------------------------------------------------- queries
namespace {

bool OnMask(const ColliderState* c, int mask) { return LayerMask(mask).Contains(c->owner->layer()); }

bool OlderFirst(const ColliderState* x, const ColliderState* y) { return x->order < y->order; }

}  // namespace

void PhysicsWorld::Candidates(const btDbvtVolume& box, std::vector<ColliderState*>& out) {
  out.clear();
  RefreshTree();
  const Aabb b = ToAabb(box);
  tree_.Query(b, [&](uint32_t item) {
    if (!boxes_[item].Overlaps(b)) return;
    PlaceObject(*colliders_[item]);  // the cast reads Bullet's object
    out.push_back(colliders_[item]);
  });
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
    if (!OnMask(c, layerMask) || !Intersect(btDbvtVolume::FromMM(lo, hi), TightBox(*c))) continue;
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
    if (!OnMask(c, layerMask) || !Intersect(path, TightBox(*c))) continue;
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
