#pragma once
// One face of a hexagon drum: its sockets, in order, and the drum's health label.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Graphic.h"
#include "player/Socket.h"

namespace Project::Zarnick {

class ButtonBullet;
class HexagonObstacle;

class HexObsFace : public engine::MonoBehaviour {
  ENGINE_COMPONENT(HexObsFace, engine::MonoBehaviour, Sockets, HealthText)

  std::vector<engine::Ref<Socket>> Sockets;
  engine::Ref<engine::Text> HealthText;  // world-space label

  Socket* GetEmptySocket() const;
  void SetHealtText(int value);
  // Strengthens the button seated at `socketIndex` by the flying button's value and moves the
  // drum's socket cursor on; an empty socket there takes nothing and the cursor stays.
  void IncreaseBulletValue(ButtonBullet* buttonBullet, int socketIndex, HexagonObstacle* _hexagonObstacle);
};

}  // namespace Project::Zarnick
