// The trigger pass and the delivery of trigger calls (see PhysicsWorld.h for the data flow).
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldShared.h"

namespace engine {

using namespace physics_internal;

namespace {

// Whether a moving collider's path meets one partner at all.
struct AnyHit final : btCollisionWorld::ConvexResultCallback {
  bool hit = false;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    hit = true;
    return r.m_hitFraction;
  }
};

}  // namespace

bool PhysicsWorld::Linked(const ColliderState* a, const ColliderState* b) const {
  const auto& pa = partners_[a->index];
  const auto& pb = partners_[b->index];
  const auto& from = pa.size() <= pb.size() ? pa : pb;
  const ColliderState* to = &from == &pa ? b : a;
  return std::any_of(from.begin(), from.end(), [&](const ColliderPartner& p) { return p.state == to; });
}

bool PhysicsWorld::LinkedSlots(uint32_t i, uint32_t j) const {
  const ColliderState* other = colliders_[j];
  return std::any_of(partners_[i].begin(), partners_[i].end(), [&](const ColliderPartner& p) { return p.state == other; });
}

void PhysicsWorld::Link(ColliderState* a, ColliderState* b) {
  partners_[a->index].push_back({b, b->order});
  partners_[b->index].push_back({a, a->order});
  ++contactCount_;
}

bool PhysicsWorld::Unlink(ColliderState* a, ColliderState* b) {
  auto& pa = partners_[a->index];
  auto it = std::find_if(pa.begin(), pa.end(), [&](const ColliderPartner& p) { return p.state == b; });
  if (it == pa.end()) return false;
  pa.erase(it);
  partners_[b->index].RemoveIf([&](const ColliderPartner& p) { return p.state == a; });
  --contactCount_;
  return true;
}

bool PhysicsWorld::SlotsTouch(uint32_t i, uint32_t j) {
  if (auto closed = overlap::Touching(shapes_[i].applied, shapes_[j].applied)) return *closed;
  ColliderState& a = *colliders_[i];
  ColliderState& b = *colliders_[j];
  PlaceObject(a);
  PlaceObject(b);
  TouchTest test;
  world_->contactPairTest(&a.object, &b.object, test);
  return test.touching;
}

