#include "ManagerPool.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"

using engine::GameObject;
using engine::Log;

namespace Stellkit {

ENGINE_REGISTER_TYPE(ManagerPool)

namespace {

bool Gone(const GameObject* go) { return !go || go->IsDestroyPending(); }

// Every spawn and give-back looks for the key; matching the registered type first spares the
// dynamic_cast over all the object's components.
PoolKey* KeyOf(GameObject* go) {
  const engine::TypeInfo* keyType = &PoolKey::StaticType();
  for (const auto& c : go->components())
    if (&c->GetType() == keyType && !c->IsDestroyPending()) return static_cast<PoolKey*>(c.get());
  return go->GetComponent<PoolKey>();
}

// Puts `t` under `parent` keeping its world scale, as SetParent(parent, true) would; the
// world position and rotation it would also keep (a matrix inverse) are not needed, since a
// spawn sets the local ones and an idle object is not seen.
void MoveUnder(engine::Transform* t, engine::Transform* parent) {
  const glm::vec3 worldScale = t->lossyScale();
  t->SetParent(parent, false);
  if (t->parent() != parent) return;
  const glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.0f);
  auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
  const glm::vec3 local{safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
  if (local != t->localScale()) t->SetLocalScale(local);
}

}  // namespace

engine::Scene* ManagerPool::HomeScene() const {
  const engine::Transform* holder = container ? container.get() : transform();
  return holder->gameObject()->scene();
}

bool ManagerPool::AtHome(const GameObject* go) const {
  const engine::Transform* parent = go->transform()->parent();
  return parent ? parent == container.get() : go->scene() == HomeScene();
}

GameObject* ManagerPool::Spawn(GameObject* original, glm::vec3 localPos, glm::quat localRot, engine::Transform* parent,
                               bool activeState, bool usePool) {
  if (Gone(original)) return nullptr;
  if (s_canDebug) Log::Info("ManagerPool:Spawn:original:" + original->name, original);

  GameObject* obj = nullptr;
  if (usePool && ins) {
    auto it = ins->dictionary.find(original->Handle());
    if (it != ins->dictionary.end() && !it->second.empty()) {
      obj = it->second.back().get();
      it->second.pop_back();
      if (Gone(obj)) obj = nullptr;  // destroyed by someone else while idle
    }
  }
  if (!obj) {
    if (s_canDebug) Log::Info("ManagerPool:Instantiate:" + original->name, original);
    // Copy an inactive template, so that the copy wakes only when its caller activates it.
    const bool wasActive = original->activeSelf();
    original->SetActive(false);
    if (ins) {
      // Made where idle objects live, so that giving it back moves nothing.
      obj = engine::SceneManager::InstantiateDetached(original);
      engine::SceneManager::Place(obj, nullptr, ins->HomeScene());
    } else {
      obj = engine::Instantiate(original);
    }
    original->SetActive(wasActive);
    PoolKey* key = KeyOf(obj);
    if (!key) key = obj->AddComponent<PoolKey>();
    key->original = original;
  }
  if (PoolKey* key = KeyOf(obj)) key->idle_ = false;

  // An idle object sits at the root of the pool's scene unless its last user moved it: a spawn
  // at the root then moves nothing, and writes only what changes.
  engine::Transform* t = obj->transform();
  if (t->parent() != parent) MoveUnder(t, parent);
  if (t->localPosition() != localPos) t->SetLocalPosition(localPos);
  const glm::quat rotation = localRot == glm::quat(0, 0, 0, 0) ? glm::quat(1, 0, 0, 0) : localRot;
  if (t->localRotation() != rotation) t->SetLocalRotation(rotation);
  obj->SetActive(activeState);

  if (s_canDebug) Log::Info("ManagerPool:Spawn:clone:" + obj->name, obj);
  return obj;
}

void ManagerPool::Pool(GameObject* clone, bool usePool) {
  if (Gone(clone)) return;
  if (s_canDebug) Log::Info("ManagerPool:Pool:" + clone->name, clone);
  clone->SetActive(false);

  PoolKey* key = KeyOf(clone);
  // A template that is gone can never be spawned again, so its copies would idle forever.
  if (!usePool || !key || !ins || !key->original) {
    engine::Destroy(clone);
    return;
  }
  if (key->idle_) {  // given back twice: it is on its stack already, and stays there once
    if (s_canDebug) Log::Info("ManagerPool:Pool:already idle:" + clone->name, clone);
    return;
  }
  // Where the spawn left it (the root of the pool's scene), it stays; moved elsewhere by its
  // user, it goes under the container, into the pool's scene.
  if (!ins->AtHome(clone)) MoveUnder(clone->transform(), ins->container.get());
  ins->dictionary[key->original.handle()].push_back(clone);
  key->idle_ = true;
}

void ManagerPool::Cache(GameObject* original, int amount) {
  if (!ins) {
    Log::Warning("Scene must contain ManagerPool");
    return;
  }
  if (Gone(original)) return;
  if (s_canDebug) Log::Info("ManagerPool:Cache:" + original->name + ":" + std::to_string(amount), original);
  for (int i = 0; i < amount; ++i) Pool(Spawn(original, glm::vec3(0.0f), glm::quat(0, 0, 0, 0), nullptr, false, false));
}

void ManagerPool::Clear(GameObject* original) {
  if (!ins || !original) return;
  auto it = ins->dictionary.find(original->Handle());
  const size_t count = it == ins->dictionary.end() ? 0 : it->second.size();
  if (s_canDebug) Log::Info("ManagerPool:Clear:" + original->name + ":" + std::to_string(count), original);
  if (it == ins->dictionary.end()) return;
  auto stack = std::move(it->second);
  ins->dictionary.erase(it);
  while (!stack.empty()) {
    engine::Destroy(stack.back().get());
    stack.pop_back();
  }
}

size_t ManagerPool::IdleCount(const GameObject* original) {
  if (!ins || !original) return 0;
  auto it = ins->dictionary.find(original->Handle());
  return it == ins->dictionary.end() ? 0 : it->second.size();
}

bool ManagerPool::TryRegister(bool doRegister) {
  if (ins && ins.get() != this) {
    // The first pool wins; a later one removes itself.
    engine::Destroy(gameObject());
    return false;
  }
  if (!doRegister) {
    // Idle objects under the container go with it; those idling at the scene root too.
    for (auto& [original, stack] : dictionary)
      for (auto& idle : stack)
        if (GameObject* go = idle.get(); go && !go->transform()->IsChildOf(transform())) engine::Destroy(go);
    dictionary.clear();
    // From now on there is no pool: returned objects are destroyed, spawns copy.
    ins.reset();
    return false;
  }
  ins = this;
  engine::DontDestroyOnLoad(gameObject());
  s_canDebug = canDebug;
  if (container) container->gameObject()->SetActive(false);
  return doRegister;
}

}  // namespace Stellkit
