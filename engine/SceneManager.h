#pragma once
// Scenes and the lifecycle machinery. A Scene owns its root objects' whole hierarchies. The
// active scene is where new objects go; objects marked to survive scene loads move to a
// separate persistent list. The template store is a scene that never plays: its objects are
// never woken, and copies of them (Instantiate) land in the active scene.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Signal.h"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name, bool playing) : name_(std::move(name)), playing_(playing) {}
  ~Scene();
  const std::string& name() const { return name_; }
  bool playing() const { return playing_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

 private:
  friend class SceneManager;
  friend struct SceneAccess;
  std::string name_;
  bool playing_;
  std::vector<std::unique_ptr<GameObject>> objects_;  // every object of the scene, any depth
};

class SceneManager {
 public:
  static Scene& Active();
  static Scene& Persistent();     // objects that survive scene loads
  static Scene& TemplateStore();  // templates and other non-playing hierarchies

  // Destroys every object of the active scene (not the persistent ones) at once and starts
  // an empty one with this name.
  static void ResetActiveScene(std::string name = "Scene");
  // Tears everything down (tests): all scenes, pending destructions, scheduled calls.
  static void ResetAll();

  // Lifecycle entry points used by Engine::Frame.
  static void RunStartSteps();
  static void RunUpdates();
  static void RunLateUpdates();
  static void RunScheduledCalls();
  static void ProcessDeferredDestroys();

  // Destruction.
  static void Destroy(Object* object, float delay = 0.0f);
  static void DestroyImmediate(Object* object);
  static void DontDestroyOnLoad(GameObject* go);

  // Copies. A copy of an inactive template is inactive and has run no lifecycle step yet.
  static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
  static GameObject* Instantiate(const GameObject* original, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
  // Builds a copy that is not yet in any scene (for loaders that still apply overrides);
  // Place() then puts it into a scene and runs its lifecycle.
  static GameObject* InstantiateDetached(const GameObject* original, CopyContext* ctx = nullptr);
  static void Place(GameObject* root, Transform* parent, Scene* scene = nullptr);
  // A new object that is not yet in any scene (loaders).
  static GameObject* CreateDetached(std::string name);

  // Scene-wide look-ups by type (active and persistent scenes).
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    ForEachObject([&](GameObject* go) {
      if (found || (!includeInactive && !go->activeInHierarchy())) return;
      found = go->GetComponent<T>();
    });
    return found;
  }
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    ForEachObject([&](GameObject* go) {
      if (!includeInactive && !go->activeInHierarchy()) return;
      for (T* t : go->GetComponents<T>()) out.push_back(t);
    });
    return out;
  }
  static void ForEachObject(const std::function<void(GameObject*)>& fn);

  // Raised after a scene was built from a file (the dependency container fills fields here).
  static Signal<Scene&>& sceneBuilt();

  // Counters for tests and benchmarks.
  static size_t UpdateListSize();

  // Internal: called by GameObject/Behaviour.
  static void OnActiveChanged(GameObject* go);
  static void OnEnabledChanged(Component* c);
  static void OnComponentAdded(Component* c);
  static void OnParentChanged(GameObject* go);
  static void Adopt(Scene& scene, std::unique_ptr<GameObject> go);
  static void ScheduleCall(Behaviour* owner, const std::string& name, std::function<void()> call, float delay, float repeat);
  static void CancelCalls(const Behaviour* owner, const std::string* name);
  static bool HasCall(const Behaviour* owner, const std::string& name);
};

// Unity-style free functions.
inline void Destroy(Object* object, float delay = 0.0f) { SceneManager::Destroy(object, delay); }
inline void DestroyImmediate(Object* object) { SceneManager::DestroyImmediate(object); }
inline void DontDestroyOnLoad(GameObject* object) { SceneManager::DontDestroyOnLoad(object); }
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false) {
  return SceneManager::Instantiate(original, parent, worldPositionStays);
}
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  return SceneManager::FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  return SceneManager::FindObjectsOfType<T>(includeInactive);
}

// Copy a component's object and return the matching component of the copy.
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, Transform* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  const GameObject* srcGo = original->gameObject();
  GameObject* copy = SceneManager::Instantiate(srcGo, parent, worldPositionStays);
  auto& src = srcGo->components();
  for (size_t i = 0; i < src.size(); ++i)
    if (src[i].get() == original) return static_cast<T*>(copy->components()[i].get());
  return copy->GetComponent<T>();
}

}  // namespace engine
