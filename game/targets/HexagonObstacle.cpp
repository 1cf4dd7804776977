/*
 * Handles two ways a button acts on the drum. Damage lowers Health and bursts the drum once, while
 * TriggerWithBullet passes a flying button to the face and socket under the merge cursor,
 * BlockIndex and SocketIndex. That cursor is separate from index, which FaceIsFullControl sets to
 * the first face with room. That method and a finished merge face both turn the drum through
 * TurnTo.
 */
#include "targets/HexagonObstacle.h"

#include <glm/vec3.hpp>

#include "ManagerPool.h"
#include "engine/Random.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "player/Socket.h"
#include "targets/ButtonBullet.h"
#include "targets/ExtensionMethods.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(HexagonObstacle)

using engine::Ease;
using engine::Tweens;

namespace {

void TurnTo(engine::Transform* t, float yaw) {
  Tweens::DORotate(t, glm::vec3(0.0f, yaw, 0.0f), HexagonObstacle::kTurnTime).SetEase(Ease::Linear);
}

}  // namespace

void HexagonObstacle::Start() {
  explosion = false;
  SetHealthText(true);
}

Socket* HexagonObstacle::GetEmptySocket() const {
  for (const auto& face : HexFaceList)
    if (face)
      if (Socket* socket = face->GetEmptySocket()) return socket;
  return nullptr;
}

void HexagonObstacle::Damage(int value) {
  Health -= value;
  SetHealthText(true);
  // Presses already under way when it bursts must not burst it again.
  if (Health > 0 || explosion) return;
  explosion = true;
  SetHealthText(false);
  if (_collider) _collider->SetEnabled(false);
  Explosion();
}

void HexagonObstacle::SetHealthText(bool isActive) {
  for (const auto& face : HexFaceList) {
    if (!face) continue;
    if (isActive) face->SetHealtText(Health);
    else if (face->HealthText) face->HealthText->SetEnabled(false);
  }
}

void HexagonObstacle::TriggerWithBullet(ButtonBullet* buttonBullet) {
  if (!buttonBullet) return;
  if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
  Signals::HapticSignals::OnMediumHaptic().Raise();

  // A drum without faces, or a cursor face without sockets, has nothing to strengthen.
  const int faces = static_cast<int>(HexFaceList.size());
  // BlockIndex keeps growing and is wrapped on use: with six faces, 7 means face 1. The count is
  // tested first because a modulo by zero is undefined.
  HexObsFace* face = faces > 0 ? HexFaceList[static_cast<size_t>(BlockIndex % faces)].get() : nullptr;
  const int sockets = face ? static_cast<int>(face->Sockets.size()) : 0;
  if (sockets == 0) {
    buttonBullet->ToPool();
    return;
  }
  const int f = BlockIndex % faces;
  // The face raises SocketIndex through the pointer passed here, so the test below sees the value
  // after the merge: with three sockets, 2 becomes 3 and the face is done.
  face->IncreaseBulletValue(buttonBullet, SocketIndex % sockets, this);
  buttonBullet->ToPool();

  // For face 0 this is -4, and -4 * 60 + 120 = -120 is the same heading as 240, the yaw of face 1.
  RotIndex = f - 4;
  if (SocketIndex != sockets) return;
  BlockIndex += 1;
  SocketIndex = 0;
  // (f - 4) * 60 + 120 is the yaw of face f + 1.
  TurnTo(transform(), static_cast<float>(RotIndex * 60 + 120));
}

void HexagonObstacle::FaceIsFullControl() {
  // The first face with room wins; with none, index keeps its value and the drum turns to that
  // face.
  for (size_t i = 0; i < HexFaceList.size(); ++i) {
    if (HexFaceList[i] && HexFaceList[i]->GetEmptySocket()) {
      index = static_cast<int>(i);
      break;
    }
  }
  TurnTo(transform(), static_cast<float>(index * 60 + 180));
}

void HexagonObstacle::SpawnMoney() {
  Money* money = Stellkit::ManagerPool::Spawn(MoneyObj.get());
  if (!money) return;
  money->SetUp(transform(), MoneyValue);
  money->gameObject()->SetActive(true);
  const glm::vec3 p = transform()->position();
  const float r1 = engine::Random::Range(-0.1f, 0.1f);
  const float r2 = engine::Random::Range(-0.1f, 0.1f);
  money->JumpToTargetPoint(glm::vec3(p.x + r1, 0.0f, p.z + r2));
}

void HexagonObstacle::Explosion() {
  ExtensionMethods::SpawnWaveParticle(ExplosionParticle, transform()->position());
  SpawnMoney();
  gameObject()->SetActive(false);  // its sockets and seated buttons go with it
}

}  // namespace Project::Zarnick
