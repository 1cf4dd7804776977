#pragma once
// An authored original and the object in use: either a hidden throw-away copy of the original
// (SetInstance) or the original itself (SetOriginal).
#include <type_traits>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace Stellkit {

template <class TypeObject>
  requires(std::is_same_v<TypeObject, engine::GameObject> || std::is_base_of_v<engine::Component, TypeObject>)
class ObjectInstance {
  ENGINE_RECORD(ObjectInstance, original, instance)

  engine::Ref<TypeObject> original;
  engine::Ref<TypeObject> instance;

  void SetInstance() {
    if (!original) return;
    // The original is never the throw-away copy, even after SetOriginal.
    if (instance && instance.get() != original.get()) engine::DestroyImmediate(Root(instance.get()));
    TypeObject* copy = engine::Instantiate(original.get());
    copy->hideFlags = engine::HideFlags::HideAndDontSave;
    if constexpr (!std::is_same_v<TypeObject, engine::GameObject>)
      copy->gameObject()->hideFlags = engine::HideFlags::HideAndDontSave;
    instance = copy;
  }

  void SetOriginal() { instance = original; }

 private:
  static engine::GameObject* Root(TypeObject* o) {
    if constexpr (std::is_same_v<TypeObject, engine::GameObject>) return o;
    else return o->gameObject();
  }
};

}  // namespace Stellkit
