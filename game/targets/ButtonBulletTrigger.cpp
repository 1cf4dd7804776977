#include "targets/ButtonBulletTrigger.h"

#include "jackpot/JackpotCube.h"
#include "targets/ExtensionMethods.h"
#include "targets/GateSockets.h"
#include "targets/HexagonObstacle.h"
#include "targets/MiddleAreaGate.h"
#include "ui/AudioManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ButtonBulletTrigger)

void ButtonBulletTrigger::Awake() { buttonBullet = GetComponent<ButtonBullet>(); }

void ButtonBulletTrigger::OnTriggerEnter(engine::Collider& other) {
  ButtonBullet* bullet = buttonBullet;
  if (!bullet || bullet->OnPlayerSocket) return;
  engine::GameObject* hit = other.gameObject();
  const glm::vec3 contact = other.ClosestPoint(transform()->position());
  if (hit->CompareTag("Gate")) {
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    if (auto* row = hit->GetComponent<GateSockets>()) row->TriggerBullet(bullet);
    ExtensionMethods::SpawnWaveParticle(triggeParticle, contact);
  } else if (hit->CompareTag("Collectable")) {
    // Lost: its value goes nowhere.
    ExtensionMethods::SpawnWaveParticle(triggeParticle, contact);
    if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
    bullet->ToPool();
  } else if (hit->CompareTag("MiddleAreaGate")) {
    bullet->moveForwardActive = false;
    bullet->JumpToMiddleGate(hit->GetComponent<MiddleAreaGate>(), bullet->GoToMiddleGateSpeed, false);
  } else if (hit->CompareTag("HexagonObstacle")) {
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    if (auto* drum = hit->GetComponentInParent<HexagonObstacle>()) drum->TriggerWithBullet(bullet);
  } else if (hit->CompareTag("JackpotCube")) {
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    if (auto* cube = hit->GetComponent<JackpotCube>()) cube->TriggerWithBullet(bullet);
  }
}

}  // namespace Project::Zarnick
