#pragma once
// An animated hand that presses buttons. A runner row's hand moves down and up along y; a
// target socket's hand along y, z or both, to the same two coordinates.
#include "engine/Component.h"
#include "engine/anim/Animator.h"

namespace Project::Zarnick {

class Hand : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Hand, engine::MonoBehaviour, YMove, ZMove, startYPos, endYPos)

  engine::Ref<engine::Animator> _animator;
  bool YMove = false;
  bool ZMove = false;
  float startYPos = 0.0f;  // at rest
  float endYPos = 0.0f;    // pressing

  void Awake() override;

  void PickAnimPlay();
  void PlayerHandClick();
  void PlayerHandReturnFirstPos();
  void SocketHandClick();
  void SocketHandReturnFirstPos();
};

}  // namespace Project::Zarnick
