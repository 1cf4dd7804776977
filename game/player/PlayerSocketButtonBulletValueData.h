#pragma once
// The value of the button each socket of the runner gets at the start of a level, per socket
// direction. One entry per direction; the power upgrade replaces the values.
#include <vector>

#include "AutoSaveS.h"
#include "player/SocketDirection.h"

namespace Project::Zarnick {

struct SocketButtonValueData {
  ENGINE_RECORD(SocketButtonValueData, SocketDirection, Value)
  Project::Zarnick::SocketDirection SocketDirection = Project::Zarnick::SocketDirection::Up;
  int Value = 0;
};

class PlayerSocketButtonBulletValueData : public Stellkit::AutoSaveS {
  ENGINE_DATA_ASSET(PlayerSocketButtonBulletValueData, Stellkit::AutoSaveS, playerSocketButtonBulletValueData)
  STELLKIT_RUNTIME_DATA(playerSocketButtonBulletValueData)

  std::vector<SocketButtonValueData> playerSocketButtonBulletValueData;

  void GameStartLoad() { Load(); }
  // 0 for a direction without an entry.
  int GetUpgradeLevel(SocketDirection type) const;
  // Replaces the value (it may go down as well as up).
  void Upgrade(SocketDirection type, int targetValue);
};

}  // namespace Project::Zarnick
