// The trigger pass and the delivery of trigger calls (see PhysicsWorld.h for the data flow).
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

bool TriggerPair(const ColliderState* x, const ColliderState* y) {
  return x != y && x->gameObject != y->gameObject && (x->trigger || y->trigger);
}

bool OlderFirst(const ColliderState* x, const ColliderState* y) { return x->order < y->order; }

// Whether a moving collider's path meets one partner at all.
struct AnyHit final : btCollisionWorld::ConvexResultCallback {
  bool hit = false;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
    hit = true;
    return r.m_hitFraction;
  }
};

}  // namespace

bool PhysicsWorld::Linked(const ColliderState* a, const ColliderState* b) {
  const ColliderState* from = a->partners.size() <= b->partners.size() ? a : b;
  const ColliderState* to = from == a ? b : a;
  return std::find(from->partners.begin(), from->partners.end(), to) != from->partners.end();
}

void PhysicsWorld::Link(ColliderState* a, ColliderState* b) {
  a->partners.push_back(b);
  b->partners.push_back(a);
  ++contactCount_;
}

bool PhysicsWorld::Unlink(ColliderState* a, ColliderState* b) {
  auto it = std::find(a->partners.begin(), a->partners.end(), b);
  if (it == a->partners.end()) return false;
  a->partners.erase(it);
  std::erase(b->partners, a);
  --contactCount_;
  return true;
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
  auto pairOf = [](ColliderState* x, ColliderState* y) {
    if (OlderFirst(y, x)) std::swap(x, y);
    return Pair{KeyOf(x, y), x, y};
  };

  // Listed colliders that moved farther than their own extent (and not absurdly far) are swept
  // from where the last pass saw them, so that a partner passed through counts.
  // Scratch kept between passes: with ten thousand colliders these are big enough for the
  // allocator to hand out fresh pages every time.
  std::vector<Sweep>& sweeps = scratch_.sweeps;
  sweeps.clear();
  for (ColliderState* m : work) {
    if (!m->hasSweepFrom || !m->shape) continue;  // the shapes made for colliders are all convex
    const btScalar travelled =
        (btVector3(m->applied.center.x, m->applied.center.y, m->applied.center.z) - m->sweepFrom.getOrigin()).length();
    if (!(travelled > overlap::SmallestExtent(m->applied) && travelled <= Physics::maxSweepDistance)) continue;
    Collider::WorldShape start = m->applied;
    const btVector3& from = m->sweepFrom.getOrigin();
    const btQuaternion fromRotation = m->sweepFrom.getRotation();
    start.center = glm::vec3(from.x(), from.y(), from.z());
    start.rotation = glm::quat(fromRotation.w(), fromRotation.x(), fromRotation.y(), fromRotation.z());
    const btDbvtVolume startBox = overlap::BoxOf(start);
    Aabb path = boxes_[m->index];
    for (int k = 0; k < 3; ++k) {
      path.lo[k] = std::min(path.lo[k], startBox.Mins()[k]);
      path.hi[k] = std::max(path.hi[k], startBox.Maxs()[k]);
    }
    sweeps.push_back(Sweep{m, start, path});
  }
  lastPass_.swept = sweeps.size();
  std::vector<std::pair<uint32_t, uint32_t>>& sweepNear = scratch_.sweepNear;  // (sweep, slot) whose boxes meet
  sweepNear.clear();

  // Every pair with a listed collider is tested once; the other pairs keep their result.
  std::vector<Pair>& touching = scratch_.touching;
  touching.clear();
  auto test = [&](ColliderState* m, ColliderState* o) {
    ++lastPass_.tested;
    if (ExactTouch(*m, *o)) touching.push_back(pairOf(m, o));
  };
  auto touch = [&](uint32_t i, uint32_t j) {
    const Slot& x = slots_[i];
    const Slot& y = slots_[j];
    const uint32_t either = x.flags | y.flags;
    if ((either & kSlotInWork) && (either & kSlotTrigger) && x.object != y.object && boxes_[i].Overlaps(boxes_[j]))
      test(colliders_[i], colliders_[j]);
  };
  if (work.size() * 4 >= colliders_.size()) {
    // Most of the world moved: the cells find every pair of meeting boxes in one sweep, a
    // swept collider's box stretched over its whole path. Boxes too large for the cells, and
    // the paths that may cross them, ask the tree.
    sweepOf_.assign(colliders_.size(), -1);
    passBoxes_ = boxes_;
    for (size_t s = 0; s < sweeps.size(); ++s) {
      sweepOf_[sweeps[s].m->index] = static_cast<int32_t>(s);
      passBoxes_[sweeps[s].m->index] = sweeps[s].path;
    }
    auto sweepMeets = [&](uint32_t i, uint32_t j) {
      if (const int32_t s = sweepOf_[i]; s >= 0 && sweeps[s].path.Overlaps(boxes_[j])) sweepNear.emplace_back(s, j);
    };
    cells_.Find(passBoxes_.data(), passBoxes_.size(), oversized_, [&](uint32_t i, uint32_t j) {
      touch(i, j);
      sweepMeets(i, j);
      sweepMeets(j, i);
    });
    if (!oversized_.empty()) {
      RefreshTree();
      auto isOversized = [&](uint32_t j) { return std::binary_search(oversized_.begin(), oversized_.end(), j); };
      for (uint32_t i : oversized_) {
        tree_.Query(passBoxes_[i], [&](uint32_t j) {
          if (j == i) return;
          // Two large ones find each other both ways: the first in slot order tests them.
          if (!(j < i && isOversized(j))) touch(i, j);
          sweepMeets(i, j);
        });
      }
      for (const Sweep& sw : sweeps) {
        const uint32_t j = static_cast<uint32_t>(sw.m->index);
        if (isOversized(j)) continue;  // its own query did it
        for (uint32_t i : oversized_)
          if (sw.path.Overlaps(boxes_[i])) sweepMeets(j, i);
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
      std::vector<std::pair<uint32_t, ColliderState*>> keyed;
      keyed.reserve(work.size());
      for (ColliderState* m : work) {
        const btVector3 c = m->box.Center();
        keyed.emplace_back(spread(cell(0, c)) | (spread(cell(1, c)) << 1) | (spread(cell(2, c)) << 2), m);
      }
      std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : OlderFirst(x.second, y.second);
      });
      for (size_t i = 0; i < keyed.size(); ++i) work[i] = keyed[i].second;
    }
    for (ColliderState* m : work) {
      const Slot& sm = slots_[m->index];
      const Aabb& box = boxes_[m->index];
      tree_.Query(box, [&](uint32_t j) {
        const Slot& so = slots_[j];
        if (j == m->index || sm.object == so.object || !((sm.flags | so.flags) & kSlotTrigger)) return;
        if ((so.flags & kSlotInWork) && so.order < sm.order) return;  // the older one tests it
        if (boxes_[j].Overlaps(box)) test(m, colliders_[j]);
      });
    }
    for (size_t s = 0; s < sweeps.size(); ++s)
      tree_.Query(sweeps[s].path, [&](uint32_t j) {
        if (sweeps[s].path.Overlaps(boxes_[j])) sweepNear.emplace_back(static_cast<uint32_t>(s), j);
      });
  }
  std::sort(touching.begin(), touching.end());
  auto isTouching = [&](const Key& k) {
    auto it = std::lower_bound(touching.begin(), touching.end(), k, [](const Pair& p, const Key& v) { return p.key < v; });
    return it != touching.end() && it->key == k;
  };

  std::vector<Pair>& ended = scratch_.ended;
  ended.clear();
  for (ColliderState* m : work)
    for (ColliderState* p : m->partners) {
      if (p->inWork && OlderFirst(p, m)) continue;
      if (!isTouching(KeyOf(m, p))) ended.push_back(pairOf(m, p));
    }
  std::sort(ended.begin(), ended.end());

  // Partners passed through since the last pass: entered and left within this frame.
  std::vector<Pair>& crossed = scratch_.crossed;
  crossed.clear();
  const btScalar allowed = 0;  // no penetration allowed, as Bullet's own sweep test does by default
  for (const auto& [s, j] : sweepNear) {
    const Sweep& sw = sweeps[s];
    ColliderState* m = sw.m;
    ColliderState* o = colliders_[j];
    if (!TriggerPair(m, o)) continue;
    if (isTouching(KeyOf(m, o)) || Linked(m, o)) continue;
    // The path starts where the collider stood: a partner it met there counts too (a convex
    // cast starting inside its target reports nothing).
    std::optional<bool> swept = overlap::SweptTouching(sw.start, m->applied.center - sw.start.center, o->applied);
    bool met = swept.value_or(false);
    if (!swept && overlap::Touching(sw.start, o->applied).value_or(false)) met = true;
    if (!swept && !met) {
      AnyHit cast;
      btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(m->shape.get()), m->sweepFrom,
                                          m->object.getWorldTransform(), &o->object, o->object.getCollisionShape(),
                                          o->object.getWorldTransform(), cast, allowed);
      met = cast.hit;
    }
    if (met) crossed.push_back(pairOf(m, o));
  }
  for (ColliderState* m : work) {
    // The pose `object` holds, made from `applied` so as not to read the object.
    const glm::quat& q = m->applied.rotation;
    m->sweepFrom =
        btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(m->applied.center.x, m->applied.center.y, m->applied.center.z));
    m->hasSweepFrom = true;
  }
  std::sort(crossed.begin(), crossed.end());
  crossed.erase(std::unique(crossed.begin(), crossed.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                crossed.end());
  for (ColliderState* m : work) SetInWork(*m, false);

  struct Event {
    Key key;
    Ref<Collider> a, b;
    uint32_t genA = 0, genB = 0;
    enum Kind { Exit, Enter, Cross } kind;
  };
  std::vector<Event> events;
  events.reserve(ended.size() + touching.size() + crossed.size());
  for (const Pair& p : ended)
    events.push_back(Event{p.key, p.a->owner, p.b->owner, p.a->generation, p.b->generation, Event::Exit});
  // Begun contacts in key order, those passed through included.
  std::vector<Pair>& begun = scratch_.begun;
  begun.clear();
  for (const Pair& p : touching)
    if (!Linked(p.a, p.b)) begun.push_back(p);
  const size_t firstCross = begun.size();
  begun.insert(begun.end(), crossed.begin(), crossed.end());
  std::vector<size_t> order(begun.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return begun[x].key < begun[y].key; });
  for (size_t i : order) {
    const Pair& p = begun[i];
    events.push_back(
        Event{p.key, p.a->owner, p.b->owner, p.a->generation, p.b->generation, i >= firstCross ? Event::Cross : Event::Enter});
  }

  for (const Event& e : events) {
    // A handler may have destroyed either side, or taken it out and back in.
    if (!e.a || !e.b) continue;
    ColliderState* a = e.a->state_.get();
    ColliderState* b = e.b->state_.get();
    if (!a->inWorld || !b->inWorld || a->generation != e.genA || b->generation != e.genB) continue;
    if (e.kind == Event::Exit) {
      if (!Unlink(a, b)) continue;  // ended meanwhile, its exit already delivered
      DeliverPair(Contact{a, b}, false);
      continue;
    }
    if (Linked(a, b)) continue;
    Link(a, b);
    DeliverPair(Contact{a, b}, true);
    if (e.kind == Event::Cross && e.a && e.b && Unlink(a, b)) DeliverPair(Contact{a, b}, false);
  }
}

namespace {

void DeliverTo(Collider* self, Collider* other, bool enter) {
  Ref<Collider> selfRef(self), otherRef(other);
  GameObject* go = self->gameObject();
  Ref<GameObject> goRef(go);
  // Handles taken first: a handler may add or remove components. Most objects have a few, so
  // they go on the stack, not the heap (a delivery per side of every contact change).
  constexpr size_t kInline = 8;
  const size_t count = go->components().size();
  std::array<Ref<Component>, kInline> inlineComps;
  std::vector<Ref<Component>> heapComps;
  Ref<Component>* comps = inlineComps.data();
  if (count > kInline) {
    heapComps.resize(count);
    comps = heapComps.data();
  }
  for (size_t i = 0; i < count; ++i) comps[i] = Ref<Component>(go->components()[i].get());
  for (size_t i = 0; i < count; ++i) {
    const Ref<Component>& r = comps[i];
    if (!selfRef || !otherRef || !goRef || !go->activeInHierarchy()) return;
    Component* c = r.get();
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
  Ref<Collider> a(c.a->owner), b(c.b->owner);
  DeliverTo(a.get(), b.get(), enter);
  if (a && b) DeliverTo(b.get(), a.get(), enter);
}

}  // namespace engine
