#pragma once
// Dependency container: binds single instances by type and fills the fields a component
// declares with ENGINE_INJECT. The scene's container fills every component of the active and
// persistent scenes when a scene has been built (after creation, before any start step).
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {

class Scene;

class Container {
 public:
  static Container& Current();

  template <class T>
  void Bind(T* instance) {
    bindings_[std::type_index(typeid(T))] = instance ? static_cast<Object*>(instance)->Handle() : ObjectHandle{};
    order_.push_back(instance ? static_cast<Object*>(instance)->Handle() : ObjectHandle{});
  }
  template <class T>
  T* Resolve() const {
    auto it = bindings_.find(std::type_index(typeid(T)));
    if (it != bindings_.end())
      if (Object* o = Object::Resolve(it->second)) return dynamic_cast<T*>(o);
    // Bound as a concrete type, asked for by a base type.
    for (ObjectHandle h : order_)
      if (Object* o = Object::Resolve(h))
        if (auto* t = dynamic_cast<T*>(o)) return t;
    return nullptr;
  }

  void Inject(Component& c) { c.InjectFields(*this); }
  void InjectScene();  // every component of the active and persistent scenes
  void Clear();
  void OnSceneBuilt(Scene& scene);

 private:
  std::unordered_map<std::type_index, ObjectHandle> bindings_;
  std::vector<ObjectHandle> order_;
};

template <class T>
void InjectInto(Container& c, Ref<T>& field) {
  field = c.Resolve<T>();
}
template <class T>
void InjectInto(Container& c, T*& field) {
  field = c.Resolve<T>();
}

}  // namespace engine