void PhysicsWorld::DetectTriggers() {
  lastPass_ = {};
  if (work_.empty()) return;  // nothing moved or changed: every result stands
  // Re-inserted leaves take whatever node is free and the tree's shape drifts from the best
  // one: after about four re-insertions per leaf it is built again, in walking order.
  if (tree_.Churn() >= 4 * tree_.LeafCount()) RebuildTree();
  // Swapped out: what handlers move during delivery is for the next pass.
  std::vector<ColliderState*> work;
  work.swap(work_);
  lastPass_.work = work.size();
  const bool most = work.size() * 4 >= colliders_.size();
  // The pass works on slots. When most of the world is listed they are taken in slot order
  // from the flags, so that the loops below read the slot arrays in sequence and no listed
  // collider is visited.
  std::vector<uint32_t>& workSlots = scratch_.workSlots;
  workSlots.clear();
  if (most) {
    for (size_t i = 0; i < colliders_.size(); ++i)
      if (slots_[i].flags & kSlotInWork) workSlots.push_back(static_cast<uint32_t>(i));
  } else {
    for (ColliderState* m : work) workSlots.push_back(static_cast<uint32_t>(m->index));
  }
  // A pair of slots, the older collider first.
  auto pairOf = [&](uint32_t i, uint32_t j) {
    if (slots_[j].order < slots_[i].order) std::swap(i, j);
    return Pair{Key{slots_[i].order, slots_[j].order}, colliders_[i], colliders_[j]};
  };

  // Listed colliders that moved farther than their own extent (and not absurdly far) are swept
  // from where the last pass saw them, so that a partner passed through counts.
  // Scratch kept between passes: with ten thousand colliders these are big enough for the
  // allocator to hand out fresh pages every time.
  std::vector<Sweep>& sweeps = scratch_.sweeps;
  sweeps.clear();
  // The next pass sweeps from where this one sees them: that is written here, in the same
  // visit (nothing later in the pass reads where a collider was).
  for (const uint32_t slot : workSlots) {
    SlotShape& sh = shapes_[slot];
    SlotFrom& was = from_[slot];
    const bool from = sh.hasFrom;
    const glm::vec3 fromCenter = was.center;
    const glm::quat fromRotation = was.rotation;
    was.center = sh.applied.center;
    was.rotation = sh.applied.rotation;
    sh.hasFrom = true;
    if (!from || !sh.convex) continue;  // the shapes made for colliders are all convex
    const float travelled = glm::length(sh.applied.center - fromCenter);
    if (!(travelled > overlap::SmallestExtent(sh.applied) && travelled <= Physics::maxSweepDistance)) continue;
    Collider::WorldShape start = sh.applied;
    start.center = fromCenter;
    start.rotation = fromRotation;
    const btDbvtVolume startBox = overlap::BoxOf(start);
    Aabb path = boxes_[slot];
    for (int k = 0; k < 3; ++k) {
      path.lo[k] = std::min(path.lo[k], startBox.Mins()[k]);
      path.hi[k] = std::max(path.hi[k], startBox.Maxs()[k]);
    }
    sweeps.push_back(Sweep{slot, start, path});
  }
  lastPass_.swept = sweeps.size();
  std::vector<std::pair<uint32_t, uint32_t>>& sweepNear = scratch_.sweepNear;  // (sweep, slot) whose boxes meet
  sweepNear.clear();

  // Every pair with a listed collider is tested once; the other pairs keep their result.
  // A pair found touching that is a contact already has its partner entries stamped with
  // this pass; one that is not is begun. The contacts of listed colliders left unstamped end.
  const uint64_t stamp = ++passStamp_;
  std::vector<Pair>& begun = scratch_.begun;
  begun.clear();
  auto stampEntry = [&](uint32_t i, const ColliderState* other) {
    for (ColliderPartner& p : partners_[i])
      if (p.state == other) {
        p.seen = stamp;
        return true;
      }
    return false;
  };
  auto test = [&](uint32_t i, uint32_t j) {
    ++lastPass_.tested;
    if (!SlotsTouch(i, j)) return;
    if (stampEntry(i, colliders_[j])) stampEntry(j, colliders_[i]);
    else begun.push_back(pairOf(i, j));
  };
  auto touch = [&](uint32_t i, uint32_t j) {
    const Slot& x = slots_[i];
    const Slot& y = slots_[j];
    const uint32_t either = x.flags | y.flags;
    if ((either & kSlotInWork) && (either & kSlotTrigger) && x.object != y.object && boxes_[i].Overlaps(boxes_[j])) test(i, j);
  };
  if (most) {
    // Most of the world moved: the cells find every pair of meeting boxes in one sweep, a
    // swept collider's box stretched over its whole path. Boxes too large for the cells, and
    // the paths that may cross them, ask the tree.
    sweepOf_.assign(colliders_.size(), -1);
    // A swept collider takes part with its whole path: for the cells' call its slot's box is
    // the path (the sweep keeps the tight box meanwhile) and its flags say so; both are put
    // back right after it. The cells read the slot arrays themselves, no copy is made.
    auto swapPaths = [&] {
      for (Sweep& sw : sweeps) {
        std::swap(boxes_[sw.slot], sw.path);
        slots_[sw.slot].flags ^= kSlotSwept;
      }
    };
    for (size_t s = 0; s < sweeps.size(); ++s) sweepOf_[sweeps[s].slot] = static_cast<int32_t>(s);
    // The box the pass gave a slot: the path when swept.
    auto passBox = [&](uint32_t j) -> const Aabb& {
      const int32_t s = sweepOf_[j];
      return s >= 0 ? sweeps[static_cast<size_t>(s)].path : boxes_[j];
    };
    auto sweepMeets = [&](uint32_t i, uint32_t j) {
      if (const int32_t s = sweepOf_[i]; s >= 0 && sweeps[s].path.Overlaps(boxes_[j])) sweepNear.emplace_back(s, j);
    };
    // A pair is judged from the tags alone: one of the two listed, a trigger, two objects;
    // or a path. Unless one of them is swept, the boxes the cells compared are the tight ones.
    auto candidate = [](const CellTag& x, const CellTag& y) {
      const uint32_t either = x.flags | y.flags;
      return (either & kSlotSwept) || ((either & kSlotInWork) && (either & kSlotTrigger) && x.group != y.group);
    };
    // The cells name the pairs first; they are tested afterwards, each pair's volumes and
    // contacts asked for a few pairs ahead. The slots of a pair lie anywhere in the slot arrays
    // (they follow the sync's order, not space), and a test that waits for each in turn would
    // spend most of a large pass waiting for memory.
    std::vector<CellPair>& met = scratch_.met;
    met.clear();
    swapPaths();
    cells_.Find(
        boxes_.data(), [this](uint32_t i) { return CellTag{slots_[i].object, slots_[i].flags}; }, boxes_.size(), oversized_,
        candidate,
        [&](uint32_t i, uint32_t j, const CellTag& x, const CellTag& y) {
          met.push_back(CellPair{i, j, (x.flags & kSlotSwept) != 0, (y.flags & kSlotSwept) != 0});
        });
    swapPaths();
    constexpr size_t kPairsAhead = 40;
    for (size_t k = 0; k < met.size(); ++k) {
      if (k + kPairsAhead < met.size()) {
        const CellPair& next = met[k + kPairsAhead];
        for (const uint32_t slot : {next.i, next.j}) {
          __builtin_prefetch(&shapes_[slot]);
          __builtin_prefetch(&partners_[slot]);
          __builtin_prefetch(&colliders_[slot]);
          __builtin_prefetch(&slots_[slot]);
        }
      }
      const CellPair& p = met[k];
      if (!(p.iSwept || p.jSwept)) {
        test(p.i, p.j);
        continue;
      }
      touch(p.i, p.j);
      if (p.iSwept) sweepMeets(p.i, p.j);
      if (p.jSwept) sweepMeets(p.j, p.i);
    }
    if (!oversized_.empty()) {
      // Boxes too large for the cells. One that did not move meets only listed colliders:
      // those ask a small tree of the large boxes, built for this pass, with their pass box
      // (the whole path when swept), so neither the main tree's upkeep nor a test of every
      // path against every large box is needed. A large one that moved asks the main tree.
      auto isOversized = [&](uint32_t j) { return std::binary_search(oversized_.begin(), oversized_.end(), j); };
      auto listed = [&](uint32_t j) { return (slots_[j].flags & kSlotInWork) != 0; };
      largeTree_.Clear();
      bool largeMoved = false;
      for (uint32_t i : oversized_) {
        largeTree_.Insert(passBox(i), i);
        largeMoved |= listed(i);
      }
      for (const uint32_t j : workSlots) {
        if (isOversized(j)) continue;  // its own query below
        largeTree_.Query(passBox(j), [&](uint32_t i) {
          if (!listed(i)) touch(j, i);  // a listed large one tests it in its own query
          sweepMeets(j, i);
        });
      }
      if (largeMoved) {
        RefreshTree();
        for (uint32_t i : oversized_) {
          if (!listed(i)) continue;
          tree_.Query(passBox(i), [&](uint32_t j) {
            if (j == i) return;
            // Two listed large ones find each other both ways: the first in slot order tests them.
            if (!(j < i && listed(j) && isOversized(j))) touch(i, j);
            sweepMeets(i, j);
          });
        }
      }
    }
  } else {
    // A query per listed collider, in space order (along a Morton curve through the tree's
    // bounds), so that one query finds the nodes where the last one left them in the cache.
    // Neither the order nor the path changes a result: each pair is tested once, by its older
    // listed member, and events are sorted.
    RefreshTree();
    if (work.size() > 64 && !tree_.Empty()) {
      const btVector3 lo(tree_.Bounds().lo[0], tree_.Bounds().lo[1], tree_.Bounds().lo[2]);
      const btVector3 size = btVector3(tree_.Bounds().hi[0], tree_.Bounds().hi[1], tree_.Bounds().hi[2]) - lo;
      auto spread = [](uint32_t v) {  // 10 bits to every third of 30
        v = (v | (v << 16)) & 0x030000FFu;
        v = (v | (v << 8)) & 0x0300F00Fu;
        v = (v | (v << 4)) & 0x030C30C3u;
        v = (v | (v << 2)) & 0x09249249u;
        return v;
      };
      auto cell = [&](int axis, const btVector3& c) {
        const btScalar extent = size[axis] > 0 ? size[axis] : 1;
        return static_cast<uint32_t>(std::clamp((c[axis] - lo[axis]) / extent, btScalar(0), btScalar(1)) * 1023.0f);
      };
      std::vector<std::pair<uint32_t, uint32_t>> keyed;
      keyed.reserve(workSlots.size());
      for (const uint32_t i : workSlots) {
        const Aabb& b = boxes_[i];
        const btVector3 c((b.lo[0] + b.hi[0]) * 0.5f, (b.lo[1] + b.hi[1]) * 0.5f, (b.lo[2] + b.hi[2]) * 0.5f);
        keyed.emplace_back(spread(cell(0, c)) | (spread(cell(1, c)) << 1) | (spread(cell(2, c)) << 2), i);
      }
      std::sort(keyed.begin(), keyed.end(), [&](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : slots_[x.second].order < slots_[y.second].order;
      });
      for (size_t i = 0; i < keyed.size(); ++i) workSlots[i] = keyed[i].second;
    }
    for (const uint32_t i : workSlots) {
      const Slot& sm = slots_[i];
      const Aabb& box = boxes_[i];
      tree_.Query(box, [&](uint32_t j) {
        const Slot& so = slots_[j];
        if (j == i || sm.object == so.object || !((sm.flags | so.flags) & kSlotTrigger)) return;
        if ((so.flags & kSlotInWork) && so.order < sm.order) return;  // the older one tests it
        if (boxes_[j].Overlaps(box)) test(i, j);
      });
    }
    for (size_t s = 0; s < sweeps.size(); ++s)
      tree_.Query(sweeps[s].path, [&](uint32_t j) {
        if (sweeps[s].path.Overlaps(boxes_[j])) sweepNear.emplace_back(static_cast<uint32_t>(s), j);
      });
  }
  // Every pair is tested once, but a duplicate would only be an enter that finds itself linked.
  std::sort(begun.begin(), begun.end());
  begun.erase(std::unique(begun.begin(), begun.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }), begun.end());
  auto isBegun = [&](const Key& k) {
    auto it = std::lower_bound(begun.begin(), begun.end(), k, [](const Pair& p, const Key& v) { return p.key < v; });
    return it != begun.end() && it->key == k;
  };
  // The contacts of the listed colliders that no test stamped: every tested pair has a listed
  // member, so these are the contacts that ended (the partner's order is kept in the entry,
  // so no partner is visited).
  std::vector<Pair>& ended = scratch_.ended;
  ended.clear();
  // Every test is done: the slots leave the list here, in the same visit.
  for (size_t k = 0; k < workSlots.size(); ++k) {
    if (k + 64 < workSlots.size()) {  // little is done with each: far ahead
      __builtin_prefetch(&partners_[workSlots[k + 64]]);
      __builtin_prefetch(&slots_[workSlots[k + 64]]);
    }
    const uint32_t i = workSlots[k];
    ColliderState* m = colliders_[i];
    Slot& slot = slots_[i];
    const uint64_t order = slot.order;
    slot.flags &= ~kSlotInWork;
    for (const ColliderPartner& p : partners_[i])
      if (p.seen != stamp)
        ended.push_back(order < p.order ? Pair{Key{order, p.order}, m, p.state} : Pair{Key{p.order, order}, p.state, m});
  }
  std::sort(ended.begin(), ended.end());
  ended.erase(std::unique(ended.begin(), ended.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }), ended.end());

  // Partners passed through since the last pass: entered and left within this frame.
  std::vector<Pair>& crossed = scratch_.crossed;
  crossed.clear();
  const btScalar allowed = 0;  // no penetration allowed, as Bullet's own sweep test does by default
  for (const auto& [s, j] : sweepNear) {
    const Sweep& sw = sweeps[s];
    const uint32_t i = sw.slot;
    const Slot& x = slots_[i];
    const Slot& y = slots_[j];
    if (i == j || x.object == y.object || !((x.flags | y.flags) & kSlotTrigger)) continue;
    const Key key = x.order < y.order ? Key{x.order, y.order} : Key{y.order, x.order};
    if (isBegun(key) || LinkedSlots(i, j)) continue;  // touching now, or before
    // The path starts where the collider stood: a partner it met there counts too (a convex
    // cast starting inside its target reports nothing).
    const Collider::WorldShape& mover = shapes_[i].applied;
    const Collider::WorldShape& other = shapes_[j].applied;
    std::optional<bool> swept = overlap::SweptTouching(sw.start, mover.center - sw.start.center, other);
    bool met = swept.value_or(false);
    if (!swept && overlap::Touching(sw.start, other).value_or(false)) met = true;
    if (!swept && !met) {
      ColliderState* m = colliders_[i];
      ColliderState* o = colliders_[j];
      PlaceObject(*m);
      PlaceObject(*o);
      AnyHit cast;
      btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(m->shape.get()), PoseOf(sw.start),
                                          m->object.getWorldTransform(), &o->object, o->object.getCollisionShape(),
                                          o->object.getWorldTransform(), cast, allowed);
      met = cast.hit;
    }
    if (met) crossed.push_back(pairOf(i, j));
  }
  std::sort(crossed.begin(), crossed.end());
  crossed.erase(std::unique(crossed.begin(), crossed.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                crossed.end());
  // Slots drift from the transforms' order as colliders come and go; once many have, they are
  // renumbered in the order of their transforms' pose slots, which is the order transforms
  // were made in and, mostly, the order the game moves them in and the moved list names them:
  // next frame's sync then reads the slot arrays in sequence, as it reads the poses, the states
  // and the components. Nothing below works by slot.
  if (most && slotChurn_ * 8 > colliders_.size()) RenumberByPose();

  struct Event {
    Key key;
    Ref<Collider> a, b;
    uint32_t genA = 0, genB = 0;
    enum Kind { Exit, Enter, Cross } kind;
    const Collider* ownerA = nullptr;  // only to ask for memory ahead, while nothing was freed
    const Collider* ownerB = nullptr;
    uint32_t slotA = 0, slotB = 0;     // ... and their slots and states when the event was made
    const ColliderState* stateA = nullptr;
    const ColliderState* stateB = nullptr;
  };
  std::vector<Event> events;
  events.reserve(ended.size() + begun.size() + crossed.size());
  // Both sides of the pairs a few ahead are asked for, then their components.
  auto ahead = [](const std::vector<Pair>& pairs, size_t k) {
    if (k + 8 < pairs.size()) {
      __builtin_prefetch(pairs[k + 8].a);
      __builtin_prefetch(pairs[k + 8].b);
    }
    if (k + 4 < pairs.size()) {
      __builtin_prefetch(pairs[k + 4].a->owner);
      __builtin_prefetch(pairs[k + 4].b->owner);
    }
  };
  for (size_t k = 0; k < ended.size(); ++k) {
    ahead(ended, k);
    const Pair& p = ended[k];
    events.push_back(Event{p.key, p.a->owner, p.b->owner, p.a->generation, p.b->generation, Event::Exit, p.a->owner, p.b->owner,
                           p.a->index, p.b->index, p.a, p.b});
  }
  // Begun contacts in key order, those passed through included.
  const size_t firstCross = begun.size();
  begun.insert(begun.end(), crossed.begin(), crossed.end());
  std::vector<size_t> order(begun.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return begun[x].key < begun[y].key; });
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    if (k + 8 < order.size()) {
      __builtin_prefetch(begun[order[k + 8]].a);
      __builtin_prefetch(begun[order[k + 8]].b);
    }
    if (k + 4 < order.size()) {
      __builtin_prefetch(begun[order[k + 4]].a->owner);
      __builtin_prefetch(begun[order[k + 4]].b->owner);
    }
    const Pair& p = begun[i];
    events.push_back(Event{p.key, p.a->owner, p.b->owner, p.a->generation, p.b->generation,
                           i >= firstCross ? Event::Cross : Event::Enter, p.a->owner, p.b->owner, p.a->index, p.b->index, p.a,
                           p.b});
  }

  // Each delivery reads both colliders, their states and contacts, their objects and the
  // objects' components: asked for in stages, each stage reading only what an earlier one
  // asked for (a stage that asks for a line and reads it at once waits for it): the colliders,
  // states and contacts twelve events ahead, the objects eight ahead, their lists of
  // components five ahead, the components two ahead. While no object has been freed since the
  // events were made (the free count stands) every pointer an event took is good: the
  // colliders are used as they are, not resolved by their handles; once one was, by handle.
  const uint64_t freed = Object::FreeCount();
  auto collidersAhead = [&](size_t k) {
    if (k >= events.size()) return;
    // A slot may have changed since, an object gone: then this only fetches in vain.
    const Event& e = events[k];
    for (const uint32_t slot : {e.slotA, e.slotB})
      if (slot < partners_.size()) __builtin_prefetch(&partners_[slot]);
    __builtin_prefetch(e.stateA);
    __builtin_prefetch(e.stateB);
    __builtin_prefetch(reinterpret_cast<const char*>(e.ownerA) + 64);
    __builtin_prefetch(reinterpret_cast<const char*>(e.ownerB) + 64);
  };
  auto objectsAhead = [&](size_t k) {
    if (k >= events.size() || Object::FreeCount() != freed) return;
    for (const Collider* c : {events[k].ownerA, events[k].ownerB}) {
      const GameObject* go = c->gameObject();
      __builtin_prefetch(go);
      __builtin_prefetch(reinterpret_cast<const char*>(go) + 64);
    }
  };
  auto listsAhead = [&](size_t k) {
    if (k >= events.size() || Object::FreeCount() != freed) return;
    for (const Collider* c : {events[k].ownerA, events[k].ownerB}) __builtin_prefetch(c->gameObject()->components().data());
  };
  auto componentsAhead = [&](size_t k) {
    if (k >= events.size() || Object::FreeCount() != freed) return;
    for (const Collider* c : {events[k].ownerA, events[k].ownerB})
      for (const auto& component : c->gameObject()->components()) __builtin_prefetch(component.get());
  };
  // Both colliders of an event, or none when either is gone.
  auto sides = [&](const Event& e) -> std::pair<Collider*, Collider*> {
    if (Object::FreeCount() == freed) return {const_cast<Collider*>(e.ownerA), const_cast<Collider*>(e.ownerB)};
    Collider* a = e.a.get();
    Collider* b = a ? e.b.get() : nullptr;
    return b ? std::pair{a, b} : std::pair<Collider*, Collider*>{nullptr, nullptr};
  };
  for (size_t k = 0; k < events.size(); ++k) {
    collidersAhead(k + 12);
    objectsAhead(k + 8);
    listsAhead(k + 5);
    componentsAhead(k + 2);
    const Event& e = events[k];
    // A handler may have destroyed either side, or taken it out and back in.
    const auto [ca, cb] = sides(e);
    if (!ca) continue;
    ColliderState* a = ca->state_.get();
    ColliderState* b = cb->state_.get();
    if (!a->inWorld || !b->inWorld || a->generation != e.genA || b->generation != e.genB) continue;
    if (e.kind == Event::Exit) {
      if (!Unlink(a, b)) continue;  // ended meanwhile, its exit already delivered
      DeliverPair(Contact{a, b}, false);
      continue;
    }
    if (Linked(a, b)) continue;
    Link(a, b);
    DeliverPair(Contact{a, b}, true);
    if (e.kind == Event::Cross && sides(e).first && Unlink(a, b)) DeliverPair(Contact{a, b}, false);
  }
  if (work_.empty()) {
    work.clear();
    work_.swap(work);  // keeps the capacity
  }
}

