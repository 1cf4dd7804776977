/*
 * Wakes, enables, updates, copies and destroys game objects while moving their ownership between
 * three scenes and a list of detached objects. Work flows through one shared State: enabling a
 * component gives it a slot in the update lists and queues its Start, and the frame steps later
 * drain those queues. Update and LateUpdate skip a component until RunStartSteps has marked it
 * started, so that step has to run first. User callbacks can re-enter nearly any function here, so
 * flags are set before a callback runs and object state is checked again after it. Queues that
 * outlive a call hold handles, which are resolved on use, while the update lists hold raw pointers
 * that Disable nulls out.
 */
#include "engine/SceneManager.h"

#include <algorithm>
#include <exception>

#include "engine/Log.h"
#include "engine/StructureVersion.h"
#include "engine/Time.h"

namespace engine {

// ---------------------------------------------------------------- friends' access
// SceneManager is a friend of GameObject and Component; these helpers keep that access here.
struct SceneAccess {
  static bool& awoken(Component* c) { return c->awoken_; }
  static bool& started(Component* c) { return c->started_; }
  static bool& startQueued(Component* c) { return c->startQueued_; }
  static bool& lifeEnabled(Component* c) { return c->lifecycleEnabled_; }
  static int& updateSlot(Component* c) { return c->updateSlot_; }
  static int& lateSlot(Component* c) { return c->lateUpdateSlot_; }
  static bool& activeH(GameObject* g) { return g->activeInHierarchy_; }
  static size_t& sceneIndex(GameObject* g) { return g->sceneIndex_; }
  static Scene*& scene(GameObject* g) { return g->scene_; }
  static bool& persistent(GameObject* g) { return g->persistent_; }
  static bool& destroyRequested(Object* o) { return o->destroyRequested_; }
  static std::vector<std::unique_ptr<Component>>& comps(GameObject* g) { return g->components_; }
  static std::vector<std::unique_ptr<GameObject>>& objects(Scene* s) { return s->objects_; }
  static void attach(Transform* t, Transform* parent) { t->AttachTo(parent); }
  static std::vector<Transform*>& children(Transform* t) { return t->children_; }
  static Transform*& parent(Transform* t) { return t->parent_; }
};

namespace {

struct ScheduledCall {
  // A handle rather than a pointer, so a call whose owner has been freed is found out and dropped
  // when it falls due.
  ObjectHandle owner;
  std::string name;
  std::function<void()> call;
  // Absolute time on the Time::timeAsDouble clock, not a remaining delay.
  double due;
  // Interval between runs, in the same unit as due; zero or less means the call runs once.
  float repeat;
  // Marks the entry for removal. Entries are erased only at the end of RunScheduledCalls, so
  // indices stay valid while calls run.
  bool done = false;
};

struct State {
  std::unique_ptr<Scene> active = std::make_unique<Scene>("Scene", true);
  std::unique_ptr<Scene> persistent = std::make_unique<Scene>("DontDestroyOnLoad", true);
  std::unique_ptr<Scene> templates = std::make_unique<Scene>("Templates", false);
  std::vector<std::unique_ptr<GameObject>> detached;  // being built, in no scene yet

  // Each component here stores its own index in updateSlot, and a slot of -1 means it is not
  // listed. Disabled entries become null until Compact closes the gaps.
  std::vector<Component*> updaters;
  std::vector<Component*> lateUpdaters;
  // Number of null entries in each list. Compact does nothing at zero, so each nulled slot has to
  // be counted.
  size_t updaterHoles = 0, lateHoles = 0;
  bool iteratingUpdates = false, iteratingLate = false;

