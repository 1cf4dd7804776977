#pragma once
// Turns gates and purchases into the runner's fire rate (the press period of the spawner),
// range (how far its buttons fly) and income (the money multiplier), and sets them back at
// every level start.
//
// Gates of a level accumulate from the values the upgrades set at level start, and a fire-rate
// row gives one period whether it was just bought or bought levels ago (minRate + amount).
#include "engine/Component.h"
#include "player/UpgradesConfigData.h"

namespace Project::Zarnick {

class Gate;
class GameManager;
class PlayerManager;
class PlayerSpawner;

class PlayerUpgrade : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerUpgrade, engine::MonoBehaviour, FireRateConfigData, RangeConfigData, IncomeConfigData, minRange,
                   maxRange, defaultRate, minRate, maxRate, maxRangeGateValue, maxFireRateGateValue)

  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<PlayerManager> _playerManager;
  engine::Ref<GameManager> _gameManager;
  engine::Ref<UpgradesConfigData> FireRateConfigData;
  engine::Ref<UpgradesConfigData> RangeConfigData;
  engine::Ref<UpgradesConfigData> IncomeConfigData;
  float cRangeVal = 0.0f;  // range from this level's range gates
  float cRateVal = 0.0f;   // press period from this level's fire-rate gates
  float minRange = 12.0f;  // world units
  float maxRange = 30.0f;
  float defaultRate = 0.75f;  // seconds between presses without a fire-rate upgrade
  float minRate = 0.15f;
  float maxRate = 1.0f;
  float maxRangeGateValue = 20.0f;     // gate amount worth the whole range span
  float maxFireRateGateValue = 20.0f;  // gate amount worth the whole period span

  void InjectFields(engine::Container& c) override;

  void PlayerTriggerWithGate(Gate* gate);
  void PlayerUpgradeReset();

  // The shop's purchases. The shop has checked the price and that the table goes on.
  void UpgradeFireRate();
  void UpgradeRange();
  void UpgradeIncome();

 private:
  PlayerData* SavedData() const;
  float FireRateOf(const Project::Zarnick::Data& row) const;
};

}  // namespace Project::Zarnick
