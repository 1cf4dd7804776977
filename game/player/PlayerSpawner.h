#pragma once
// The shooting cadence: every `shooterFreq` seconds each active row presses its front button.
// Holds the range and speed that sockets copy into each button they spawn, and grows the
// second row at the middle area gate.
#include "engine/Component.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/PlayerSocketParent.h"
#include "player/Socket.h"
#include "player/UpgradesConfigData.h"

namespace Project::Zarnick {

class PlayerSpawner : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerSpawner, engine::MonoBehaviour, PlayerSocketButtonBulletValueData, PowerConfigData, shooterFreq,
                   MainPlayerSocketParent, SecondPlayerSocketParent, SpawnableMiddleSocket_Up, SpawnableMiddleSocket_Middle,
                   SpawnableMiddleSocket_Down, bulletTargetDistance, bulletSpeed, PofParticle)
  ENGINE_INJECT(PlayerMovement)

  engine::Ref<Project::Zarnick::PlayerMovement> PlayerMovement;
  engine::Ref<Project::Zarnick::PlayerSocketButtonBulletValueData> PlayerSocketButtonBulletValueData;
  engine::Ref<UpgradesConfigData> PowerConfigData;
  bool NumberShootStart = false;
  float shooterFreq = 0.5f;  // seconds between presses; smaller fires faster
  float runtimeShooterTime = 0.0f;
  engine::Ref<PlayerSocketParent> MainPlayerSocketParent;
  engine::Ref<PlayerSocketParent> SecondPlayerSocketParent;  // inactive until the middle gate
  engine::Ref<Socket> SpawnableMiddleSocket_Up;
  engine::Ref<Socket> SpawnableMiddleSocket_Middle;
  engine::Ref<Socket> SpawnableMiddleSocket_Down;
  float bulletTargetDistance = 20.0f;  // world units along z
  float bulletSpeed = 10.0f;           // world units per second
  engine::Ref<engine::GameObject> PofParticle;
  int count = 0;  // second-row sockets still to add
  // Where the second row's sockets come from: the middle area gate.
  engine::Ref<engine::Transform> middleAreaGate;

  void OnEnable() override;
  void OnDisable() override;

  void OnUpdate();
  void StartShoot();
  void StopShoot();
  void SpawnMiddleSocket(int count, engine::Transform* middleAreaGate);
  void PlayerTriggerWithSocketGate(int getFirstNumber);
  void PowerButtonClickMethod();
  void PlayerSpawnerReset();

 private:
  void SpawnSocket_OnSecondSocketParent();
  void RestartRunner();
  bool SecondRowActive() const;
};

}  // namespace Project::Zarnick
