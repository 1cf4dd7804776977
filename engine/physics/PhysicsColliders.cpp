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

// Builds the Bullet shape for the collider's volume `ws`, whose last one is `applied`, and
// updates `applied` and the tight box. `shaped` is the volume the current shape was made for,
// and `convex` whether there is one. Bullet's object is placed at once only for a solid
// collider (Bullet's world and the bodies' compounds read it); a trigger's waits for the pass
// or a query that needs it (PhysicsWorld::PlaceObject). Returns true when the shape was rebuilt.
bool ApplyVolume(ColliderState& st, Collider::WorldShape& applied, bool& convex, Aabb& box, const Collider::WorldShape& ws,
                 const Collider::WorldShape& shaped) {
  bool rebuilt = false;
  if (!convex || !SameVolume(ws, shaped)) {
    st.shape = MakeShape(ws);
    st.shapeVolume = ws;
    st.object.setCollisionShape(st.shape.get());
    convex = st.shape != nullptr;
    rebuilt = true;
  }
  applied = ws;
  if (st.trigger) {
    st.objectStale = true;
  } else {
    st.object.setWorldTransform(PoseOf(ws));
    st.objectStale = false;
  }
  box = ToAabb(overlap::BoxOf(ws));
  return rebuilt;
}

bool WantsBullet(const ColliderState& st) { return !st.trigger && !st.partOfBody; }

// The fat box of a leaf: a margin around the tight box, stretched along the last move.
constexpr float kFatMargin = 0.05f;
constexpr float kFatShare = 0.1f;   // of the box's largest half size
constexpr float kLookAhead = 2.0f;  // moves of the last displacement

glm::vec3 CenterOf(const Aabb& b) { return {(b.lo[0] + b.hi[0]) * 0.5f, (b.lo[1] + b.hi[1]) * 0.5f, (b.lo[2] + b.hi[2]) * 0.5f}; }

Aabb FatBox(const Aabb& tight, const glm::vec3& displacement) {
  Aabb fat = tight;
  const glm::vec3 extents((tight.hi[0] - tight.lo[0]) * 0.5f, (tight.hi[1] - tight.lo[1]) * 0.5f,
                          (tight.hi[2] - tight.lo[2]) * 0.5f);
  const float grow = kFatMargin + kFatShare * glm::length(extents);
  for (int k = 0; k < 3; ++k) {
    fat.lo[k] -= grow;
    fat.hi[k] += grow;
    const float ahead = displacement[k] * kLookAhead;
    if (ahead > 0) fat.hi[k] += ahead;
    else fat.lo[k] += ahead;
  }
  return fat;
}
}  // namespace

void PhysicsWorld::PlaceObject(ColliderState& st) {
  if (!st.objectStale) return;
  st.object.setWorldTransform(PoseOf(Applied(st)));
  st.objectStale = false;
}

void PhysicsWorld::SetInWork(ColliderState& st, bool on) {
  uint32_t& flags = slots_[st.index].flags;
  if (((flags & kSlotInWork) != 0) == on) return;
  if (on) work_.push_back(&st);
  flags = on ? flags | kSlotInWork : flags & ~kSlotInWork;
}

void PhysicsWorld::SetSlotTrigger(ColliderState& st) {
  uint32_t& flags = slots_[st.index].flags;
  flags = st.trigger ? flags | kSlotTrigger : flags & ~kSlotTrigger;
}

void PhysicsWorld::RefreshTree() {
  for (ColliderState* st : stale_) {
    st->treeStale = false;
    const Aabb& tight = boxes_[st->index];
    if (!tree_.FatBox(st->leaf).Contains(tight)) st->leaf = tree_.Update(st->leaf, FatBox(tight, syncSlots_[st->index].lastMove));
  }
  stale_.clear();
}

// The tree built again, and the slots copied into its leaf order: a walk of the tree then
// reads both arrays mostly forwards.
void PhysicsWorld::RebuildTree() {
  RefreshTree();
  std::vector<uint32_t> from;
  from.reserve(colliders_.size());
  tree_.Rebuild([&](uint32_t item, int32_t leaf) {
    colliders_[item]->leaf = leaf;
    from.push_back(item);
  });
  RenumberSlots(from);
}

