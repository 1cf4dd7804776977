#include "targets/ButtonBulletOnGateSocket.h"

#include <string>

#include "ManagerPool.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "jackpot/JackpotCube.h"
#include "player/Socket.h"
#include "targets/Gate.h"
#include "targets/GateSlider.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ButtonBulletOnGateSocket)

using engine::Ease;
using engine::Tweens;
using Signals::InputSignals;

void ButtonBulletOnGateSocket::Start() { ButtonCustomize = GetComponent<Project::Zarnick::ButtonCustomize>(); }

void ButtonBulletOnGateSocket::OnEnable() { InputSignals::OnUpdate().AddListener(this, &ButtonBulletOnGateSocket::OnUpdate); }

void ButtonBulletOnGateSocket::OnDisable() { InputSignals::OnUpdate().RemoveListener(this, &ButtonBulletOnGateSocket::OnUpdate); }

void ButtonBulletOnGateSocket::SetParentGate(Gate* gate, Socket* socket) {
  _parentGate = gate;
  _parentSocket = socket;
}

void ButtonBulletOnGateSocket::SetParentJackpotCube(JackpotCube* jackpotCube, Socket* socket) {
  _parentJackpotCube = jackpotCube;
  _parentSocket = socket;
}

void ButtonBulletOnGateSocket::SetHexagonObstacle(HexagonObstacle* hexagonObstacle, Socket* socket) {
  _parentHexagonObstacle = hexagonObstacle;
  _parentSocket = socket;
}

void ButtonBulletOnGateSocket::SetMiddleAreaGate(MiddleAreaGate* middleAreaGate, Socket* socket) {
  _parentMiddleAreaGate = middleAreaGate;
  _parentSocket = socket;
}

void ButtonBulletOnGateSocket::SocketHandActive() {
  const bool onTarget = _parentGate || _parentJackpotCube || _parentHexagonObstacle || _parentMiddleAreaGate;
  // A button that claimed a cube's socket before the runner stopped there arrives to a run
  // that is over: it stays seated, unpressed.
  if (_parentJackpotCube && _parentJackpotCube->IsStopped()) return;
  if (onTarget && _parentSocket) _parentSocket->SocketClickStart();
}

void ButtonBulletOnGateSocket::HexagonRotateControl() {
  if (_parentHexagonObstacle) _parentHexagonObstacle->FaceIsFullControl();
}

void ButtonBulletOnGateSocket::OnUpdate() {
  if (!ClickButtonAnimIsActive) return;
  currentTimer += engine::Time::deltaTime;
  if (currentTimer < timer) return;
  currentTimer = 0.0f;  // the excess is dropped: never faster than one press per period
  GateSocket_BulletButtonClick();
}

void ButtonBulletOnGateSocket::GateSocket_BulletButtonClick() {
  if (Hand* hand = ActiveHand()) hand->SocketHandClick();
  Tweens::DelayedCall(HandClick_ButtonDownMoveTimer, [this] {
    Tweens::DOLocalMoveZ(transform(), EndPos, 0.1f).SetEase(Ease::Linear).OnComplete([this] {
      // The value is read now, so a merge during the down move counts for this press; a
      // press already under way completes even when the cadence has been stopped.
      const int value = Value();
      // The press that breaks a jackpot cube or a drum gives this button back to the pool
      // (value 0, new parent) before its text shows: the text shows what was pressed, where.
      const glm::vec3 pressedAt = transform()->position();
      if (_parentGate) _parentGate->AddAmount(value);
      if (_parentJackpotCube) _parentJackpotCube->Damage(value);
      if (_parentHexagonObstacle) _parentHexagonObstacle->Damage(value);
      if (_parentMiddleAreaGate && _parentMiddleAreaGate->GateSlider) _parentMiddleAreaGate->GateSlider->SliderIncrease(value);
      SpawnMoveUpText(pressedAt, value, 0.2f, 1.0f);
      if (!gameObject()->activeSelf()) return;  // pooled by the press: its next life starts at rest
      if (Hand* hand = ActiveHand()) hand->SocketHandReturnFirstPos();
      Tweens::DOLocalMoveZ(transform(), StartPos, 0.15f).SetEase(Ease::Linear);
    });
  }).SetTarget(this);
}

void ButtonBulletOnGateSocket::CollectableSocket_BulletButtonClick(Hand* hand, float _startPos, float _endPos) {
  if (hand) hand->SocketHandClick();
  engine::Ref<Hand> presser = hand;
  Tweens::DelayedCall(HandClick_ButtonDownMoveTimer, [this, presser, _startPos, _endPos] {
    Tweens::DOLocalMoveY(transform(), _endPos, 0.1f).SetEase(Ease::Linear).OnComplete([this, presser, _startPos] {
      Signals::GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().Raise(Value());
      SpawnMoveUpText(0.5f, 1.0f);
      if (presser) presser->SocketHandReturnFirstPos();
      Tweens::DOLocalMoveY(transform(), _startPos, 0.15f).SetEase(Ease::Linear);
    });
  }).SetTarget(this);
}

void ButtonBulletOnGateSocket::SpawnMoveUpText(float upValue, float scaleMultiplay) {
  SpawnMoveUpText(transform()->position(), Value(), upValue, scaleMultiplay);
}

void ButtonBulletOnGateSocket::SpawnMoveUpText(glm::vec3 pos, int value, float upValue, float scaleMultiplay) {
  MoveUpText* text = Stellkit::ManagerPool::Spawn(_moveUpText.get());
  if (!text) return;
  text->transform()->SetPosition(pos + glm::vec3(0.0f, 1.0f, 0.0f) * upValue - glm::vec3(0.0f, 0.0f, 1.0f) * 0.5f);
  text->gameObject()->SetActive(true);
  text->SetTargetText("+" + std::to_string(value), scaleMultiplay);
}

void ButtonBulletOnGateSocket::ParameterReset() {
  // Every link goes: a button back from the pool must not press (or damage) the cube,
  // drum or middle gate of its previous life when it is seated somewhere else.
  _parentGate = nullptr;
  _parentSocket = nullptr;
  _parentJackpotCube = nullptr;
  _parentHexagonObstacle = nullptr;
  _parentMiddleAreaGate = nullptr;
  currentTimer = 0.0f;
  ClickButtonAnimIsActive = false;
}

Hand* ButtonBulletOnGateSocket::ActiveHand() const { return _parentSocket ? _parentSocket->ActiveSocketHand.get() : nullptr; }

int ButtonBulletOnGateSocket::Value() const {
  const auto* customize = ButtonCustomize ? ButtonCustomize.get() : GetComponent<Project::Zarnick::ButtonCustomize>();
  return customize ? customize->ButtonValue : 0;
}

}  // namespace Project::Zarnick
