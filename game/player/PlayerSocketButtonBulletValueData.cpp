#include "player/PlayerSocketButtonBulletValueData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerSocketButtonBulletValueData)

int PlayerSocketButtonBulletValueData::GetUpgradeLevel(SocketDirection type) const {
  for (const auto& e : playerSocketButtonBulletValueData)
    if (e.SocketDirection == type) return e.Value;
  return 0;
}

void PlayerSocketButtonBulletValueData::Upgrade(SocketDirection type, int targetValue) {
  bool found = false;
  for (auto& e : playerSocketButtonBulletValueData)
    if (e.SocketDirection == type) {
      e.Value = targetValue;
      found = true;
      break;
    }
  // A direction missing from the list gets its entry: the value was paid for.
  if (!found) playerSocketButtonBulletValueData.push_back({type, targetValue});
  Save();
}

}  // namespace Project::Zarnick
