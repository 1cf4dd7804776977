#include "player/PlayerManager.h"

#include "engine/Container.h"
#include "flow/Signals.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "ui/CameraManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerManager)

using Signals::GameSignal;

void PlayerManager::InjectFields(engine::Container& c) {
  engine::InjectInto(c, _playerSpawner);
  engine::InjectInto(c, _playerUpgrade);
  engine::InjectInto(c, _playerMovement);
  engine::InjectInto(c, _playerTrigger);
  engine::InjectInto(c, _cameraManager);
}

void PlayerManager::Awake() {
  if (PlayerData) PlayerData->Load();
  if (PlayerSocketButtonBulletValueData) PlayerSocketButtonBulletValueData->Load();
}

void PlayerManager::Start() { PlayerReset(); }

void PlayerManager::OnEnable() { GameSignal::OnNextLevel().AddListener(this, &PlayerManager::PlayerReset); }

void PlayerManager::OnDisable() { GameSignal::OnNextLevel().RemoveListener(this, &PlayerManager::PlayerReset); }

void PlayerManager::PlayerReset() {
  if (_cameraManager) _cameraManager->PlayerFollowCamera(false);
  if (_playerSpawner) _playerSpawner->PlayerSpawnerReset();
  if (_playerUpgrade) _playerUpgrade->PlayerUpgradeReset();
  if (_playerMovement) _playerMovement->PlayerMovementReset();
  if (_playerTrigger) _playerTrigger->PlayerTriggerReset();
}

}  // namespace Project::Zarnick
