#include "player/PlayerUpgrade.h"

#include "engine/Container.h"
#include "engine/ui/ClickEvent.h"
#include "flow/GameManager.h"
#include "player/PlayerManager.h"
#include "player/PlayerSpawner.h"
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
  cRangeVal = 0.0f;
  cRateVal = defaultRate;
  PlayerData* data = SavedData();

  auto level = [data](UpgradeType type) { return data ? data->GetUpgradeLevel(type) : 0; };
  auto lastRow = [data](const UpgradesConfigData* table, UpgradeType type) { return table->GetLastUpgradeLevel(type, *data); };

  if (_playerSpawner) {
    if (level(UpgradeType::Range) > 0 && RangeConfigData)
      _playerSpawner->bulletTargetDistance =
          Clamp(minRange + lastRow(RangeConfigData.get(), UpgradeType::Range).amount, minRange, maxRange);
    else _playerSpawner->bulletTargetDistance = minRange;

    if (level(UpgradeType::FireRate) > 0 && FireRateConfigData)
      _playerSpawner->shooterFreq =
          Clamp(minRate + lastRow(FireRateConfigData.get(), UpgradeType::FireRate).amount, minRate, maxRate);
    else _playerSpawner->shooterFreq = defaultRate;
  }

  if (_gameManager) {
    if (level(UpgradeType::Income) > 0 && IncomeConfigData)
      _gameManager->IncomeParameter = lastRow(IncomeConfigData.get(), UpgradeType::Income).amount;
    else _gameManager->IncomeParameter = 1.0f;
  }
}

// Each purchase charges the row of the current level, applies it and counts it (which saves).

void PlayerUpgrade::UpgradeFireRate() {
  PlayerData* data = SavedData();
  if (!data || !FireRateConfigData || !_gameManager || !_playerSpawner) return;
  const Project::Zarnick::Data row = FireRateConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::FireRate));
  _gameManager->DecreaseCurrency(row.money);
  // The row's amount alone; the next level start adds minRate to it.
  _playerSpawner->shooterFreq = Clamp(row.amount, minRate, maxRate);
  data->Upgrade(UpgradeType::FireRate);
}

void PlayerUpgrade::UpgradeRange() {
  PlayerData* data = SavedData();
  if (!data || !RangeConfigData || !_gameManager || !_playerSpawner) return;
  const Project::Zarnick::Data row = RangeConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::Range));
  _gameManager->DecreaseCurrency(row.money);
  _playerSpawner->bulletTargetDistance = Clamp(minRange + row.amount, minRange, maxRange);
  data->Upgrade(UpgradeType::Range);
}

void PlayerUpgrade::UpgradeIncome() {
  PlayerData* data = SavedData();
  if (!data || !IncomeConfigData || !_gameManager) return;
  const Project::Zarnick::Data row = IncomeConfigData->GetUpgradeValue(data->GetUpgradeLevel(UpgradeType::Income));
  _gameManager->DecreaseCurrency(row.money);
  _gameManager->IncomeParameter = row.amount;
  data->Upgrade(UpgradeType::Income);
}

}  // namespace Project::Zarnick
