#pragma once
// A spinning saw blade: turns about its own Z axis every tick while enabled.
#include "engine/Component.h"

namespace Project::Zarnick {

class ObstacleSaw : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ObstacleSaw, engine::MonoBehaviour, rotateSpeed, dir)

  float rotateSpeed = 180.0f;  // degrees per second
  int dir = 1;                 // 1 or -1

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate();
};

}  // namespace Project::Zarnick
