#pragma once
// The level templates in play order. Template 0 is the tutorial; the list needs at least two.
#include <vector>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "flow/LevelEntity.h"

namespace Project::Zarnick {

class LevelData : public engine::DataAsset {
  ENGINE_DATA_ASSET(LevelData, engine::DataAsset, levelTemplates)
  std::vector<engine::Ref<LevelEntity>> levelTemplates;
};

}  // namespace Project::Zarnick
