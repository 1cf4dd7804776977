#pragma once
// The lock shown on a locked gate: boards nailed across it.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "targets/LockWood.h"

namespace Project::Zarnick {

class LockEntity : public engine::MonoBehaviour {
  ENGINE_COMPONENT(LockEntity, engine::MonoBehaviour, LockWoodList)

  std::vector<engine::Ref<LockWood>> LockWoodList;

  void LockWoodFallDown(int index);
};

}  // namespace Project::Zarnick
