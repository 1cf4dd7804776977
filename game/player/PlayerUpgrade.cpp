#include "player/PlayerUpgrade.h"

#include "engine/Container.h"
#include "engine/ui/ClickEvent.h"
#include "flow/GameManager.h"
#include "player/PlayerManager.h"
#include "player/PlayerSpawner.h"
#include "player/Purchase.h"
#include "targets/Gate.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerUpgrade)
// The purchases the shop's buttons are wired to in the scene.
ENGINE_EVENT_METHOD(PlayerUpgrade, UpgradeFireRate)
ENGINE_EVENT_METHOD(PlayerUpgrade, UpgradeRange)
ENGINE_EVENT_METHOD(PlayerUpgrade, UpgradeIncome)

namespace {

// Low bound first, then the high one: a misordered pair gives the high bound, never a
// value outside both.
float Clamp(float value, float lo, float hi) {
  if (value < lo) value = lo;
  if (value > hi) value = hi;
  return value;
}

// A gate amount as a share of a span. A table without a full-span amount (0) gives no step
// rather than an infinite one that would stop the cadence for the rest of the level.
float Scaled(float amount, float span, float fullAmount) { return fullAmount != 0.0f ? amount * span / fullAmount : 0.0f; }

}  // namespace

void PlayerUpgrade::InjectFields(engine::Container& c) {
  engine::InjectInto(c, _playerSpawner);
  engine::InjectInto(c, _playerManager);
  engine::InjectInto(c, _gameManager);
}

float PlayerUpgrade::FireRateOf(const Project::Zarnick::Data& row) const { return Clamp(minRate + row.amount, minRate, maxRate); }

PlayerData* PlayerUpgrade::SavedData() const { return _playerManager ? _playerManager->PlayerData.get() : nullptr; }

void PlayerUpgrade::PlayerTriggerWithGate(Gate* gate) {
  if (!gate || !_playerSpawner) return;
  if (gate->type == GateType::FireRate) {
    const float step = Scaled(gate->Amount, maxRate - minRate, maxFireRateGateValue);
    if (gate->gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) cRateVal -= step;  // faster fire
    else if (gate->gatePositiveOrNegativeType == GatePositiveOrNegative::Negative) cRateVal += step;
    cRateVal = Clamp(cRateVal, minRate, maxRate);
    _playerSpawner->shooterFreq = cRateVal;
  } else if (gate->type == GateType::Range) {
    const float step = minRange + Scaled(gate->Amount, maxRange - minRange, maxRangeGateValue);
    if (gate->gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) cRangeVal += step;
    else if (gate->gatePositiveOrNegativeType == GatePositiveOrNegative::Negative) cRangeVal -= step;
    cRangeVal = Clamp(cRangeVal, minRange, maxRange);
    _playerSpawner->bulletTargetDistance = cRangeVal;
  }
  // Socket-power gates are the trigger's business.
}

void PlayerUpgrade::PlayerUpgradeReset() {
  PlayerData* data = SavedData();

  auto level = [data](UpgradeType type) { return data ? data->GetUpgradeLevel(type) : 0; };
  auto lastRow = [data](const UpgradesConfigData* table, UpgradeType type) { return table->GetLastUpgradeLevel(type, *data); };

  if (_playerSpawner) {
    if (level(UpgradeType::Range) > 0 && RangeConfigData)
      _playerSpawner->bulletTargetDistance =
          Clamp(minRange + lastRow(RangeConfigData.get(), UpgradeType::Range).amount, minRange, maxRange);
    else _playerSpawner->bulletTargetDistance = minRange;

    if (level(UpgradeType::FireRate) > 0 && FireRateConfigData)
      _playerSpawner->shooterFreq = FireRateOf(lastRow(FireRateConfigData.get(), UpgradeType::FireRate));
    else _playerSpawner->shooterFreq = defaultRate;
  }
  // The level's gates build on what the upgrades give, so a positive gate never takes an
  // upgraded runner below where it started and a negative one never lifts it.
  cRangeVal = _playerSpawner ? _playerSpawner->bulletTargetDistance : minRange;
  cRateVal = _playerSpawner ? _playerSpawner->shooterFreq : defaultRate;

  if (_gameManager) {
    if (level(UpgradeType::Income) > 0 && IncomeConfigData)
      _gameManager->IncomeParameter = lastRow(IncomeConfigData.get(), UpgradeType::Income).amount;
    else _gameManager->IncomeParameter = 1.0f;
  }
}

// Each purchase charges the row of the current level and counts it in one step, then applies it.

void PlayerUpgrade::UpgradeFireRate() {
  PlayerData* data = SavedData();
  if (!data || !FireRateConfigData || !_gameManager || !_playerSpawner) return;
  const Project::Zarnick::Data row = FireRateConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::FireRate));
  if (!Purchase::Make(*_gameManager, *data, UpgradeType::FireRate, row.money)) return;
  // The same period the next level start gives for this row.
  _playerSpawner->shooterFreq = FireRateOf(row);
  cRateVal = _playerSpawner->shooterFreq;
}

void PlayerUpgrade::UpgradeRange() {
  PlayerData* data = SavedData();
  if (!data || !RangeConfigData || !_gameManager || !_playerSpawner) return;
  const Project::Zarnick::Data row = RangeConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::Range));
  if (!Purchase::Make(*_gameManager, *data, UpgradeType::Range, row.money)) return;
  _playerSpawner->bulletTargetDistance = Clamp(minRange + row.amount, minRange, maxRange);
  cRangeVal = _playerSpawner->bulletTargetDistance;
}

void PlayerUpgrade::UpgradeIncome() {
  PlayerData* data = SavedData();
  if (!data || !IncomeConfigData || !_gameManager) return;
  const Project::Zarnick::Data row = IncomeConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::Income));
  if (!Purchase::Make(*_gameManager, *data, UpgradeType::Income, row.money)) return;
  _gameManager->IncomeParameter = row.amount;
}

}  // namespace Project::Zarnick
