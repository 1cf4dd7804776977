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

}  // namespace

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
    obj = engine::Instantiate(original);
    original->SetActive(wasActive);
    PoolKey* key = KeyOf(obj);
    if (!key) key = obj->AddComponent<PoolKey>();
    key->original = original;
  }
  if (PoolKey* key = KeyOf(obj)) key->idle_ = false;

  engine::Transform* t = obj->transform();
  if (t->parent() != parent) {
    // Keeps the world scale as SetParent(parent, true) would; position and rotation are set
    // right below, so the world pose it would also keep (a matrix inverse) is not computed.
    const glm::vec3 worldScale = t->lossyScale();
    t->SetParent(parent, false);
    if (t->parent() == parent) {
      const glm::vec3 ps = parent ? parent->lossyScale() : glm::vec3(1.0f);
      auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
      t->SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
    }
  }
  t->SetLocalPosition(localPos);
  t->SetLocalRotation(localRot == glm::quat(0, 0, 0, 0) ? glm::quat(1, 0, 0, 0) : localRot);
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
  clone->transform()->SetParent(ins->container.get(), true);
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
