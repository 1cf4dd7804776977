#include "player/UpgradesConfigData.h"

#include <algorithm>

#include "player/PlayerData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(UpgradesConfigData)

Data UpgradesConfigData::GetUpgradeValue(int level) const {
  // An empty table is a configuration fault; a zero row keeps the shop from reading past it.
  if (UpgradeDataList.empty()) return Data{};
  const int last = static_cast<int>(UpgradeDataList.size()) - 1;
  return UpgradeDataList[static_cast<size_t>(std::clamp(level, 0, last))];
}

Data UpgradesConfigData::GetLastUpgradeLevel(UpgradeType upgradeType, const PlayerData& playerData) const {
  return GetUpgradeValue(playerData.GetUpgradeLevel(upgradeType) - 1);
}

}  // namespace Project::Zarnick
