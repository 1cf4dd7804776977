/*
 * Turns saved progress into what the four shop buttons show. Setup pairs each upgrade type with
 * its table and button, and ButtonSetData looks up the row for the saved level and passes on
 * price, affordability, level and maxed state.
 */
#include "ui/ButtonManager.h"

#include "engine/ui/ClickEvent.h"
#include "player/PlayerSpawner.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ButtonManager)
ENGINE_EVENT_METHOD(ButtonManager, Setup)
// The purchases the shop's buttons are wired to in the scene.
ENGINE_EVENT_METHOD(PlayerSpawner, PowerButtonClickMethod)

void ButtonManager::Setup() {
  ButtonSetData(UpgradeType::FireRate, FireRate.get(), upgradeFireRate.get());
  ButtonSetData(UpgradeType::Range, Range.get(), upgradeRange.get());
  ButtonSetData(UpgradeType::Income, Income.get(), upgradeIncome.get());
  ButtonSetData(UpgradeType::Power, Power.get(), upgradePower.get());
}

void ButtonManager::ButtonSetData(UpgradeType upgradeType, UpgradesConfigData* upgradesConfigData, UpgradeButton* upgradeButton) {
  // A missing table, button or player data skips this one button and leaves it as it was; the
  // others are still filled.
  if (!upgradesConfigData || !upgradeButton || !playerData) return;
  const int level = playerData->GetUpgradeLevel(upgradeType);
  const int rows = static_cast<int>(upgradesConfigData->UpgradeDataList.size());
  const Data row = upgradesConfigData->GetUpgradeValue(level);
  // Levels index the table from 0: with 10 rows, level 9 still has a price and level 10 is maxed.
  const bool isMax = level >= rows;
  const int price = isMax ? kMaxedPrice : row.money;
  // Without game data the currency counts as 0, so any positive price is unaffordable.
  const int currency = gameData ? gameData->currency : 0;
  upgradeButton->Setup(price, currency >= price, row.level, isMax);
}

}  // namespace Project::Zarnick