  std::vector<ObjectHandle> startQueue;
  std::vector<ObjectHandle> startBatch;  // the queue being run; the two swap buffers every step
  std::vector<ObjectHandle> pendingDestroy;
  // Pairs of due time and object. The object is not marked as pending destruction until that time
  // comes.
  std::vector<std::pair<double, ObjectHandle>> delayedDestroy;
  std::vector<ScheduledCall> calls;
};

State& S() {
  static State s;
  return s;
}

// Runs one lifecycle callback and logs whatever it throws, so a failing component does not stop
// the walk or frame step that called it.
template <class Fn>
void Call(Component* c, Fn fn) {
  try {
    (c->*fn)();
  } catch (const std::exception& e) {
    Log::Exception(e, c);
  } catch (...) {
    Log::Exception("unknown exception", c);
  }
}

// A list for one walk over a subtree, reused across walks so that pooling objects in and out
// allocates nothing. Walks nest (an OnEnable may activate other objects), so each takes its
// own list from a stack of spares and gives it back when done.
class ScratchObjects {
 public:
  ScratchObjects() {
    auto& spare = Spare();
    if (!spare.empty()) {
      list_ = std::move(spare.back());
      spare.pop_back();
    }
  }
  ~ScratchObjects() {
    // Clearing keeps the capacity, which is what makes the returned list worth reusing, and hands
    // the next walk an empty one.
    list_.clear();
    Spare().push_back(std::move(list_));
  }
  ScratchObjects(const ScratchObjects&) = delete;
  ScratchObjects& operator=(const ScratchObjects&) = delete;
  std::vector<GameObject*>& operator*() { return list_; }

 private:
  // Never destroyed: objects may still be deactivated while statics are torn down at exit.
  static std::vector<std::vector<GameObject*>>& Spare() {
    static auto& spare = *new std::vector<std::vector<GameObject*>>();
    return spare;
  }
  std::vector<GameObject*> list_;
};

// Lists parents before their children. Callers take this snapshot first because the work that
// follows changes owners or links.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* c : go->transform()->children()) CollectSubtree(c->gameObject(), out);
}

// Leaves a hole instead of erasing, because RunUpdates or RunLateUpdates may be walking the list
// by index. Removing slot 1 from A, B, C gives A, null, C with one hole, and C keeps slot 2. A
// slot of -1 is ignored, so a component without that callback can be passed too.
void RemoveSlot(std::vector<Component*>& list, int& slot, size_t& holes) {
  if (slot < 0) return;
  list[static_cast<size_t>(slot)] = nullptr;
  slot = -1;
  ++holes;
}

}  // namespace

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> roots;
  // The scene's list holds objects of any depth, so roots are picked out by their missing parent.
  for (const auto& go : objects_)
    if (!go->transform()->parent()) roots.push_back(go.get());
  return roots;
}

Scene& SceneManager::Active() { return *S().active; }
Scene& SceneManager::Persistent() { return *S().persistent; }
Scene& SceneManager::TemplateStore() { return *S().templates; }

Signal<Scene&>& SceneManager::sceneBuilt() {
  static Signal<Scene&> s;
  return s;
}

// Counts live entries only: 10 entries with 3 holes give 7.
size_t SceneManager::UpdateListSize() { return S().updaters.size() - S().updaterHoles; }

