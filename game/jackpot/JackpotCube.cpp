#include "jackpot/JackpotCube.h"

#include "ManagerPool.h"
#include "engine/Format.h"
#include "engine/Random.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonCustomize.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(JackpotCube)

using engine::Tweens;

void JackpotCube::Start() {
  _collider = GetComponent<engine::Collider>();
  SetHealtText();
  SetMat();
}

void JackpotCube::SetHealtText() {
  if (HealthText) HealthText->text = engine::FormatInt(Health);
}

void JackpotCube::SetMat() {
  if (OnePieceCube) OnePieceCube->SetMaterial(ColorMat);
  for (const auto& piece : JackpotCubeSmallPieces)
    if (piece && piece->_meshRenderer) piece->_meshRenderer->SetMaterial(ColorMat);
}

Socket* JackpotCube::GetEmptySocket() const {
  for (const auto& socket : Sockets)
    if (socket && !socket->buttonBullet) return socket;
  return nullptr;
}

void JackpotCube::TriggerWithBullet(ButtonBullet* buttonBullet) {
  if (!buttonBullet) return;
  const ButtonCustomize* bulletValue = buttonBullet->ButtonBulletCustomize;
  const int value = bulletValue ? bulletValue->ButtonValue : 0;
  // A cube left without sockets (its burst emptied the list) takes the hit itself.
  Socket* slot = Sockets.empty() ? nullptr : Sockets[static_cast<size_t>(socketIndex) % Sockets.size()].get();
  ButtonBullet* seated = slot ? slot->buttonBullet.get() : nullptr;
  if (!seated) {
    Damage(value);
  } else {
    if (ButtonCustomize* customize = seated->ButtonBulletCustomize) {
      customize->ButtonValue += value;
      customize->SetButtonValueOnText();
    }
    ++socketIndex;
  }
  if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
  Signals::HapticSignals::OnMediumHaptic().Raise();
  buttonBullet->ToPool();
}

void JackpotCube::Damage(int value) {
  // Presses already under way when the runner stopped here, and buttons that claimed a socket
  // before the stop and arrive after it, would otherwise burst a cube whose money nobody
  // collects any more.
  if (stopped) return;
  Health -= value;
  SetHealtText();  // below zero shows as it is
  if (Health > 0 || burst) return;
  // Two bullets may reach the cube in the same physics step; only the first breaks it, so
  // its money is paid once.
  burst = true;
  if (Canvas) Canvas->SetActive(false);
  if (_collider) _collider->SetEnabled(false);
  SpawnMoney();
  JackpotCubeExxplosion();
}

void JackpotCube::SpawnMoney() {
  MoneyValue = static_cast<float>(Index * 10 + 10);
  Money* money = Stellkit::ManagerPool::Spawn(MoneyObj.get());
  if (!money) return;
  money->SetUp(transform(), MoneyValue);
  money->gameObject()->SetActive(true);
  const glm::vec3 p = transform()->position();
  const float r1 = engine::Random::Range(-0.1f, 0.1f);
  const float r2 = engine::Random::Range(-0.1f, 0.1f);
  money->JumpToTargetPoint(glm::vec3(p.x + r1, 0.0f, p.z + r2));
}

void JackpotCube::JackpotCubeExxplosion() {
  StopAction();
  if (OnePieceCube) OnePieceCube->gameObject()->SetActive(false);
  for (const auto& socket : Sockets)
    if (socket) socket->ExplosionSocket(ExpForce, RotForce);
  for (const auto& piece : JackpotCubeSmallPieces) {
    if (!piece) continue;
    piece->gameObject()->SetActive(true);
    piece->ExplosionSmallPiece(ExpForce, RotForce);
  }
  Tweens::DelayedCall(1.0f, [this] { DestroyJackpotCube(); }).SetTarget(this);
  Tweens::DelayedCall(2.0f, [this] { gameObject()->SetActive(false); }).SetTarget(this);
}

void JackpotCube::DestroyJackpotCube() {
  for (const auto& socket : Sockets)
    if (socket) socket->SocketDestroy();
  for (const auto& piece : JackpotCubeSmallPieces)
    if (piece) piece->JackpotCubeDestroy();
  Sockets.clear();
}

void JackpotCube::StopAction() {
  if (!burst) stopped = true;
  if (_collider) _collider->SetEnabled(false);
  for (const auto& socket : Sockets) {
    if (!socket || !socket->buttonBullet) continue;
    if (ButtonBulletOnGateSocket* seat = socket->buttonBullet->ButtonBulletOnGateSocket) seat->ClickButtonAnimIsActive = false;
  }
}

}  // namespace Project::Zarnick
