#pragma once
// The one component the engine calls every frame on the game's behalf: the frame tick first,
// then at most one primary-pointer channel. Holding the secondary button runs the game at
// double speed (a development shortcut).
#include "engine/Component.h"

namespace Project::Zarnick {

class InputManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(InputManager, engine::MonoBehaviour)

  void Start() override;
  void Update() override;
};

}  // namespace Project::Zarnick