// ---------------------------------------------------------------- enabling and disabling
namespace {

// Does all the bookkeeping before OnEnable, so a callback that disables its own component finds a
// slot to remove and a flag to clear. New entries go to the end of the lists, so update order
// follows the order of enabling.
void Enable(Component* c) {
  State& s = S();
  SceneAccess::lifeEnabled(c) = true;
  const TypeInfo& t = c->GetType();
  if (t.hasUpdate && SceneAccess::updateSlot(c) < 0) {
    SceneAccess::updateSlot(c) = static_cast<int>(s.updaters.size());
    s.updaters.push_back(c);
  }
  if (t.hasLateUpdate && SceneAccess::lateSlot(c) < 0) {
    SceneAccess::lateSlot(c) = static_cast<int>(s.lateUpdaters.size());
    s.lateUpdaters.push_back(c);
  }
  // The startQueued flag keeps a component from being queued twice when it is enabled, disabled
  // and enabled again before the next start step.
  if (!SceneAccess::started(c) && !SceneAccess::startQueued(c)) {
    SceneAccess::startQueued(c) = true;
    s.startQueue.push_back(c->Handle());
  }
  Call(c, &Component::OnEnable);
}

// A Start still queued is left in place; RunStartSteps drops it on seeing that the component is
// not enabled.
void Disable(Component* c) {
  State& s = S();
  SceneAccess::lifeEnabled(c) = false;
  RemoveSlot(s.updaters, SceneAccess::updateSlot(c), s.updaterHoles);
  RemoveSlot(s.lateUpdaters, SceneAccess::lateSlot(c), s.lateHoles);
  Call(c, &Component::OnDisable);
}

bool Playing(const GameObject* go) { return go->scene() && go->scene()->playing(); }

// Sets the hierarchy flags of the whole subtree first (so a callback sees its children as
// active), then wakes and enables object by object, re-checking after every callback.
void ActivateSubtree(GameObject* go) {
  ScratchObjects scratch;
  std::vector<GameObject*>& order = *scratch;
  auto mark = [&](auto& self, GameObject* g) -> void {
    // Stops at an object that is switched off itself, leaving its whole branch inactive, and at
    // one already active, whose components were handled earlier.
    if (!g->activeSelf() || g->activeInHierarchy()) return;
    order.push_back(g);
    for (Transform* c : g->transform()->children()) self(self, c->gameObject());
  };
  mark(mark, go);
  for (GameObject* g : order) SceneAccess::activeH(g) = true;
  for (GameObject* g : order) {
    Ref<GameObject> alive(g);
    if (!alive || !g->activeInHierarchy()) continue;
    auto& comps = g->components();
    // Walks by index and reads the size again each time, since a callback may add components and
    // make the list reallocate. One added to this active object has already been woken by
    // OnComponentAdded, so the checks below pass over it.
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (c->IsDestroyPending()) continue;
      if (!SceneAccess::awoken(c)) {
        // Set before the call so that a nested activation cannot run Awake a second time. It stays
        // set through later deactivations, which then repeat only the enabling.
        SceneAccess::awoken(c) = true;
        Call(c, &Component::Awake);
        // Awake may have destroyed or deactivated its own object, in which case the remaining
        // components must not be woken now.
        if (!alive || !g->activeInHierarchy()) break;
      }
      // Awake may already have led to OnEnabledChanged enabling this component, so lifeEnabled is
      // checked to avoid a second OnEnable. Each component gets Awake and OnEnable before the next
      // one gets Awake.
      if (c->enabled() && !SceneAccess::lifeEnabled(c) && !c->IsDestroyPending()) {
        Enable(c);
        if (!alive || !g->activeInHierarchy()) break;
      }
    }
  }
}

void DeactivateSubtree(GameObject* go) {
  ScratchObjects scratch;
  std::vector<GameObject*>& order = *scratch;
  auto mark = [&](auto& self, GameObject* g) -> void {
    if (!g->activeInHierarchy()) return;
    order.push_back(g);
    for (Transform* c : g->transform()->children()) self(self, c->gameObject());
  };
  mark(mark, go);
  // Cleared for the whole subtree before any OnDisable, so callbacks see all of it as inactive.
  for (GameObject* g : order) SceneAccess::activeH(g) = false;
  for (GameObject* g : order) {
    Ref<GameObject> alive(g);
    if (!alive) continue;
    auto& comps = g->components();
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (SceneAccess::lifeEnabled(c)) Disable(c);
      // If OnDisable freed the object, comps refers to freed memory, so the loop must end before
      // reading its size.
      if (!alive) break;
    }
  }
}

// Recomputes activeInHierarchy without callbacks (objects outside playing scenes).
void RecomputeFlags(GameObject* go) {
  bool parentActive = !go->transform()->parent() || go->transform()->parent()->gameObject()->activeInHierarchy();
  // Children read this flag through their parent, so it has to be written before the recursion
  // below.
  SceneAccess::activeH(go) = parentActive && go->activeSelf();
  for (Transform* c : go->transform()->children()) RecomputeFlags(c->gameObject());
}

}  // namespace

// Brings the hierarchy flag in line with the object's own flag and its parent's. Switching on a
// child of an inactive parent gives now = false, equal to the current flag, so nothing runs until
// the parent is activated.
void SceneManager::OnActiveChanged(GameObject* go) {
  bool parentActive = !go->transform()->parent() || go->transform()->parent()->gameObject()->activeInHierarchy();
  bool now = parentActive && go->activeSelf();
  if (!Playing(go)) {
    RecomputeFlags(go);
    return;
  }
  if (now == go->activeInHierarchy()) return;
  if (now) ActivateSubtree(go);
  else DeactivateSubtree(go);
}

