#pragma once
// How many times each upgrade has been bought. One entry per upgrade type.
#include <vector>

#include "AutoSaveS.h"
#include "player/UpgradeType.h"

namespace Project::Zarnick {

struct UpgradeData {
  ENGINE_RECORD(UpgradeData, type, level)
  UpgradeType type = UpgradeType::Range;
  int level = 0;  // purchases so far
};

class PlayerData : public Stellkit::AutoSaveS {
  ENGINE_DATA_ASSET(PlayerData, Stellkit::AutoSaveS, upgradeData)
  STELLKIT_RUNTIME_DATA(upgradeData)

  std::vector<UpgradeData> upgradeData;

  void GameStartLoad() { Load(); }
  // 0 for a type without an entry.
  int GetUpgradeLevel(UpgradeType type) const;
  // Counts one purchase; a type missing from the list gets its entry, so a paid purchase is
  // never lost.
  void Upgrade(UpgradeType type);
  // Sets the count without saving (repairs and the purchase recovery save themselves).
  void SetUpgradeLevel(UpgradeType type, int level);
};

}  // namespace Project::Zarnick
