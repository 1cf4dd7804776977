#pragma once
// The scene's composition root: hands the scene's single instances of the player components
// and the managers to every field declared for injection. It binds them when it is created;
// the container fills the scene's fields once the scene is built (before any start step),
// and GameManager fills those of each level it places.
#include "engine/Component.h"
#include "flow/GameManager.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "ui/AudioManager.h"
#include "ui/CameraManager.h"
#include "ui/UIManager.h"

class MyInstaller : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MyInstaller, engine::MonoBehaviour, _playerMovement, _uiManager, _cameraManager, _audioManager, _gameManager,
                   _playerSpawner, _playerManager, _playerTrigger, _playerUpgrade)

  engine::Ref<Project::Zarnick::PlayerMovement> _playerMovement;
  engine::Ref<Project::Zarnick::UIManager> _uiManager;
  engine::Ref<Project::Zarnick::CameraManager> _cameraManager;
  engine::Ref<Project::Zarnick::AudioManager> _audioManager;
  engine::Ref<Project::Zarnick::GameManager> _gameManager;
  engine::Ref<Project::Zarnick::PlayerSpawner> _playerSpawner;
  engine::Ref<Project::Zarnick::PlayerManager> _playerManager;
  engine::Ref<Project::Zarnick::PlayerTrigger> _playerTrigger;
  engine::Ref<Project::Zarnick::PlayerUpgrade> _playerUpgrade;

  void Awake() override { InstallBindings(); }
  void InstallBindings();
};