void SceneManager::OnEnabledChanged(Component* c) {
  GameObject* go = c->gameObject();
  // A component that has not been woken is left alone here; ActivateSubtree reads its enabled
  // state after running Awake.
  if (!go || !Playing(go) || !go->activeInHierarchy() || !SceneAccess::awoken(c)) return;
  if (c->enabled() && !SceneAccess::lifeEnabled(c)) Enable(c);
  else if (!c->enabled() && SceneAccess::lifeEnabled(c)) Disable(c);
}

void SceneManager::OnComponentAdded(Component* c) {
  GameObject* go = c->gameObject();
  // On an inactive object or outside a playing scene, Awake is left for ActivateSubtree to run
  // later.
  if (!Playing(go) || !go->activeInHierarchy()) return;
  SceneAccess::awoken(c) = true;
  Ref<GameObject> alive(go);
  Call(c, &Component::Awake);
  if (!alive) return;  // Awake destroyed its own object (and the component with it)
  if (c->enabled() && !SceneAccess::lifeEnabled(c) && go->activeInHierarchy() && !c->IsDestroyPending()) Enable(c);
}

// ---------------------------------------------------------------- ownership between scenes
namespace {

// Linear search for lists without a stored index. The last entry fills the gap, so the order of
// the list is not kept; returns null if the object is not in it.
std::unique_ptr<GameObject> TakeFrom(std::vector<std::unique_ptr<GameObject>>& list, GameObject* go) {
  auto it = std::find_if(list.begin(), list.end(), [go](const auto& p) { return p.get() == go; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  *it = std::move(list.back());
  list.pop_back();
  return owned;
}

}  // namespace

// Sets up the rule Release depends on: an object's sceneIndex is its position in its scene's list.
// The object must already have been released from its former owner.
void SceneManager::Adopt(Scene& scene, std::unique_ptr<GameObject> go) {
  SceneAccess::scene(go.get()) = &scene;
  SceneAccess::sceneIndex(go.get()) = scene.objects_.size();
  scene.objects_.push_back(std::move(go));
}

static std::unique_ptr<GameObject> Release(GameObject* go) {
  State& s = S();
  if (Scene* sc = go->scene()) {
    auto& list = SceneAccess::objects(sc);
    size_t i = SceneAccess::sceneIndex(go);
    // The stored index is used only if it really points at this object; otherwise the list is
    // searched.
    if (i < list.size() && list[i].get() == go) {
      std::unique_ptr<GameObject> owned = std::move(list[i]);
      // Removes in constant time by moving the last object into the gap: taking index 1 out of
      // five moves the object at 4 to 1 and rewrites its index. When the object is itself last,
      // the slot is already empty and there is no index to rewrite.
      if (i + 1 != list.size()) {
        list[i] = std::move(list.back());
        SceneAccess::sceneIndex(list[i].get()) = i;
      }
      list.pop_back();
      return owned;
    }
    return TakeFrom(list, go);
  }
  return TakeFrom(s.detached, go);
}

void SceneManager::OnParentChanged(GameObject* go) {
  if (!go) return;
  Transform* parent = go->transform()->parent();
  Scene* target = parent ? parent->gameObject()->scene() : go->scene();
  // Becoming a root keeps the object in its current scene; only a parent in a different scene, or
  // in none, causes a move.
  if (parent && target != go->scene()) {
    // Moving under an object of another scene moves the whole subtree there.
    ScratchObjects scratch;
    std::vector<GameObject*>& sub = *scratch;
    CollectSubtree(go, sub);
    for (GameObject* g : sub) {
      auto owned = Release(g);
      if (!owned) continue;
      if (target) Adopt(*target, std::move(owned));
      else {
        SceneAccess::scene(owned.get()) = nullptr;
        S().detached.push_back(std::move(owned));
      }
    }
  }
  // Runs after the move, because whether callbacks fire depends on the new scene as well as on the
  // new parent.
  OnActiveChanged(go);
}

GameObject* SceneManager::CreateDetached(std::string name) {
  auto go = std::unique_ptr<GameObject>(new GameObject());
  go->name = std::move(name);
  GameObject* raw = go.get();
  S().detached.push_back(std::move(go));
  return raw;
}

// A parent's scene wins over the scene argument, and the active scene is used when neither is
// given. Under a detached parent the target is null, so the subtree stays detached and gets only
// its flags.
void SceneManager::Place(GameObject* root, Transform* parent, Scene* scene) {
  Scene* target = parent ? parent->gameObject()->scene() : (scene ? scene : &Active());
  if (parent) SceneAccess::attach(root->transform(), parent);
  std::vector<GameObject*> sub;
  CollectSubtree(root, sub);
  for (GameObject* g : sub) {
    auto owned = Release(g);
    if (!owned) continue;
    if (target) Adopt(*target, std::move(owned));
    else {
      SceneAccess::scene(owned.get()) = nullptr;
      S().detached.push_back(std::move(owned));
    }
  }
  // Objects built detached carry stale hierarchy flags: start them inactive and activate.
  for (GameObject* g : sub) SceneAccess::activeH(g) = false;
  if (target && target->playing()) OnActiveChanged(root);
  else RecomputeFlags(root);
}

void SceneManager::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  // Acts on the root of the hierarchy, so marking a child keeps its ancestors and siblings too.
  // Only ownership moves; no lifecycle callback runs.
  GameObject* root = go->transform()->root()->gameObject();
  if (root->scene() == &Persistent()) return;
  std::vector<GameObject*> sub;
  CollectSubtree(root, sub);
  for (GameObject* g : sub) {
    auto owned = Release(g);
    if (owned) Adopt(Persistent(), std::move(owned));
    SceneAccess::persistent(g) = true;
  }
}

// ---------------------------------------------------------------- copies
namespace {

// Builds the objects and components parent first, recording each source and its copy in ctx.map.
// Fields are not copied here, only paired up for InstantiateDetached to fill in later.
GameObject* CloneTree(const GameObject* src, Transform* parentCopy, CopyContext& ctx,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  GameObject* go = SceneManager::CreateDetached(src->name);
  go->tag = src->tag;
  go->layer = src->layer;
  go->hideFlags = src->hideFlags;
  if (!src->activeSelf()) {
    // Not in a playing scene yet: no callbacks, only the flag.
    go->SetActive(false);
  }
  Transform* t = go->transform();
  const Transform* st = src->transform();
  t->SetLocalPosition(st->localPosition());
  t->SetLocalRotation(st->localRotation());
  t->SetLocalScale(st->localScale());
  ctx.map[src] = go;
  ctx.map[st] = t;
  // Passing false keeps the local position, rotation and scale just copied.
  if (parentCopy) t->SetParent(parentCopy, false);
  const auto& comps = src->components();
  // Starts at 1 because the Transform sits at index 0, and its values were copied above.
  for (size_t i = 1; i < comps.size(); ++i) {
    const Component* c = comps[i].get();
    if (c->IsDestroyPending()) continue;
    const TypeInfo& type = c->GetType();
    if (!type.create) {
      Log::Error("Instantiate: component " + type.name + " cannot be created", src);
      continue;
    }
    Component* nc = go->AddComponentByType(type);
    if (!nc) continue;
    if (auto* sb = dynamic_cast<const Behaviour*>(c)) static_cast<Behaviour*>(nc)->SetEnabled(sb->enabled());
    ctx.map[c] = nc;
    pairs.emplace_back(c, nc);
  }
  for (Transform* child : st->children()) CloneTree(child->gameObject(), t, ctx, pairs);
  return go;
}

}  // namespace

GameObject* SceneManager::InstantiateDetached(const GameObject* original, CopyContext* ctxIn) {
  if (!original) return nullptr;
  CopyContext local;
  CopyContext& ctx = ctxIn ? *ctxIn : local;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* root = CloneTree(original, nullptr, ctx, pairs);
  // A second pass, because a field may refer to an object or component anywhere in the tree, and
  // ctx.map is complete only once the whole tree exists. If one component fails to copy, the error
  // is logged and the rest continue.
  for (auto& [src, dst] : pairs) {
    try {
      dst->CopyFieldsFrom(*src, ctx);
    } catch (const std::exception& e) {
      Log::Exception(e, src);
    }
  }
  root->name = original->name + "(Clone)";
  return root;
}

// Under a parent the copy keeps the original's local placement unless worldPositionStays is set.
// With no rotation or scaling, an original at local 1 under a parent at 5 stands at world 6; under
// a new parent at 10 the copy lands at 11, or at 6 with the flag. Without a parent it takes the
// original's world position and rotation.
GameObject* SceneManager::Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  GameObject* root = InstantiateDetached(original);
  glm::vec3 wp = original->transform()->position();
  glm::quat wr = original->transform()->rotation();
  if (parent) {
    // Attached before the world position is set, since the matching local values depend on the
    // parent.
    SceneAccess::attach(root->transform(), parent);
    if (worldPositionStays) {
      root->transform()->SetPosition(wp);
      root->transform()->SetRotation(wr);
    }
  } else {
    root->transform()->SetLocalPosition(wp);
    root->transform()->SetLocalRotation(wr);
  }
  // Comes last so that Awake and OnEnable already see the final parent and placement.
  Place(root, parent);
  return root;
}

