// The trigger pass and the delivery of trigger calls (see PhysicsWorld.h for the data flow).
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/physics/Overlap.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {

bool TriggerPair(const ColliderState* x, const ColliderState* y) {
  return x != y && x->owner->gameObject() != y->owner->gameObject() && (x->trigger || y->trigger);
}

bool OlderFirst(const ColliderState* x, const ColliderState* y) { return x->owner->creationOrder() < y->owner->creationOrder(); }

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
  // Leaves re-inserted one by one leave the tree lopsided; a few re-insertions of leaves from
  // the top each pass keep it balanced (Bullet's broadphase does the same).
  tree_.optimizeIncremental(1 + static_cast<int>(work_.size() / 64));
  // Swapped out: what handlers move during delivery is for the next pass.
  std::vector<ColliderState*> work;
  work.swap(work_);
  lastPass_.work = work.size();
  struct Pair {
    Key key;
    ColliderState* a;  // the older collider
    ColliderState* b;
    bool operator<(const Pair& o) const { return key < o.key; }
  };
  auto pairOf = [](ColliderState* x, ColliderState* y) {
    if (OlderFirst(y, x)) std::swap(x, y);
    return Pair{KeyOf(x, y), x, y};
  };

  // Every pair with a listed collider is tested once; the other pairs keep their result.
  std::vector<Pair> touching;
  auto test = [&](ColliderState* m, ColliderState* o) {
    ++lastPass_.tested;
    if (ExactTouch(*m, *o)) touching.push_back(pairOf(m, o));
  };
  std::vector<ColliderState*> near;
  if (work.size() * 4 >= colliders_.size()) {
    // Most of the world moved: one walk of the tree against itself finds every pair of
    // meeting boxes with far fewer node visits than a query per collider.
    struct Self final : btDbvt::ICollide {
      const std::function<void(ColliderState*, ColliderState*)>* fn = nullptr;
      void Process(const btDbvtNode* x, const btDbvtNode* y) override {
        (*fn)(static_cast<ColliderState*>(x->data), static_cast<ColliderState*>(y->data));
      }
    } self;
    const std::function<void(ColliderState*, ColliderState*)> visit = [&](ColliderState* x, ColliderState* y) {
      if ((x->inWork || y->inWork) && TriggerPair(x, y) && Intersect(x->box, y->box)) test(x, y);
    };
    self.fn = &visit;
    if (tree_.m_root) tree_.collideTTpersistentStack(tree_.m_root, tree_.m_root, self);
  } else {
    // A query per listed collider, in space order (along a Morton curve through the tree's
    // bounds), so that one query finds the nodes where the last one left them in the cache.
    // Neither the order nor the path changes a result: each pair is tested once, by its older
    // listed member, and events are sorted.
    if (work.size() > 64 && tree_.m_root) {
      const btVector3 lo = tree_.m_root->volume.Mins();
      const btVector3 size = tree_.m_root->volume.Maxs() - lo;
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
      Candidates(m->box, near);
      for (ColliderState* o : near)
        if (TriggerPair(m, o) && !(o->inWork && OlderFirst(o, m)) && Intersect(m->box, o->box)) test(m, o);
    }
  }
  std::sort(touching.begin(), touching.end());
  auto isTouching = [&](const Key& k) {
    auto it = std::lower_bound(touching.begin(), touching.end(), k, [](const Pair& p, const Key& v) { return p.key < v; });
    return it != touching.end() && it->key == k;
  };

  std::vector<Pair> ended;
  for (ColliderState* m : work)
    for (ColliderState* p : m->partners) {
      if (p->inWork && OlderFirst(p, m)) continue;
      if (!isTouching(KeyOf(m, p))) ended.push_back(pairOf(m, p));
    }
  std::sort(ended.begin(), ended.end());

  // Partners passed through since the last pass: entered and left within this frame.
  std::vector<Pair> crossed;
  const btScalar allowed = 0;  // no penetration allowed, as Bullet's own sweep test does by default
  for (ColliderState* m : work) {
    const btTransform& to = m->object.getWorldTransform();
    if (m->hasSweepFrom && m->shape && m->shape->isConvex()) {
      const btScalar travelled = (to.getOrigin() - m->sweepFrom.getOrigin()).length();
      if (travelled > overlap::SmallestExtent(m->applied) && travelled <= Physics::maxSweepDistance) {
        ++lastPass_.swept;
        btVector3 lo, hi, lo2, hi2;
        m->shape->getAabb(m->sweepFrom, lo, hi);
        m->shape->getAabb(to, lo2, hi2);
        lo.setMin(lo2);
        hi.setMax(hi2);
        const btDbvtVolume path = btDbvtVolume::FromMM(lo, hi);
        Collider::WorldShape start = m->applied;
        const btVector3& from = m->sweepFrom.getOrigin();
        const btQuaternion fromRotation = m->sweepFrom.getRotation();
        start.center = glm::vec3(from.x(), from.y(), from.z());
        start.rotation = glm::quat(fromRotation.w(), fromRotation.x(), fromRotation.y(), fromRotation.z());
        Candidates(path, near);
        for (ColliderState* o : near) {
          if (!TriggerPair(m, o) || !Intersect(path, o->box)) continue;
          const Key k = KeyOf(m, o);
          if (isTouching(k) || Linked(m, o)) continue;
          // The path starts where the collider stood: a partner it met there counts too (a
          // convex cast starting inside its target reports nothing).
          std::optional<bool> swept = overlap::SweptTouching(start, m->applied.center - start.center, o->applied);
          bool met = swept.value_or(false);
          if (!swept && overlap::Touching(start, o->applied).value_or(false)) met = true;
          if (!swept && !met) {
            AnyHit cast;
            btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(m->shape.get()), m->sweepFrom, to, &o->object,
                                                o->object.getCollisionShape(), o->object.getWorldTransform(), cast, allowed);
            met = cast.hit;
          }
          if (met) crossed.push_back(pairOf(m, o));
        }
      }
    }
    m->sweepFrom = to;
    m->hasSweepFrom = true;
  }
  std::sort(crossed.begin(), crossed.end());
  crossed.erase(std::unique(crossed.begin(), crossed.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                crossed.end());
  for (ColliderState* m : work) m->inWork = false;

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
  std::vector<Pair> begun;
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
  std::vector<Ref<Component>> comps;
  comps.reserve(go->components().size());
  for (const auto& c : go->components()) comps.emplace_back(c.get());
  for (const Ref<Component>& r : comps) {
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
