#include "targets/ButtonBullet.h"

#include <glm/geometric.hpp>
#include <memory>

#include "ManagerPool.h"
#include "engine/Time.h"
#include "engine/physics/Physics.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "jackpot/JackpotCube.h"
#include "player/Socket.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonCustomize.h"
#include "targets/Collectable.h"
#include "targets/Gate.h"
#include "targets/GateSockets.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ButtonBullet)

using engine::Ease;
using engine::Tweens;
using Signals::InputSignals;

namespace {

void Play(SoundType sound) {
  if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(sound);
}

void ShowTrail(engine::GameObject* trail, bool show) {
  if (trail) trail->SetActive(show);
}

}  // namespace

void ButtonBullet::OnEnable() {
  poseSlot_ = transform()->poseSlot();
  InputSignals::OnUpdate().AddListener(this, &ButtonBullet::OnUpdate);
}

void ButtonBullet::OnDisable() { InputSignals::OnUpdate().RemoveListener(this, &ButtonBullet::OnUpdate); }

void ButtonBullet::MoveForwardActive(bool isActive) {
  if (!isActive) {
    moveForwardActive = false;
    return;
  }
  ShowTrail(TrailObj, true);
  startZPoint = transform()->position().z;
  OnPlayerSocket = false;
  ButtonPress = false;
  moveForwardActive = true;
}

void ButtonBullet::FrontOfEmptySocketControl() {
  OnPlayerSocket = false;
  const auto [socket, collectableSocket] = SendRaycast();
  if (!socket && !collectableSocket) {
    MoveForwardActive(true);
    return;
  }
  HandleSocket(socket, collectableSocket);
}

SocketFind ButtonBullet::SendRaycast() {
  engine::Transform* t = transform();
  engine::RaycastHit hit;
  // Straight down the road, whichever way the button faces.
  if (!engine::Physics::BoxCast(t->position(), t->lossyScale() * 0.25f, glm::vec3(0.0f, 0.0f, 1.0f), hit, t->rotation(),
                                targetDistance, RaycastLayerMask))
    return {nullptr, nullptr};
  return hit.collider ? HitObjGetEmptySocket(hit.collider->gameObject()) : SocketFind{nullptr, nullptr};
}

SocketFind ButtonBullet::HitObjGetEmptySocket(engine::GameObject* hitObject) {
  if (!hitObject) return {nullptr, nullptr};
  if (hitObject->CompareTag("Gate")) {
    auto* row = hitObject->GetComponent<GateSockets>();
    return {row ? row->GetEmptySocket() : nullptr, nullptr};
  }
  if (hitObject->CompareTag("Collectable")) {
    auto* collectable = hitObject->GetComponent<Collectable>();
    return {nullptr, collectable ? collectable->GetEmptyCollectableSocket() : nullptr};
  }
  if (hitObject->CompareTag("JackpotCube")) {
    auto* cube = hitObject->GetComponent<JackpotCube>();
    return {cube ? cube->GetEmptySocket() : nullptr, nullptr};
  }
  if (hitObject->CompareTag("HexagonObstacle")) {
    // The drum's faces carry the tag too; the drum itself sits above them.
    auto* drum = hitObject->GetComponentInParent<HexagonObstacle>();
    return {drum ? drum->GetEmptySocket() : nullptr, nullptr};
  }
  return {nullptr, nullptr};
}

void ButtonBullet::HandleSocket(Socket* socket, CollectableSocket* collectableSocket) {
  if (_collider) _collider->SetEnabled(false);
  ShowTrail(TrailObj, true);
  if (socket) HandleSocketCase(socket);
  else if (collectableSocket) HandleCollectableSocketCase(collectableSocket);
}

void ButtonBullet::HandleSocketCase(Socket* socket) {
  socket->buttonBullet = this;  // claimed: every later search sees it taken
  if (ButtonBulletOnGateSocket) {
    if (socket->OnGate) ButtonBulletOnGateSocket->SetParentGate(socket->GetComponentInParent<Gate>(true), socket);
    else if (socket->OnHexagonObstacle)
      ButtonBulletOnGateSocket->SetHexagonObstacle(socket->GetComponentInParent<HexagonObstacle>(true), socket);
    else if (socket->OnJackpot)
      ButtonBulletOnGateSocket->SetParentJackpotCube(socket->GetComponentInParent<JackpotCube>(true), socket);
  }
  socket->BulletOnTheGateSocket(kSocketMoveSpeed);
}

