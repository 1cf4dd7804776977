#pragma once
// Bobs its object 0.2 units up and down, without end.
#include "engine/Component.h"

namespace Project::Zarnick {

class SocketMoveUpDownAnim : public engine::MonoBehaviour {
  ENGINE_COMPONENT(SocketMoveUpDownAnim, engine::MonoBehaviour)

  void Start() override;
};

}  // namespace Project::Zarnick
