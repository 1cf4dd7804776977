/*
 * Prepares the saved player state and drives the runner's reset. Awake loads the two saved assets,
 * Start repairs them and then resets the runner, and each next-level signal repeats the reset
 * alone. Repair has to come before the first reset, so that the level starts from corrected
 * values.
 */
#include "player/PlayerManager.h"

#include <array>

#include "engine/Container.h"
#include "flow/GameManager.h"
#include "flow/SaveRepair.h"
#include "flow/Signals.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerTrigger.h"
#include "player/PlayerUpgrade.h"
#include "player/Purchase.h"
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

void PlayerManager::Start() {
  RepairSaves();
  PlayerReset();
}

void PlayerManager::RepairSaves() {
  // A purchase that a crash cut short is finished first, then every saved list is brought
  // within the tables. Both need the tables, which the injected components carry.
  GameManager* gameManager = GameManager::instance;
  if (PlayerData && gameManager && gameManager->gameData) {
    Purchase::Recover(*gameManager->gameData, *PlayerData, PlayerSocketButtonBulletValueData.get());
    SaveRepair::Repair(*gameManager->gameData, gameManager->levelData.get());
  }
  // The power table comes from the spawner, unlike the other three, and serves twice: for the
  // purchase counts and for the socket values.
  const UpgradesConfigData* power = _playerSpawner ? _playerSpawner->PowerConfigData.get() : nullptr;
  if (PlayerData) {
    // Indexed by the enum's value, so the four types must lie within 0 to 3. Slots start as null
    // and stay so when the component carrying the table is absent.
    std::array<const UpgradesConfigData*, 4> tables{};
    if (_playerUpgrade) {
      tables[static_cast<size_t>(UpgradeType::Range)] = _playerUpgrade->RangeConfigData.get();
      tables[static_cast<size_t>(UpgradeType::FireRate)] = _playerUpgrade->FireRateConfigData.get();
      tables[static_cast<size_t>(UpgradeType::Income)] = _playerUpgrade->IncomeConfigData.get();
    }
    tables[static_cast<size_t>(UpgradeType::Power)] = power;
    SaveRepair::Repair(*PlayerData, tables);
  }
  if (PlayerSocketButtonBulletValueData) SaveRepair::Repair(*PlayerSocketButtonBulletValueData, power);
  // Raised last, so whatever shows the currency in response runs after the recovery and the
  // repairs.
  Signals::DataSignal::OnShowCurrency().Raise();
}

// Paired with the removal in OnDisable, so a disabled manager is not called on a next level.
void PlayerManager::OnEnable() { GameSignal::OnNextLevel().AddListener(this, &PlayerManager::PlayerReset); }

void PlayerManager::OnDisable() { GameSignal::OnNextLevel().RemoveListener(this, &PlayerManager::PlayerReset); }

void PlayerManager::PlayerReset() {
  // The follow camera stays off until the level's first touch, when PlayerMovement switches it on.
  if (_cameraManager) _cameraManager->PlayerFollowCamera(false);
  if (_playerSpawner) _playerSpawner->PlayerSpawnerReset();
  if (_playerUpgrade) _playerUpgrade->PlayerUpgradeReset();
  if (_playerMovement) _playerMovement->PlayerMovementReset();
  if (_playerTrigger) _playerTrigger->PlayerTriggerReset();
}

}  // namespace Project::Zarnick
