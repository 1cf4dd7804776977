/*
 * Triggers the pick animation and slides the hand between its two local coordinates with short
 * linear tweens. Press and return are separate calls, and the caller times them, since nothing
 * here waits for a tween to end.
 */
#include "player/Hand.h"

#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Hand)

using engine::Ease;
using engine::Tweens;

void Hand::Awake() { _animator = GetComponent<engine::Animator>(); }

void Hand::PickAnimPlay() {
  if (_animator) _animator->SetTrigger("pick");
}

void Hand::PlayerHandClick() {
  PickAnimPlay();
  Tweens::DOLocalMoveY(transform(), endYPos, 0.1f).SetEase(Ease::Linear);
}

void Hand::PlayerHandReturnFirstPos() { Tweens::DOLocalMoveY(transform(), startYPos, 0.1f).SetEase(Ease::Linear); }

void Hand::SocketHandClick() {
  PickAnimPlay();
  if (YMove) Tweens::DOLocalMoveY(transform(), endYPos, 0.1f).SetEase(Ease::Linear);
  if (ZMove) Tweens::DOLocalMoveZ(transform(), endYPos, 0.1f).SetEase(Ease::Linear);
}

void Hand::SocketHandReturnFirstPos() {
  // The return tests the same flags as the press; otherwise an axis moved by the press would stay
  // there.
  if (YMove) Tweens::DOLocalMoveY(transform(), startYPos, 0.05f).SetEase(Ease::Linear);
  if (ZMove) Tweens::DOLocalMoveZ(transform(), startYPos, 0.05f).SetEase(Ease::Linear);
}

}  // namespace Project::Zarnick