void ButtonBullet::HandleCollectableSocketCase(CollectableSocket* collectableSocket) {
  collectableSocket->ButtonBullet = this;  // claimed: every later search sees it taken
  collectableSocket->ButtonBulletOnGateSocket = ButtonBulletOnGateSocket;
  GoToCollectableSocket(collectableSocket, kSocketMoveSpeed);
}

void ButtonBullet::SetTargetDistanceAndSpeed(float _targetDistance, float targetSpeed) {
  targetDistance = _targetDistance;
  speed = targetSpeed;
}

void ButtonBullet::GoToGateSocket(Socket* socket, float _speed) {
  if (!socket || _speed <= 0.0f) return;
  engine::Transform* t = transform();
  t->SetParent(socket->transform(), true);
  const float time = glm::length(t->localPosition()) / _speed;
  Tweens::DOLocalMove(t, glm::vec3(0.0f), _speed).SetSpeedBased().SetEase(Ease::Linear).OnComplete([this] {
    if (!ButtonBulletOnGateSocket) return;
    ButtonBulletOnGateSocket->SocketHandActive();
    ButtonBulletOnGateSocket->HexagonRotateControl();
  });
  Tweens::DelayedCall(time * 0.9f, [] {
    Play(SoundType::ButtonJumpCollectableSocket);
    Signals::HapticSignals::OnMediumHaptic().Raise();
  }).SetTarget(this);
  Tweens::DelayedCall(time * 0.5f, [this, time] {
    ShowTrail(TrailObj, false);
    Tweens::DOLocalRotate(transform(), glm::vec3(90.0f, 90.0f, 270.0f), time * 0.5f).SetEase(Ease::Linear);
    Tweens::DOScale(transform(), glm::vec3(0.7f), time * 0.5f).SetEase(Ease::Linear);
  }).SetTarget(this);
}

void ButtonBullet::GoToCollectableSocket(CollectableSocket* collectableSocket, float _speed) {
  if (!collectableSocket || _speed <= 0.0f) return;
  engine::Transform* t = transform();
  t->SetParent(collectableSocket->transform(), true);
  // Measured to the socket's origin, not to the seat above it.
  const float time = glm::length(t->localPosition()) / _speed;
  Tweens::DOLocalMove(t, glm::vec3(0.0f, 0.25f, 0.0f), _speed).SetSpeedBased().SetEase(Ease::Linear);
  Tweens::DelayedCall(time * 0.9f, [] { Play(SoundType::ButtonJumpCollectableSocket); }).SetTarget(this);
  Tweens::DelayedCall(time * 0.5f, [this, time] {
    ShowTrail(TrailObj, false);
    Tweens::DOLocalRotate(transform(), glm::vec3(0.0f, 180.0f, 0.0f), time * 0.5f).SetEase(Ease::Linear);
    Tweens::DOScale(transform(), glm::vec3(1.0f), time * 0.5f).SetEase(Ease::Linear);
  }).SetTarget(this);
  engine::Ref<Collectable> collectable = collectableSocket->_collectable;
  Tweens::DelayedCall(time + 0.01f, [collectable] {
    if (collectable) collectable->CollectableIsFull();
  }).SetTarget(this);
}

