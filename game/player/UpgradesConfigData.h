#pragma once
// One upgrade's price table: a row per purchase, in purchase order. Not saved; the purchase
// count lives in PlayerData.
#include <vector>

#include "engine/DataAsset.h"
#include "player/UpgradeType.h"

namespace Project::Zarnick {

class PlayerData;

// One purchase: the level shown on the shop button, its price, and the value it sets.
struct Data {
  ENGINE_RECORD(Data, level, money, amount)
  int level = 0;
  int money = 0;
  float amount = 0.0f;
};

class UpgradesConfigData : public engine::DataAsset {
  ENGINE_DATA_ASSET(UpgradesConfigData, engine::DataAsset, UpgradeDataList)
  std::vector<Data> UpgradeDataList;

  // Row `level`; past the end of the table the last row applies again.
  Data GetUpgradeValue(int level) const;
  // The row of the purchase made last (only meaningful once at least one was made).
  Data GetLastUpgradeLevel(UpgradeType upgradeType, const PlayerData& playerData) const;
};

}  // namespace Project::Zarnick
