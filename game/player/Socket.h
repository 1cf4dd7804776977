#pragma once
// One place that holds one button. The same class serves on the runner's rows and on the
// targets a flying button seats itself in (gates, jackpot cubes, hexagon obstacles). A socket
// spawns its own button through the pool, lets it be taken out or seated, picks one of its
// hands for presses, and on a jackpot cube breaks away or shrinks away.
#include <vector>

#include "engine/Component.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "player/Hand.h"
#include "player/SocketDirection.h"
#include "targets/ButtonBullet.h"

namespace Project::Zarnick {

class PlayerSpawner;

class Socket : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Socket, engine::MonoBehaviour, SocketDirection, spawnButtonBullet, SocketHandList, OnGate, OnJackpot,
                   OnHexagonObstacle, _collider, _rb)

  Project::Zarnick::SocketDirection SocketDirection = Project::Zarnick::SocketDirection::Up;
  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<ButtonBullet> spawnButtonBullet;  // template
  engine::Ref<ButtonBullet> buttonBullet;       // held now; claimed before the button arrives
  std::vector<engine::Ref<Hand>> SocketHandList;
  engine::Ref<Hand> ActiveSocketHand;
  bool OnGate = false;
  bool OnJackpot = false;
  bool OnHexagonObstacle = false;
  engine::Ref<engine::Collider> _collider;  // only for breaking away
  engine::Ref<engine::Rigidbody> _rb;

  void InjectFields(engine::Container& c) override;
  void OnEnable() override;
  void OnDisable() override;

  void SpawnButtonBulletWithButtonBulletValue(PlayerSpawner* playerSpawner, int value);
  void RemoveBulletOnTheSocket();
  void BulletOnTheGateSocket(float speed);
  void SocketClickStart();
  void OnLevelDone_AllClickAnimStop();
  void SelectedRandomSocketHand();
  void ExplosionSocket(float force, float torqueForce);
  void SocketDestroy();
  void SocketResetAndToPool();
};

}  // namespace Project::Zarnick