// The position and rotation are in world space even under a parent: position 3 under an unrotated,
// unscaled parent at 10 gives local -7.
GameObject* SceneManager::Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation, Transform* parent) {
  if (!original) return nullptr;
  GameObject* root = InstantiateDetached(original);
  if (parent) SceneAccess::attach(root->transform(), parent);
  root->transform()->SetPosition(position);
  root->transform()->SetRotation(rotation);
  Place(root, parent);
  return root;
}

// ---------------------------------------------------------------- destruction
void SceneManager::Destroy(Object* object, float delay) {
  if (!object || object->IsDestroyPending()) return;
  if (delay > 0.0f) {
    S().delayedDestroy.emplace_back(Time::timeAsDouble + delay, object->Handle());
    return;
  }
  if (dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying a Transform is not allowed; destroy its GameObject", object);
    return;
  }
  StructureVersion::Bump();  // look-ups no longer find it
  SceneAccess::destroyRequested(object) = true;
  S().pendingDestroy.push_back(object->Handle());
}

namespace {

void DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (SceneAccess::lifeEnabled(c)) Disable(c);
  if (SceneAccess::awoken(c)) Call(c, &Component::OnDestroy);
  auto& comps = SceneAccess::comps(go);
  // Searched only after the callbacks, since they may have changed the list. Erasing keeps the
  // order of the rest, which matters because CloneTree expects the Transform first and the
  // component form of Instantiate matches by index. The erase frees c.
  auto it = std::find_if(comps.begin(), comps.end(), [c](const auto& p) { return p.get() == c; });
  if (it != comps.end()) comps.erase(it);
}

}  // namespace