void ButtonBullet::JumpToMiddleGate(MiddleAreaGate* middleAreaGate, float _speed, bool jumpActive) {
  if (_collider) _collider->SetEnabled(false);
  GateSockets* row = middleAreaGate ? middleAreaGate->GateSockets.get() : nullptr;
  if (!row) return;
  engine::Transform* t = transform();
  // The arrival's sound and pulse: due at 90% of the move on real time, or at the end of the
  // move if that comes first (the time scale speeds the move up, and a merge ends the
  // button's life there, taking its delayed calls with it).
  auto arrived = std::make_shared<bool>(false);
  auto arrivalEffects = [arrived] {
    if (*arrived) return;
    *arrived = true;
    Play(SoundType::ButtonJumpCollectableSocket);
    Signals::HapticSignals::OnMediumHaptic().Raise();
  };
  auto goTo = [this, t, _speed, jumpActive](Socket* socket) -> engine::Tween& {
    t->SetParent(socket->transform(), true);
    if (jumpActive) return Tweens::DOLocalJump(t, glm::vec3(0.0f), 1.0f, 1, _speed).SetEase(Ease::Linear);
    return Tweens::DOLocalMove(t, glm::vec3(0.0f), _speed).SetEase(Ease::Linear);
  };
  if (Socket* empty = row->GetMiddleGateEmptySocket()) {
    empty->buttonBullet = this;  // claimed: every later search sees it taken
    if (ButtonBulletOnGateSocket) ButtonBulletOnGateSocket->SetMiddleAreaGate(middleAreaGate, empty);
    goTo(empty).OnComplete([this] {
      if (ButtonBulletOnGateSocket) ButtonBulletOnGateSocket->SocketHandActive();
    });
  } else if (Socket* order = row->GetMiddleGateOrderSocket()) {
    // The button under the cursor keeps its socket and grows by this one's value.
    engine::Ref<Socket> target = order;
    goTo(order).OnComplete([this, target, arrivalEffects] {
      arrivalEffects();
      ButtonBullet* seated = target ? target->buttonBullet.get() : nullptr;
      if (seated && seated != this && seated->ButtonBulletCustomize && ButtonBulletCustomize) {
        seated->ButtonBulletCustomize->ButtonValue += ButtonBulletCustomize->ButtonValue;
        seated->ButtonBulletCustomize->SetButtonValueOnText();
      }
      ToPool();
    });
  } else {
    // No free socket and nothing under the cursor to strengthen.
    ToPool();
    return;
  }
  Tweens::DelayedCall(_speed * 0.9f, arrivalEffects).SetTarget(this);
  Tweens::DelayedCall(_speed * 0.5f, [this, _speed] {
    ShowTrail(TrailObj, false);
    Tweens::DOLocalRotate(transform(), glm::vec3(90.0f, 90.0f, 270.0f), _speed * 0.5f).SetEase(Ease::Linear);
    Tweens::DOScale(transform(), glm::vec3(0.7f), _speed * 0.5f).SetEase(Ease::Linear);
  }).SetTarget(this);
}

void ButtonBullet::GoToPlayerSocket(Socket* socket) {
  OnPlayerSocket = true;
  ShowTrail(TrailObj, false);
  // A button in the runner's row is not flying, and it carries its contact collider into its
  // next flight: a button back from the pool may have been given back mid-flight or with the
  // collider switched off by a claim or a contact.
  moveForwardActive = false;
  if (_collider) _collider->SetEnabled(true);
  if (!socket) return;
  engine::Transform* t = transform();
  t->SetParent(socket->transform(), true);
  Tweens::DOLocalMove(t, glm::vec3(0.0f, 0.3f, 0.0f), 0.1f).SetEase(Ease::Linear);
  t->SetLocalEulerAngles(glm::vec3(0.0f, 180.0f, 0.0f));
  Tweens::DOScale(t, glm::vec3(1.0f), 0.1f).SetEase(Ease::Linear);
}

void ButtonBullet::ToPool() {
  // Moves and presses still under way belong to this life of the button, not the next one.
  Tweens::Kill(gameObject());
  if (ButtonBulletCustomize) ButtonBulletCustomize->ButtonValue = 0;
  ButtonPress = false;
  if (ButtonBulletOnGateSocket) ButtonBulletOnGateSocket->ParameterReset();
  Stellkit::ManagerPool::Pool(gameObject(), true);
}

void ButtonBullet::FallDown() { Stellkit::ManagerPool::Pool(gameObject(), true); }

void ButtonBullet::OnUpdate() {
  if (!moveForwardActive) return;
  // A flying button stands at the root, where the world position is the local one: it moves
  // by its pose record alone, with no matrix.
  if (!engine::Transform::PoseAt(poseSlot_).parent) {
    const glm::vec3 p =
        engine::Transform::PoseAt(poseSlot_).position + glm::vec3(0.0f, 0.0f, 1.0f) * (speed * engine::Time::deltaTime);
    engine::Transform::WriteLocalPosition(poseSlot_, p);
    if (p.z >= startZPoint + targetDistance) Stellkit::ManagerPool::Pool(gameObject(), true);
    return;
  }
  engine::Transform* t = transform();
  t->SetPosition(t->position() + glm::vec3(0.0f, 0.0f, 1.0f) * (speed * engine::Time::deltaTime));
  if (t->position().z >= startZPoint + targetDistance) Stellkit::ManagerPool::Pool(gameObject(), true);
}

}  // namespace Project::Zarnick
