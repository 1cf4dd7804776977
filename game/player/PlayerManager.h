#pragma once
// Loads the saved player data and puts the runner back to the start of a level: at its first
// start and on every next level. The order matters: the rows are refilled before the upgrades
// set range and fire rate, and the movement is reset last.
#include "engine/Component.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"

namespace Project::Zarnick {

class CameraManager;
class PlayerMovement;
class PlayerSpawner;
class PlayerTrigger;
class PlayerUpgrade;

class PlayerManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerManager, engine::MonoBehaviour, PlayerData, PlayerSocketButtonBulletValueData)

  engine::Ref<Project::Zarnick::PlayerData> PlayerData;
  engine::Ref<Project::Zarnick::PlayerSocketButtonBulletValueData> PlayerSocketButtonBulletValueData;
  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<PlayerUpgrade> _playerUpgrade;
  engine::Ref<PlayerMovement> _playerMovement;
  engine::Ref<PlayerTrigger> _playerTrigger;
  engine::Ref<CameraManager> _cameraManager;

  void InjectFields(engine::Container& c) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void PlayerReset();

 private:
  void RepairSaves();
};

}  // namespace Project::Zarnick
