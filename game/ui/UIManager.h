#pragma once
// Drives the overlay interface: the HUD's currency counter and level caption, the win panel
// with its Continue button, and which upgrade buttons show. Three states: before the run
// (fire rate and power offered), running (no upgrade buttons) and won (the panel fades in,
// range and income offered). Continue goes on to the next level and back to the first state.
#include "engine/Component.h"
#include "engine/Container.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "ui/ButtonManager.h"
#include "ui/CameraManager.h"

namespace Project::Zarnick {

class UIManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(UIManager, engine::MonoBehaviour, _cameraManager, _gameManager, buttonManager, gameData, winPanel,
                   upgradeButtons, fireRateButton, rangeButton, incomeButton, powerButton, moneyIcon, currencyText,
                   IngameLevelText, ContinueButton, levelText, winCurrencyText)
  ENGINE_INJECT(_cameraManager, _gameManager)

  static constexpr float kFadeTime = 0.2f;

  engine::Ref<CameraManager> _cameraManager;
  engine::Ref<GameManager> _gameManager;
  engine::Ref<ButtonManager> buttonManager;
  engine::Ref<GameData> gameData;
  engine::Ref<engine::CanvasGroup> winPanel;
  engine::Ref<engine::CanvasGroup> upgradeButtons;  // holder of the four upgrade buttons
  engine::Ref<engine::GameObject> fireRateButton;
  engine::Ref<engine::GameObject> rangeButton;
  engine::Ref<engine::GameObject> incomeButton;
  engine::Ref<engine::GameObject> powerButton;
  engine::Ref<engine::Transform> moneyIcon;  // money pops fly to its world position
  engine::Ref<engine::Text> currencyText;
  engine::Ref<engine::Text> IngameLevelText;
  engine::Ref<engine::Button> ContinueButton;  // wired to NextLevel in the scene
  engine::Ref<engine::Text> levelText;         // optional second caption
  engine::Ref<engine::Text> winCurrencyText;   // this level's earnings

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void ShowCurrency();
  void OpenWinPanel();
  void NextLevel();
  void ResetUIManager();
  void UpgradeButtonsDisable();
  void GameStartUpgradeButtonIsActive(bool isActive);
  void WinUpgradeButtonIsActive(bool isActive);

 private:
  void SetHolderAlpha(float alpha);
  static void SetShown(engine::GameObject* go, bool shown) {
    if (go) go->SetActive(shown);
  }
};

}  // namespace Project::Zarnick
