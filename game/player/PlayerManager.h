#pragma once
// Loads the saved player data and puts the runner back to the start of a level: at its first
// start and on every next level.
#include "engine/Component.h"
#include "player/PlayerData.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/PlayerSpawner.h"
#include "ui/CameraManager.h"

namespace Project::Zarnick {

class PlayerManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerManager, engine::MonoBehaviour, PlayerData, PlayerSocketButtonBulletValueData)
  ENGINE_INJECT(_playerSpawner, _playerMovement, _cameraManager)

  engine::Ref<Project::Zarnick::PlayerData> PlayerData;
  engine::Ref<Project::Zarnick::PlayerSocketButtonBulletValueData> PlayerSocketButtonBulletValueData;
  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<PlayerMovement> _playerMovement;
  engine::Ref<CameraManager> _cameraManager;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void PlayerReset();
};

}  // namespace Project::Zarnick