// Slot k takes what slot from[k] held. Every collider whose slot changes is visited once.
void PhysicsWorld::RenumberSlots(const std::vector<uint32_t>& from) {
  const size_t n = from.size();
  // Into the spare arrays, kept between renumberings (ten thousand colliders' worth would be
  // fresh pages from the allocator every time), which then hold the old ones.
  std::vector<ColliderState*>& colliders = spare_.colliders;
  std::vector<Slot>& slots = spare_.slots;
  std::vector<Aabb>& boxes = spare_.boxes;
  std::vector<SlotShape>& shapes = spare_.shapes;
  std::vector<SlotFrom>& wasAt = spare_.from;
  std::vector<SyncSlot>& syncSlots = spare_.syncSlots;
  std::vector<InlineList<ColliderPartner>>& partners = spare_.partners;
  colliders.resize(n);
  slots.resize(n);
  boxes.resize(n);
  shapes.resize(n);
  wasAt.resize(n);
  syncSlots.resize(n);
  partners.resize(n);  // moved from last time: empty
  for (size_t k = 0; k < n; ++k) {
    const uint32_t i = from[k];
    ColliderState* st = colliders_[i];
    colliders[k] = st;
    slots[k] = slots_[i];
    boxes[k] = boxes_[i];
    shapes[k] = shapes_[i];
    wasAt[k] = from_[i];
    syncSlots[k] = syncSlots_[i];
    partners[k] = std::move(partners_[i]);
    if (i != k) {
      st->index = static_cast<uint32_t>(k);
      tree_.SetItem(st->leaf, static_cast<uint32_t>(k));
    }
  }
  colliders_.swap(colliders);
  slots_.swap(slots);
  boxes_.swap(boxes);
  shapes_.swap(shapes);
  from_.swap(wasAt);
  syncSlots_.swap(syncSlots);
  partners_.swap(partners);
  cells_.Renumber(from);
  slotChurn_ = 0;
}

void PhysicsWorld::RenumberByPose() {
  std::vector<uint32_t>& from = scratch_.renumberFrom;
  from.clear();
  for (const ColliderState* head : bySlot_)
    for (const ColliderState* st = head; st; st = st->nextOnTransform) from.push_back(st->index);
  if (from.size() != colliders_.size()) return;  // every collider in the world is on one list
  RenumberSlots(from);
  ++lastPass_.renumbered;
}

void PhysicsWorld::MarkBodyDirty(Collider& c) {
  if (Rigidbody* rb = c.gameObject()->GetComponent<Rigidbody>(); rb && rb->state_) rb->state_->dirty = true;
}

