#pragma once
// Fills the four shop buttons from the saved upgrade levels and the saved currency. Runs at
// start, whenever a pair of buttons is shown or hidden, and after every purchase (the scene
// wires it behind each purchase click), so prices, levels and states follow every change.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "flow/GameData.h"
#include "player/PlayerData.h"
#include "player/UpgradesConfigData.h"
#include "ui/UpgradeButton.h"

namespace Project::Zarnick {

class ButtonManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonManager, engine::MonoBehaviour, FireRate, Income, Range, Power, playerData, gameData, upgradeFireRate,
                   upgradeRange, upgradeIncome, upgradePower)

  // Price handed to an exhausted table's button; never seen, the button shows "Max".
  static constexpr int kMaxedPrice = 5;

  engine::Ref<UpgradesConfigData> FireRate;
  engine::Ref<UpgradesConfigData> Income;
  engine::Ref<UpgradesConfigData> Range;
  engine::Ref<UpgradesConfigData> Power;
  engine::Ref<PlayerData> playerData;
  engine::Ref<GameData> gameData;
  engine::Ref<UpgradeButton> upgradeFireRate;
  engine::Ref<UpgradeButton> upgradeRange;
  engine::Ref<UpgradeButton> upgradeIncome;
  engine::Ref<UpgradeButton> upgradePower;

  void Start() override { Setup(); }

  void Setup();
  void ButtonSetData(UpgradeType upgradeType, UpgradesConfigData* upgradesConfigData, UpgradeButton* upgradeButton);
};

}  // namespace Project::Zarnick
