/*
 * Keeps the purchase counts in a short list searched by type, where reading and writing both use
 * the first match.
 */
#include "player/PlayerData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerData)

int PlayerData::GetUpgradeLevel(UpgradeType type) const {
  for (const auto& e : upgradeData)
    if (e.type == type) return e.level;
  return 0;
}

void PlayerData::Upgrade(UpgradeType type) {
  // A missing entry reads as 0, so its first purchase stores 1.
  SetUpgradeLevel(type, GetUpgradeLevel(type) + 1);
  Save();
}

void PlayerData::SetUpgradeLevel(UpgradeType type, int level) {
  for (auto& e : upgradeData)
    if (e.type == type) {
      e.level = level;
      return;
    }
  upgradeData.push_back({type, level});
}

}  // namespace Project::Zarnick
