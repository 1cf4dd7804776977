#pragma once
// The level templates in play order. Template 0 is the tutorial; the list needs at least two.
//
// A template is built when it is first played (or otherwise asked for), not when the list
// loads: a run shows one level at a time, and building all of them was most of the start-up.
// A missing template file is known when the list loads; a template that does not build is
// reported when it is first asked for.
#include <string>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/GameObject.h"
#include "engine/LazyTemplate.h"
#include "flow/LevelEntity.h"

namespace Project::Zarnick {

class LevelData : public engine::DataAsset {
  ENGINE_DATA_ASSET(LevelData, engine::DataAsset, levelTemplates)
  std::vector<engine::LazyTemplate<LevelEntity>> levelTemplates;

  // The template a save at `playerLevel` plays: playerLevel mod the count, except that once the
  // tutorial is done, template 1 stands in for it (the caller applies that to the save). -1 for
  // an empty list.
  int IndexFor(int playerLevel, bool useTutorial) const;

  // Why a game given this list (none: the list did not load) cannot play: the list did not
  // load, holds nothing, names a template file that is not there, or the template at `index`
  // (built here when it is not yet; -1 builds none) does not build. One line naming the list's
  // file and member, with the load error behind it; empty when nothing is in the way. Without
  // a level the game would wait for ever for a run to begin.
  static std::string PlayProblem(const LevelData* list, int index = -1);
};

}  // namespace Project::Zarnick