// Frees the object before returning. For a GameObject, the subtree is marked, disabled, told
// OnDestroy, then unlinked and released. A component goes through DestroyComponentNow, and other
// objects are just marked.
void SceneManager::DestroyImmediate(Object* object) {
  if (!object) return;
  StructureVersion::Bump();
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    Ref<GameObject> alive(go);
    std::vector<GameObject*> sub;
    CollectSubtree(go, sub);
    for (GameObject* g : sub) SceneAccess::destroyRequested(g) = true;
    // Gives the active part of the subtree its OnDisable calls before the first OnDestroy below.
    if (go->activeInHierarchy() && Playing(go)) DeactivateSubtree(go);
    for (GameObject* g : sub) {
      for (size_t i = 0; i < g->components().size(); ++i) {
        Component* c = g->components()[i].get();
        SceneAccess::destroyRequested(c) = true;
        if (SceneAccess::lifeEnabled(c)) Disable(c);
        if (SceneAccess::awoken(c)) {
          SceneAccess::awoken(c) = false;  // OnDestroy once
          Call(c, &Component::OnDestroy);
        }
      }
    }
    if (!alive) return;
    // A callback may have re-parented things; collect again before freeing.
    sub.clear();
    CollectSubtree(go, sub);
    SceneAccess::attach(go->transform(), nullptr);
    // Holds the released objects until all their links are cut, so no destructor runs while
    // another transform still points at its object.
    std::vector<std::unique_ptr<GameObject>> doomed;
    for (GameObject* g : sub) {
      auto owned = Release(g);
      if (owned) doomed.push_back(std::move(owned));
    }
    // No transform may point at a freed parent or child. The subtree goes whole (its root is
    // detached above), so its links are cut in place: a detach would search each parent's
    // child list and tell the dying components of a parent change.
    for (const auto& g : doomed) {
      Transform* t = g->transform();
      SceneAccess::children(t).clear();
      SceneAccess::parent(t) = nullptr;
    }
    doomed.clear();
    return;
  }
  if (auto* c = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroying a Transform is not allowed; destroy its GameObject", c);
      return;
    }
    SceneAccess::destroyRequested(c) = true;
    DestroyComponentNow(c);
    return;
  }
  SceneAccess::destroyRequested(object) = true;  // assets: owned elsewhere, only marked
}

