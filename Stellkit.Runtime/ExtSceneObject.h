#pragma once
#include <string_view>

#include "engine/GameObject.h"

namespace Stellkit {

struct ExtSceneObject {
  static void ToggleActive(engine::GameObject* sceneObject);
  // The object of ExtTransform::FindChildDeep's result, or none (after its error line).
  static engine::GameObject* FindChildDeep(engine::GameObject* sceneObject, std::string_view name);
  // A copy whose own active flag is `activeState` from the start, so an inactive copy does not
  // wake; the original keeps its flag.
  static engine::GameObject* InstantiateState(engine::GameObject* original, bool activeState);
};

}  // namespace Stellkit
