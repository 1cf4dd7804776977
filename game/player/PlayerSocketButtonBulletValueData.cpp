#include "player/PlayerSocketButtonBulletValueData.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerSocketButtonBulletValueData)

int PlayerSocketButtonBulletValueData::GetUpgradeLevel(SocketDirection type) const {
  for (const auto& e : playerSocketButtonBulletValueData)
    if (e.SocketDirection == type) return e.Value;
  return 0;
}

void PlayerSocketButtonBulletValueData::Upgrade(SocketDirection type, int targetValue) {
  for (auto& e : playerSocketButtonBulletValueData)
    if (e.SocketDirection == type) {
      e.Value = targetValue;
      break;
    }
  Save();
}

}  // namespace Project::Zarnick