void SceneManager::ProcessDeferredDestroys() {
  State& s = S();
  if (!s.delayedDestroy.empty()) {
    std::vector<ObjectHandle> due;
    std::erase_if(s.delayedDestroy, [&](const auto& d) {
      if (d.first > Time::timeAsDouble) return false;
      due.push_back(d.second);
      return true;
    });
    for (ObjectHandle h : due)
      if (Object* o = Object::Resolve(h)) Destroy(o);
  }
  // An OnDestroy may request more destructions, so up to 16 rounds run; anything left waits for
  // the next call.
  for (int guard = 0; guard < 16 && !s.pendingDestroy.empty(); ++guard) {
    // Moved out because callbacks add to pendingDestroy during the loop. Handles are resolved one
    // by one, as an object may already have been freed along with its parent.
    auto batch = std::move(s.pendingDestroy);
    s.pendingDestroy.clear();
    for (ObjectHandle h : batch)
      if (Object* o = Object::Resolve(h)) DestroyImmediate(o);
  }
}

// ---------------------------------------------------------------- frame steps
void SceneManager::RunStartSteps() {
  State& s = S();
  // Components enabled by a Start get their own Start in this same step.
  for (int guard = 0; guard < 64 && !s.startQueue.empty(); ++guard) {
    // Swapped rather than moved out, so both lists keep their capacity from frame to frame.
    s.startBatch.swap(s.startQueue);
    s.startQueue.clear();
    for (size_t i = 0; i < s.startBatch.size(); ++i) {
      // The cast relies on Enable being the only code that fills this queue, and it adds
      // components only.
      auto* c = static_cast<Component*>(Object::Resolve(s.startBatch[i]));
      if (!c) continue;
      SceneAccess::startQueued(c) = false;
      if (SceneAccess::started(c) || !SceneAccess::lifeEnabled(c)) continue;  // re-queued on enabling
      // Set before the call, so a Start that throws is logged and not tried again.
      SceneAccess::started(c) = true;
      Call(c, &Component::Start);
    }
    s.startBatch.clear();
  }
}

namespace {
// Closes the gaps while keeping the order: A, null, C becomes A, C, and C's slot changes from 2 to
// 1. The slots must be rewritten because RemoveSlot writes through them. It runs after a walk,
// never within one, since it moves entries.
void Compact(std::vector<Component*>& list, size_t& holes, bool late) {
  if (holes == 0) return;
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    if (!list[r]) continue;
    (late ? SceneAccess::lateSlot(list[r]) : SceneAccess::updateSlot(list[r])) = static_cast<int>(w);
    list[w++] = list[r];
  }
  list.resize(w);
  holes = 0;
}
}  // namespace

void SceneManager::RunUpdates() {
  State& s = S();
  s.iteratingUpdates = true;
  // Fixed before the loop: a component enabled during an Update is appended beyond n and waits for
  // a later frame. One disabled during the loop leaves a null that is skipped.
  const size_t n = s.updaters.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = s.updaters[i];
    if (c && SceneAccess::started(c)) Call(c, &Component::Update);
  }
  s.iteratingUpdates = false;
  Compact(s.updaters, s.updaterHoles, false);
}

