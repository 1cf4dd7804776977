#include "player/PlayerManager.h"

#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerManager)

using Signals::GameSignal;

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
  if (_playerMovement) _playerMovement->PlayerMovementReset();
}

}  // namespace Project::Zarnick
