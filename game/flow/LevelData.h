#pragma once
// The level templates in play order. Template 0 is the tutorial; the list needs at least two.
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "flow/LevelEntity.h"

namespace Project::Zarnick {

class LevelData : public engine::DataAsset {
  ENGINE_DATA_ASSET(LevelData, engine::DataAsset, levelTemplates)
  std::vector<engine::Ref<LevelEntity>> levelTemplates;

  // Why a game given this list (none: the list did not load) would have no level to play, as
  // one line naming the list's file and member, with the load error behind it; empty when every
  // template is there. Without a level the game would wait for ever for a run to begin.
  static std::string PlayProblem(const LevelData* list);
};

}  // namespace Project::Zarnick
