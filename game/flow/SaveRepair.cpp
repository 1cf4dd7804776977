#include "flow/SaveRepair.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/Log.h"
#include "flow/GameData.h"
#include "flow/LevelData.h"
#include "jackpot/JackpotCube.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/UpgradesConfigData.h"

namespace Project::Zarnick::SaveRepair {

namespace {

void Report(const Stellkit::AutoSaveS& data, const std::string& member, const std::string& what) {
  engine::Log::Warning(data.name + ":Load:" + data.fullSavePath() + ": " + member + ": " + what, &data);
}

// Clamps `value` to [lo, hi]; reports and returns true when it moved.
bool Clamp(const Stellkit::AutoSaveS& data, const std::string& member, int& value, int lo, int hi) {
  const int fixed = std::clamp(value, lo, hi);
  if (fixed == value) return false;
  Report(
      data, member,
      std::to_string(value) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi) + ", now " + std::to_string(fixed));
  value = fixed;
  return true;
}

// Whether a cube under `go` has an index of at least `stage`, walking no further than the
// first such cube.
bool SomeCubeReaches(const engine::GameObject* go, int stage) {
  if (const JackpotCube* cube = go->GetComponent<JackpotCube>(); cube && cube->Index >= stage) return true;
  for (const engine::Transform* child : go->transform()->children())
    if (SomeCubeReaches(child->gameObject(), stage)) return true;
  return false;
}

// Whether a cube of the level templates reaches `stage`. Templates are built when first asked
// for, so the walk starts with the one about to be played (built for the first frame anyway)
// and the ones already built; a stored stage that is in range is found there (every level ends
// in the same jackpot row), and only a stage beyond them builds the others, one at a time.
bool SomeCubeReaches(const LevelData* levels, int stage, int playing) {
  if (!levels) return true;  // nothing to judge by: keep the value
  const auto& list = levels->levelTemplates;
  auto reaches = [&](size_t i) {
    const LevelEntity* level = list[i].get();
    return level && SomeCubeReaches(level->gameObject(), stage);
  };
  if (playing >= 0 && static_cast<size_t>(playing) < list.size() && reaches(static_cast<size_t>(playing))) return true;
  for (size_t i = 0; i < list.size(); ++i)
    if (static_cast<int>(i) != playing && list[i].loaded() && reaches(i)) return true;
  for (size_t i = 0; i < list.size(); ++i)
    if (static_cast<int>(i) != playing && !list[i].loaded() && reaches(i)) return true;
  return false;
}

int HighestStage(const LevelData* levels) {
  int highest = -1;
  if (!levels) return highest;
  for (const auto& link : levels->levelTemplates) {
    const LevelEntity* level = link.get();
    if (!level) continue;
    for (const JackpotCube* cube : level->gameObject()->GetComponentsInChildren<JackpotCube>(true))
      highest = std::max(highest, cube->Index);
  }
  return highest;
}

}  // namespace

void Repair(GameData& data, const LevelData* levels) {
  bool changed = Clamp(data, "playerLevel", data.playerLevel, 0, kMaxPlayerLevel);
  changed |= Clamp(data, "currency", data.currency, 0, std::numeric_limits<int>::max());
  // The whole walk for the highest stage only when the stored one is beyond every cube.
  const int playing = levels ? levels->IndexFor(data.playerLevel, data.useTutorial) : -1;
  if (data.jackpotStageIndex > 0 && !SomeCubeReaches(levels, data.jackpotStageIndex, playing)) {
    const int highest = HighestStage(levels);
    changed |=
        Clamp(data, "jackpotStageIndex", data.jackpotStageIndex, 0, highest >= 0 ? highest : std::numeric_limits<int>::max());
  } else {
    changed |= Clamp(data, "jackpotStageIndex", data.jackpotStageIndex, 0, std::numeric_limits<int>::max());
  }
  if (changed) data.Save();
}

void Repair(PlayerData& data, const std::array<const UpgradesConfigData*, 4>& tables) {
  std::vector<UpgradeData> fixed;
  std::string what;
  auto note = [&what](const std::string& s) { what += (what.empty() ? "" : "; ") + s; };
  for (int t = 0; t < 4; ++t) {
    const auto type = static_cast<UpgradeType>(t);
    const auto first =
        std::find_if(data.upgradeData.begin(), data.upgradeData.end(), [type](const UpgradeData& e) { return e.type == type; });
    int level = 0;
    if (first == data.upgradeData.end()) note("no entry for type " + std::to_string(t) + ", now level 0");
    else level = first->level;
    const int rows = tables[static_cast<size_t>(t)] ? static_cast<int>(tables[static_cast<size_t>(t)]->UpgradeDataList.size())
                                                    : std::numeric_limits<int>::max();
    const int clamped = std::clamp(level, 0, rows);
    if (clamped != level)
      note("type " + std::to_string(t) + " level " + std::to_string(level) + " is outside 0.." + std::to_string(rows) + ", now " +
           std::to_string(clamped));
    fixed.push_back({type, clamped});
  }
  if (data.upgradeData.size() != fixed.size()) note(std::to_string(data.upgradeData.size()) + " entries, now one per type");
  bool same = data.upgradeData.size() == fixed.size();
  for (size_t i = 0; same && i < fixed.size(); ++i)
    same = data.upgradeData[i].type == fixed[i].type && data.upgradeData[i].level == fixed[i].level;
  if (same) return;
  if (what.empty()) note("entries out of type order, now in order");
  Report(data, "upgradeData", what);
  data.upgradeData = std::move(fixed);
  data.Save();
}

void Repair(PlayerSocketButtonBulletValueData& data, const UpgradesConfigData* powerTable) {
  int highest = 1;
  if (powerTable)
    for (const auto& row : powerTable->UpgradeDataList) highest = std::max(highest, static_cast<int>(row.amount));
  std::vector<SocketButtonValueData> fixed;
  std::string what;
  auto note = [&what](const std::string& s) { what += (what.empty() ? "" : "; ") + s; };
  auto& list = data.playerSocketButtonBulletValueData;
  for (int d = 0; d < 4; ++d) {
    const auto dir = static_cast<SocketDirection>(d);
    const auto first =
        std::find_if(list.begin(), list.end(), [dir](const SocketButtonValueData& e) { return e.SocketDirection == dir; });
    int value = 1;
    if (first == list.end()) note("no entry for direction " + std::to_string(d) + ", now 1");
    else value = first->Value;
    const int clamped = std::clamp(value, 1, highest);
    if (clamped != value)
      note("direction " + std::to_string(d) + " value " + std::to_string(value) + " is outside 1.." + std::to_string(highest) +
           ", now " + std::to_string(clamped));
    fixed.push_back({dir, clamped});
  }
  if (list.size() != fixed.size()) note(std::to_string(list.size()) + " entries, now one per direction");
  bool same = list.size() == fixed.size();
  for (size_t i = 0; same && i < fixed.size(); ++i)
    same = list[i].SocketDirection == fixed[i].SocketDirection && list[i].Value == fixed[i].Value;
  if (same) return;
  if (what.empty()) note("entries out of direction order, now in order");
  Report(data, "playerSocketButtonBulletValueData", what);
  list = std::move(fixed);
  data.Save();
}

}  // namespace Project::Zarnick::SaveRepair