void SceneManager::RunLateUpdates() {
  State& s = S();
  const size_t n = s.lateUpdaters.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = s.lateUpdaters[i];
    if (c && SceneAccess::started(c)) Call(c, &Component::LateUpdate);
  }
  Compact(s.lateUpdaters, s.lateHoles, true);
}

void SceneManager::ScheduleCall(Behaviour* owner, const std::string& name, std::function<void()> call, float delay,
                                float repeat) {
  if (!owner || !call) return;
  // A negative delay counts as zero, making the call due at the next RunScheduledCalls.
  S().calls.push_back(ScheduledCall{owner->Handle(), name, std::move(call), Time::timeAsDouble + std::max(0.0f, delay), repeat});
}

// A null name cancels all of the owner's calls. Entries are only marked, so a repeating call can
// cancel itself while it is running.
void SceneManager::CancelCalls(const Behaviour* owner, const std::string* name) {
  for (auto& c : S().calls)
    if (c.owner == owner->Handle() && (!name || c.name == *name)) c.done = true;
}

bool SceneManager::HasCall(const Behaviour* owner, const std::string& name) {
  for (auto& c : S().calls)
    if (!c.done && c.owner == owner->Handle() && c.name == name) return true;
  return false;
}

void SceneManager::RunScheduledCalls() {
  State& s = S();
  // Calls scheduled from within a call lie beyond n and wait for the next run, even with no delay.
  const size_t n = s.calls.size();
  for (size_t i = 0; i < n; ++i) {
    if (s.calls[i].done || s.calls[i].due > Time::timeAsDouble) continue;
    if (!Object::Resolve(s.calls[i].owner)) {
      s.calls[i].done = true;
      continue;
    }
    auto fn = s.calls[i].call;  // the call may schedule more (the vector may grow)
    // Counts from the due time rather than from now, so the rhythm does not drift. Due at 12 with
    // an interval of 0.5 and run at 13.4, it fires once and becomes due at 12.5, so the next run
    // fires it again. Updating before the call means HasCall is already false for a one-time call
    // inside its own body.
    if (s.calls[i].repeat > 0) s.calls[i].due += s.calls[i].repeat;
    else s.calls[i].done = true;
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
  std::erase_if(s.calls, [](const ScheduledCall& c) { return c.done; });
}

// ---------------------------------------------------------------- queries and resets
void SceneManager::ForEachObject(const std::function<void(GameObject*)>& fn) {
  for (Scene* sc : {S().active.get(), S().persistent.get()}) {
    const size_t n = sc->objects_.size();
    for (size_t i = 0; i < n && i < sc->objects_.size(); ++i) fn(sc->objects_[i].get());
  }
}

// The Scene object itself is kept and renamed, so references from Active() remain valid. The roots
// are a separate copy, since destroying one reorders the scene's list.
void SceneManager::ResetActiveScene(std::string name) {
  State& s = S();
  for (GameObject* root : s.active->GetRootGameObjects()) DestroyImmediate(root);
  s.active->name_ = std::move(name);
}

void SceneManager::ResetAll() {
  State& s = S();
  for (Scene* sc : {s.active.get(), s.persistent.get(), s.templates.get()})
    for (GameObject* root : sc->GetRootGameObjects()) DestroyImmediate(root);
  // Roots are gathered first because each DestroyImmediate takes entries out of the detached list.
  std::vector<GameObject*> roots;
  for (auto& d : s.detached)
    if (!d->transform()->parent()) roots.push_back(d.get());
  for (GameObject* r : roots) DestroyImmediate(r);
  s.detached.clear();
  // The queues are cleared after all destruction, because Disable leaves nulls in the update lists
  // and callbacks may have queued new work.
  s.updaters.clear();
  s.lateUpdaters.clear();
  s.updaterHoles = s.lateHoles = 0;
  s.startQueue.clear();
  s.pendingDestroy.clear();
  s.delayedDestroy.clear();
  s.calls.clear();
  s.active->name_ = "Scene";
}

}  // namespace engine
