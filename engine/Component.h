#pragma once
// Components and behaviours. A component belongs to one GameObject, which owns it.
//
// Lifecycle (driven by SceneManager, in this order):
//   Awake      once, when the object is first active in the hierarchy of a playing scene;
//   OnEnable   each time it becomes active and enabled;  OnDisable each time it stops;
//   Start      once, before its first Update, in frame step 4, in enabling order;
//   Update / LateUpdate each frame while active and enabled (only once started);
//   OnDestroy  when destroyed (only if it was awoken).
#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Reflection.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Container;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  template <class T> T* GetComponent() const;
  template <class T> std::vector<T*> GetComponents() const;
  template <class T> T* GetComponentInParent(bool includeInactive = false) const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Lifecycle hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  // The object's Transform got another parent (the object itself, not an ancestor): for
  // components that keep something derived from the parent, such as an interface rectangle.
  virtual void OnTransformParentChanged() {}
  // Editor-time validation hook; the engine calls it after fields are loaded from an asset.
  virtual void OnValidate() {}

  // Behaviours can be switched off; plain components are always enabled.
  virtual bool enabled() const { return true; }
  bool isActiveAndEnabled() const;

  // Reflection (ENGINE_COMPONENT fills these in).
  static const TypeInfo& StaticType();
  virtual const TypeInfo& GetType() const = 0;
  virtual void ReadFields(const Json& /*j*/, ReadContext& /*ctx*/) {}
  virtual void WriteFields(Json& /*j*/, WriteContext& /*ctx*/) const {}
  virtual void CopyFieldsFrom(const Component& /*src*/, CopyContext& /*ctx*/) {}
  virtual void InjectFields(Container& /*c*/) {}
  template <class V> void ReflectFields(V&) {}

  // Lifecycle state, read by the scene manager.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  bool enabledInLifecycle() const { return lifecycleEnabled_; }

 private:
  friend class GameObject;
  friend class SceneManager;
  friend struct SceneAccess;
  GameObject* gameObject_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool lifecycleEnabled_ = false;  // OnEnable ran and OnDisable has not yet
  int updateSlot_ = -1;
  int lateUpdateSlot_ = -1;
};

class Behaviour : public Component {
 public:
  static const TypeInfo& StaticType();
  bool enabled() const override { return enabled_; }
  void SetEnabled(bool value);

  // Calls scheduled by name (scaled time). A later schedule with the same name does not
  // replace an earlier one; CancelInvoke removes all of that name. Calls of a destroyed
  // behaviour never run.
  void Invoke(const std::string& methodName, std::function<void()> call, float delay);
  void InvokeRepeating(const std::string& methodName, std::function<void()> call, float delay, float rate);
  void CancelInvoke(const std::string& methodName);
  void CancelInvoke();
  bool IsInvoking(const std::string& methodName) const;

 private:
  bool enabled_ = true;
};

// Behaviour that scripts derive from, named as the engine names it.
class MonoBehaviour : public Behaviour {
 public:
  static const TypeInfo& StaticType();
};

}  // namespace engine
