/*
 * Small helpers for toggling, finding and copying scene objects. They use their object pointers
 * unchecked, so callers must pass existing objects.
 */
#include "ExtSceneObject.h"

#include "ExtTransform.h"
#include "engine/SceneManager.h"

namespace Stellkit {

void ExtSceneObject::ToggleActive(engine::GameObject* sceneObject) { sceneObject->SetActive(!sceneObject->activeSelf()); }

engine::GameObject* ExtSceneObject::FindChildDeep(engine::GameObject* sceneObject, std::string_view name) {
  engine::Transform* found = ExtTransform::FindChildDeep(sceneObject->transform(), name);
  return found ? found->gameObject() : nullptr;
}

engine::GameObject* ExtSceneObject::InstantiateState(engine::GameObject* original, bool activeState) {
  const bool was = original->activeSelf();
  // The copy takes its flag from the original, so the original carries activeState until the copy
  // exists and then gets its own back.
  original->SetActive(activeState);
  engine::GameObject* copy = engine::Instantiate(original);
  original->SetActive(was);
  return copy;
}

}  // namespace Stellkit