namespace {

void DeliverTo(Collider* self, Collider* other, bool enter) {
  GameObject* go = self->gameObject();
  // The components are taken first, with their handles: a handler may add or remove
  // components, or destroy anything. While no object has been freed since (the free count
  // stands) every pointer taken is still good and nothing needs resolving; once one was, each
  // is resolved by its handle. Most objects have a few components, so they go on the stack,
  // not the heap (a delivery per side of every contact change).
  constexpr size_t kInline = 8;
  const size_t count = go->components().size();
  struct Taken {
    Component* component;
    ObjectHandle handle;
  };
  std::array<Taken, kInline> inlineTaken;
  std::vector<Taken> heapTaken;
  Taken* taken = inlineTaken.data();
  if (count > kInline) {
    heapTaken.resize(count);
    taken = heapTaken.data();
  }
  for (size_t i = 0; i < count; ++i) {
    Component* c = go->components()[i].get();
    taken[i] = Taken{c, c->Handle()};
  }
  const ObjectHandle selfHandle = self->Handle(), otherHandle = other->Handle(), goHandle = go->Handle();
  const uint64_t freed = Object::FreeCount();
  for (size_t i = 0; i < count; ++i) {
    Component* c = taken[i].component;
    if (Object::FreeCount() != freed) {
      if (!Object::Resolve(selfHandle) || !Object::Resolve(otherHandle) || !Object::Resolve(goHandle)) return;
      c = static_cast<Component*>(Object::Resolve(taken[i].handle));
    }
    if (!go->activeInHierarchy()) return;
    if (!c || c->IsDestroyPending()) continue;
    try {
      if (enter) c->OnTriggerEnter(*other);
      else c->OnTriggerExit(*other);
    } catch (const std::exception& ex) {
      Log::Exception(ex, c);
    } catch (...) {
      Log::Exception("unknown exception in a trigger handler", c);
    }
  }
}

}  // namespace

void PhysicsWorld::DeliverPair(const Contact& c, bool enter) {
  Collider* a = c.a->owner;
  Collider* b = c.b->owner;
  const ObjectHandle ha = a->Handle(), hb = b->Handle();
  const uint64_t freed = Object::FreeCount();
  DeliverTo(a, b, enter);
  // The first side's handlers may have destroyed either collider.
  if (Object::FreeCount() != freed) {
    a = static_cast<Collider*>(Object::Resolve(ha));
    b = static_cast<Collider*>(Object::Resolve(hb));
    if (!a || !b) return;
  }
  DeliverTo(b, a, enter);
}

}  // namespace engine
