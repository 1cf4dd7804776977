/*
 * Sorts a flying button's trigger contacts and hands the button on. Gates, hexagon obstacles and
 * jackpot cubes share one order: find the component, switch the button's collider off, stop its
 * forward motion, pass it over. A contact with none of the handled tags changes nothing.
 */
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
  // Taken before the handover, while the button is still where it touched.
  const glm::vec3 contact = other.ClosestPoint(transform()->position());
  // A tagged object without the component its tag promises cannot take the button: it goes
  // back to its pool instead of hanging in the air with its collider off.
  if (hit->CompareTag("Gate")) {
    auto* row = hit->GetComponent<GateSockets>();
    if (!row) return bullet->ToPool();
    // Collider and forward motion go off before the row takes the button, so it can neither touch
    // a second target nor keep flying.
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    row->TriggerBullet(bullet);
    ExtensionMethods::SpawnWaveParticle(triggeParticle, contact);
  } else if (hit->CompareTag("Collectable")) {
    // Lost: its value goes nowhere.
    ExtensionMethods::SpawnWaveParticle(triggeParticle, contact);
    if (AudioManager::Instance) AudioManager::Instance->OnPlayAudioClip(SoundType::ButtonBulletToPool);
    bullet->ToPool();
  } else if (hit->CompareTag("MiddleAreaGate")) {
    auto* gate = hit->GetComponent<MiddleAreaGate>();
    // A middle gate without its GateSockets counts as unusable too, and this is settled before the
    // flight is stopped.
    if (!gate || !gate->GateSockets) return bullet->ToPool();
    bullet->moveForwardActive = false;
    bullet->JumpToMiddleGate(gate, bullet->GoToMiddleGateSpeed, false);
  } else if (hit->CompareTag("HexagonObstacle")) {
    // The search goes up the parents, so the tagged collider may sit on a child of the obstacle.
    auto* drum = hit->GetComponentInParent<HexagonObstacle>();
    if (!drum) return bullet->ToPool();
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    drum->TriggerWithBullet(bullet);
  } else if (hit->CompareTag("JackpotCube")) {
    auto* cube = hit->GetComponent<JackpotCube>();
    if (!cube) return bullet->ToPool();
    if (bullet->_collider) bullet->_collider->SetEnabled(false);
    bullet->moveForwardActive = false;
    cube->TriggerWithBullet(bullet);
  }
}

}  // namespace Project::Zarnick