void PhysicsWorld::SetBulletMembership(ColliderState& st, bool inBullet) {
  if (st.inBullet) world_->removeCollisionObject(&st.object);
  SetFlags(st);
  st.inBullet = inBullet;
  // Static, as Bullet makes its own static bodies: asleep, so that its step does not refresh
  // the box; the engine refreshes it when the collider moves.
  st.object.forceActivationState(ISLAND_SLEEPING);
  if (inBullet) world_->addCollisionObject(&st.object, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::Queue(ColliderState& st) {
  if (st.queued) return;
  st.queued = true;
  slots_[st.index].flags |= kSlotQueued;
  queue_.push_back(&st);
}

namespace {
// How far ahead the sync asks for the memory of the colliders it is about to visit: far
// enough to cover a miss to main memory at a few hundred cycles per collider.
constexpr size_t kAhead = 12;

void Prefetch(const void* p) { __builtin_prefetch(p, 1); }
}  // namespace

void PhysicsWorld::PrefetchSync(const ColliderState& st) {
  Prefetch(reinterpret_cast<const char*>(st.owner) + 64);  // the component's fields
  Prefetch(&Transform::PoseAt(st.poseSlot));
  Prefetch(&shapes_[st.index]);
  Prefetch(&boxes_[st.index]);
  Prefetch(&slots_[st.index]);
  Prefetch(&syncSlots_[st.index]);
}

void PhysicsWorld::SyncQueue() {
  for (size_t i = 0; i < queue_.size(); ++i) {
    // Two steps ahead: first the state, then, once it is there, what it names.
    if (i + 2 * kAhead < queue_.size()) Prefetch(queue_[i + 2 * kAhead]);
    if (i + kAhead < queue_.size()) PrefetchSync(*queue_[i + kAhead]);
    ColliderState* st = queue_[i];
    st->queued = false;
    slots_[st->index].flags &= ~kSlotQueued;
    SyncCollider(*st);
  }
  queue_.clear();
}

void PhysicsWorld::SyncColliders(bool allFields) {
  // Moved transforms name their colliders, first through the array by pose slot alone; the
  // colliders are refreshed afterwards, in that order, each state asked for ahead and then
  // what it names, so that each is visited once. Fields are plain public fields with no setter
  // to report them: they are compared in place, for every collider not refreshed already
  // once per frame step, and on every query for the colliders added since that step (made and
  // set up in this frame). Colliders queued before (bodies that came or went) go first.
  SyncQueue();
  std::vector<ColliderState*>& heads = movedHeads_;
  heads.clear();
  Transform::TakeMoved([&](uint32_t slot) {
    if (slot < bySlot_.size())
      if (ColliderState* st = bySlot_[slot]) heads.push_back(st);
  });
  // A refreshed collider is marked in its slot's flags (kSlotQueued) until the fields'
  // comparison has passed it: a transform named twice (itself and through a parent) and the
  // comparison leave it alone.
  for (size_t i = 0; i < heads.size(); ++i) {
    if (i + 2 * kAhead < heads.size()) Prefetch(heads[i + 2 * kAhead]);
    if (i + kAhead < heads.size()) PrefetchSync(*heads[i + kAhead]);
    for (ColliderState* st = heads[i]; st; st = st->nextOnTransform) {
      uint32_t& flags = slots_[st->index].flags;
      if (flags & kSlotQueued) continue;
      flags |= kSlotQueued;
      SyncCollider(*st);
    }
  }
  auto compare = [this](ColliderState* st) {
    if (st->queued) return;
    const Collider& c = *st->owner;
    if (c.isTrigger != st->trigger || st->topology != topology_ || !(c.localShape() == syncSlots_[st->index].local)) Queue(*st);
  };
  if (allFields) {
    // Every slot is passed here: the refreshed ones lose their mark, the others are compared,
    // each asked for ahead (its state, then its component's fields).
    const size_t n = colliders_.size();
    auto waits = [&](size_t k) { return k < n && !(slots_[k].flags & kSlotQueued); };
    for (size_t i = 0; i < n; ++i) {
      if (waits(i + 2 * kAhead)) Prefetch(colliders_[i + 2 * kAhead]);
      if (waits(i + kAhead))  // the component's second line: the fields, all it reads of it
        Prefetch(reinterpret_cast<const char*>(colliders_[i + kAhead]->owner) + 64);
      if (uint32_t& flags = slots_[i].flags; flags & kSlotQueued) flags &= ~kSlotQueued;
      else compare(colliders_[i]);
    }
    for (ColliderState* st : fresh_) st->fresh = false;
    fresh_.clear();
  } else {
    for (ColliderState* st : heads)
      for (; st; st = st->nextOnTransform) slots_[st->index].flags &= ~kSlotQueued;
    for (ColliderState* st : fresh_) compare(st);
  }
  SyncQueue();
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
  st.trigger = c.isTrigger;
  st.partOfBody = HasBodyInWorld(c);
  st.topology = topology_;
  Transform* t = c.transform();
  t->AddWatcher();
  st.watched = t;
  st.poseSlot = t->poseSlot();
  ColliderState*& head = HeadAt(st.poseSlot);
  st.nextOnTransform = head;
  head = &st;
  st.transformVersion = t->version();
  st.index = colliders_.size();
  ++slotChurn_;
  syncSlots_.push_back(SyncSlot{c.localShape(), glm::vec3(0.0f)});
  shapes_.emplace_back();
  from_.emplace_back();
  SlotShape& shape = shapes_.back();
  shape.convex = st.shape != nullptr;  // a collider that comes back keeps its shape if it still fits
  Aabb box;
  ApplyVolume(st, shape.applied, shape.convex, box, c.worldShape(), st.shapeVolume);
  // A collider that appears has not travelled from anywhere.
  shape.hasFrom = false;
  SetFlags(st);
  SetBulletMembership(st, WantsBullet(st));
  colliders_.push_back(&st);
  partners_.emplace_back();
  slots_.push_back(Slot{c.gameObject(), c.creationOrder(), st.trigger ? kSlotTrigger : 0u});
  boxes_.push_back(box);
  st.leaf = tree_.Insert(FatBox(box, glm::vec3(0.0f)), static_cast<uint32_t>(st.index));
  st.inWorld = true;
  ++st.generation;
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
  if (ColliderState*& first = HeadAt(st->poseSlot); first == st) {
    first = st->nextOnTransform;
  } else {
    ColliderState* head = first;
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
  if (slots_[st->index].flags & kSlotInWork) std::erase(work_, st);
  ++slotChurn_;
  // Its contacts are taken out of its slot before the slot is reused.
  std::vector<ColliderPartner> partners(partners_[st->index].begin(), partners_[st->index].end());
  partners_[st->index].clear();
  ColliderState* last = colliders_.back();
  colliders_[st->index] = last;
  slots_[st->index] = slots_.back();
  boxes_[st->index] = boxes_.back();
  shapes_[st->index] = shapes_.back();
  from_[st->index] = from_.back();
  syncSlots_[st->index] = syncSlots_.back();
  if (last != st) partners_[st->index] = std::move(partners_.back());
  last->index = st->index;
  if (last != st) tree_.SetItem(last->leaf, static_cast<uint32_t>(last->index));
  colliders_.pop_back();
  slots_.pop_back();
  boxes_.pop_back();
  shapes_.pop_back();
  from_.pop_back();
  syncSlots_.pop_back();
  partners_.pop_back();
  if (st->queued) {
    std::erase(queue_, st);
    st->queued = false;
  }
  if (st->fresh) {
    std::erase(fresh_, st);
    st->fresh = false;
  }
  if (deliverExits) MarkBodyDirty(c);
  std::sort(partners.begin(), partners.end(),
            [](const ColliderPartner& x, const ColliderPartner& y) { return x.order < y.order; });
  for (const ColliderPartner& p : partners) {
    partners_[p.state->index].RemoveIf([&](const ColliderPartner& q) { return q.state == st; });
    --contactCount_;
  }
  if (!deliverExits) return;
  // Delivered one by one, in key order: a handler may end further contacts of its own.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> refs;
  for (const ColliderPartner& partner : partners) {
    ColliderState* p = partner.state;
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
  SyncSlot& synced = syncSlots_[st.index];
  if (version == st.transformVersion && local == synced.local && trigger == st.trigger && st.topology == topology_) return;
  bool bodyChanged = !(local == synced.local) || trigger != st.trigger;
  bool membership = trigger != st.trigger;
  st.transformVersion = version;
  synced.local = local;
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
  SlotShape& shape = shapes_[st.index];
  const bool changed = !(ws == shape.applied);
  Aabb& box = boxes_[st.index];
  const glm::vec3 before = CenterOf(box);
  if (changed) {
    if (ApplyVolume(st, shape.applied, shape.convex, box, ws, shape.applied)) {
      bodyChanged = true;
      // The pair cache may hold contact algorithms made for the old shape.
      if (st.inBullet && !membership)
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(st.object.getBroadphaseHandle(), dispatcher_.get());
    }
    // The tree is brought up to date when it is next asked (a pass that moved most of the
    // world uses the cells instead).
    synced.lastMove = CenterOf(box) - before;
    if (!st.treeStale) {
      st.treeStale = true;
      stale_.push_back(&st);
    }
  }
  if (!st.trigger) PlaceObject(st);  // a trigger that became solid: Bullet may read it now
  if (membership) SetBulletMembership(st, WantsBullet(st));
  else if (changed && st.inBullet) world_->updateSingleAabb(&st.object);
  if (changed || membership) SetInWork(st, true);
  if (bodyChanged) MarkBodyDirty(c);
}

}  // namespace engine
