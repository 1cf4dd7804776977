/*
 * Links a socket to its current button through buttonBullet. That link is set when a button is
 * spawned here, or by a flying button that claims the socket before it arrives. Once seated, the
 * button has SocketClickStart begin the presses, and the level-done signal stops them. Breaking
 * away or pooling the socket gives the button back and clears the link.
 */
#include "player/Socket.h"

#include "ManagerPool.h"
#include "engine/Container.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "player/PlayerSpawner.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/ButtonCustomize.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Socket)

using engine::Tweens;
using Signals::GameSignal;
using Stellkit::ManagerPool;

void Socket::InjectFields(engine::Container& c) { engine::InjectInto(c, _playerSpawner); }

void Socket::OnEnable() {
  // A socket that broke away before comes out of the pool fixed in place again.
  if (_collider) _collider->SetEnabled(false);
  // On a hexagon obstacle the body keeps whatever kinematic state it has.
  if (_rb && !OnHexagonObstacle) _rb->isKinematic = true;
  if (!SocketHandList.empty()) SelectedRandomSocketHand();
  GameSignal::OnLevelDone_AllClickAnimStop().AddListener(this, &Socket::OnLevelDone_AllClickAnimStop);
}

void Socket::OnDisable() {
  GameSignal::OnLevelDone_AllClickAnimStop().RemoveListener(this, &Socket::OnLevelDone_AllClickAnimStop);
}

void Socket::SpawnButtonBulletWithButtonBulletValue(PlayerSpawner* playerSpawner, int value) {
  _playerSpawner = playerSpawner;
  ButtonBullet* bullet = ManagerPool::Spawn(spawnButtonBullet.get(), glm::vec3(0.0f),
                                            engine::QuatFromEuler(glm::vec3(90.0f, 0.0f, 0.0f)), transform());
  if (!bullet) return;
  buttonBullet = bullet;
  // Range and speed are taken now: a later change reaches only buttons spawned after it.
  if (playerSpawner) bullet->SetTargetDistanceAndSpeed(playerSpawner->bulletTargetDistance, playerSpawner->bulletSpeed);
  bullet->GoToPlayerSocket(this);
  if (ButtonCustomize* customize = bullet->ButtonBulletCustomize) {
    // A pooled button comes back with 0 from ToPool, or with its old value if its flight simply
    // ran out.
    customize->ButtonValue = value;
    customize->SetButtonValueOnText();
  }
  bullet->gameObject()->SetActive(true);
}

// Unparents the button without pooling it; at the root its flight can move by the pose record
// alone.
void Socket::RemoveBulletOnTheSocket() {
  if (buttonBullet) buttonBullet->transform()->SetParent(nullptr, true);
  buttonBullet = nullptr;
}

// Expects buttonBullet to be claimed already; speed is in units per second.
void Socket::BulletOnTheGateSocket(float speed) {
  if (buttonBullet) buttonBullet->GoToGateSocket(this, speed);
}

void Socket::SocketClickStart() {
  if (ActiveSocketHand) ActiveSocketHand->gameObject()->SetActive(true);
  if (!buttonBullet) return;
  if (ButtonBulletOnGateSocket* seat = buttonBullet->ButtonBulletOnGateSocket) {
    seat->GateSocket_BulletButtonClick();
    // The call above makes the first press at once; this flag lets the seat's OnUpdate repeat it
    // every period.
    seat->ClickButtonAnimIsActive = true;
  }
}

// Stops only the repeats: a press already under way still completes.
void Socket::OnLevelDone_AllClickAnimStop() {
  if (!buttonBullet) return;
  if (ButtonBulletOnGateSocket* seat = buttonBullet->ButtonBulletOnGateSocket) seat->ClickButtonAnimIsActive = false;
}

// Leaves every hand hidden, the chosen one too, until SocketClickStart shows it.
void Socket::SelectedRandomSocketHand() {
  for (const auto& hand : SocketHandList)
    if (hand) hand->gameObject()->SetActive(false);
  if (SocketHandList.empty()) return;
  ActiveSocketHand = SocketHandList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(SocketHandList.size())))];
}

void Socket::ExplosionSocket(float force, float torqueForce) {
  // ToPool also kills the button's moves and clears its seat's link to this socket.
  if (buttonBullet) buttonBullet->ToPool();
  buttonBullet = nullptr;
  if (ActiveSocketHand) ActiveSocketHand->gameObject()->SetActive(false);
  if (_collider) _collider->SetEnabled(true);
  if (!_rb) return;
  // Released before the push, since a kinematic body does not respond to forces.
  _rb->isKinematic = false;
  engine::Transform* t = transform();
  const glm::vec3 centre = t->position() + glm::vec3(1.0f, 0.0f, 0.0f) * engine::Random::Range(-0.5f, 0.5f);
  // A force of 300 gives a push between 250 and 350.
  _rb->AddExplosionForce(engine::Random::Range(force - 50.0f, force + 50.0f), centre, 5.0f, 3.0f);
  const float r1 = engine::Random::Range(-0.1f, 0.1f);
  const float r2 = engine::Random::Range(torqueForce - 5.0f, torqueForce + 5.0f);
  // With torqueForce 20 the factor stays within 2.5 either way, so the spin direction varies.
  _rb->AddTorque(t->right() * r1 * r2);
}

void Socket::SocketDestroy() {
  // The socket is pooled only after the one-second shrink ends.
  Tweens::DOScale(transform(), 0.0f, 1.0f).SetEase(engine::Ease::Linear).OnComplete([this] { ManagerPool::Pool(gameObject()); });
}

void Socket::SocketResetAndToPool() {
  if (buttonBullet) buttonBullet->ToPool();
  buttonBullet = nullptr;
  ManagerPool::Pool(gameObject());
}

}  // namespace Project::Zarnick
