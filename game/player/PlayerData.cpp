#include "player/PlayerData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerData)

int PlayerData::GetUpgradeLevel(UpgradeType type) const {
  for (const auto& e : upgradeData)
    if (e.type == type) return e.level;
  return 0;
}

void PlayerData::Upgrade(UpgradeType type) {
  for (auto& e : upgradeData)
    if (e.type == type) {
      e.level += 1;
      break;
    }
  Save();
}

}  // namespace Project::Zarnick
