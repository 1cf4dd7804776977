/*
 * Signals and the Continue button move the interface between its states, and each transition sets
 * the win panel, the button holder and the buttons it is concerned with. ShowCurrency refreshes
 * the texts on every reset and whenever its signal is raised. The opacities of panel and holder
 * are tweened, so a method that changes one first kills the tween running on it.
 */
#include "ui/UIManager.h"

#include <string>

#include "engine/Format.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/ClickEvent.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(UIManager)
ENGINE_EVENT_METHOD(UIManager, NextLevel)
ENGINE_EVENT_METHOD(UIManager, ShowCurrency)

namespace {
// playerLevel counts from zero, so 0 reads as LEVEL 1, which is also the caption when there is no
// data.
std::string LevelCaption(const GameData* data) { return "LEVEL " + engine::FormatInt(data ? data->playerLevel + 1LL : 1LL); }
}  // namespace

void UIManager::Start() { ResetUIManager(); }

void UIManager::OnEnable() {
  Signals::GameSignal::OnLevelPlayClick_UpgradeButtonsDisable().AddListener(this, &UIManager::UpgradeButtonsDisable);
  Signals::DataSignal::OnShowCurrency().AddListener(this, &UIManager::ShowCurrency);
  Signals::GameSignal::StopOnFinish().AddListener(this, &UIManager::OpenWinPanel);
}

void UIManager::OnDisable() {
  Signals::GameSignal::OnLevelPlayClick_UpgradeButtonsDisable().RemoveListener(this, &UIManager::UpgradeButtonsDisable);
  Signals::DataSignal::OnShowCurrency().RemoveListener(this, &UIManager::ShowCurrency);
  Signals::GameSignal::StopOnFinish().RemoveListener(this, &UIManager::OpenWinPanel);
}

void UIManager::ShowCurrency() {
  if (currencyText && gameData) currencyText->text = engine::FormatInt(gameData->currency);
  if (levelText) levelText->text = LevelCaption(gameData.get());
  // The level manager may raise the counter after this HUD was reset (the tutorial skip at the
  // first level load); it refreshes the texts then, and the caption follows.
  if (IngameLevelText) IngameLevelText->text = LevelCaption(gameData.get());
  // This amount is the level's own currency, not the player's total. While no level is loaded the
  // previous text stays.
  if (_gameManager && _gameManager->cLevel && winCurrencyText)
    winCurrencyText->text = engine::FormatInt(_gameManager->cLevel->currency);
}

void UIManager::ResetUIManager() {
  ShowCurrency();
  GameStartUpgradeButtonIsActive(true);
  if (IngameLevelText) IngameLevelText->text = LevelCaption(gameData.get());
}

void UIManager::SetHolderAlpha(float alpha) {
  if (!upgradeButtons) return;
  // A fade still running from an earlier state must not overwrite this one.
  engine::Tweens::Kill(upgradeButtons.get());
  upgradeButtons->alpha = alpha;
}

void UIManager::GameStartUpgradeButtonIsActive(bool isActive) {
  if (upgradeButtons) upgradeButtons->gameObject()->SetActive(isActive);
  SetShown(incomeButton, false);
  SetShown(rangeButton, false);
  // The holder's opacity is set at once instead of faded, so the buttons can be seen as soon as
  // they are active.
  SetHolderAlpha(isActive ? 1.0f : 0.0f);
  SetShown(fireRateButton, isActive);
  SetShown(powerButton, isActive);
  if (buttonManager) buttonManager->Setup();
}

void UIManager::WinUpgradeButtonIsActive(bool isActive) {
  if (upgradeButtons) upgradeButtons->gameObject()->SetActive(isActive);
  SetShown(fireRateButton, false);
  SetShown(powerButton, false);
  if (isActive && upgradeButtons) {
    // The callback runs after the fade, so it holds its own references and checks them through
    // SetShown. That method is static, so the callback needs nothing from this object.
    engine::Ref<engine::GameObject> range = rangeButton, income = incomeButton;
    engine::Tweens::Kill(upgradeButtons.get());
    // Range and income appear only when the holder has finished fading in, 0.2 s later. Without a
    // holder this branch is skipped and both stay as they were.
    engine::Tweens::DOFade(upgradeButtons.get(), 1.0f, kFadeTime).OnComplete([range, income] {
      SetShown(range, true);
      SetShown(income, true);
    });
  } else if (!isActive) {
    SetHolderAlpha(0.0f);
    SetShown(rangeButton, false);
    SetShown(incomeButton, false);
  }
  if (buttonManager) buttonManager->Setup();
}

void UIManager::UpgradeButtonsDisable() {
  SetShown(fireRateButton, false);
  SetShown(rangeButton, false);
  SetShown(incomeButton, false);
  SetShown(powerButton, false);
  SetHolderAlpha(0.0f);
  if (upgradeButtons) upgradeButtons->gameObject()->SetActive(false);
}

void UIManager::OpenWinPanel() {
  // Continue stays disabled until the panel has faded in, so an early press cannot leave the win
  // screen while it is still appearing. Without a panel there is no fade to wait for, and the
  // button is enabled straight away.
  if (ContinueButton) ContinueButton->SetEnabled(false);
  if (winPanel) {
    winPanel->gameObject()->SetActive(true);
    engine::Ref<engine::Button> button = ContinueButton;
    engine::Tweens::Kill(winPanel.get());
    engine::Tweens::DOFade(winPanel.get(), 1.0f, kFadeTime).OnComplete([button] {
      if (button) button->SetEnabled(true);
    });
  } else if (ContinueButton) {
    ContinueButton->SetEnabled(true);
  }
  WinUpgradeButtonIsActive(true);
}

void UIManager::NextLevel() {
  if (_cameraManager) _cameraManager->CameraTransition(CameraType::PlayerFollow);
  Signals::GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().Raise();
  Signals::GameSignal::OnAllMoneyReturnToPool().Raise();
  Signals::GameSignal::OnNextLevel().Raise();
  if (winPanel) {
    winPanel->gameObject()->SetActive(false);
    engine::Tweens::Kill(winPanel.get());
    // The panel has already vanished with its object; this fade brings its alpha back to 0, from
    // where the next OpenWinPanel fades it in.
    engine::Tweens::DOFade(winPanel.get(), 0.0f, kFadeTime);
  }
  // The win buttons must be cleared before the reset, as both calls work on the same holder. In
  // the other order the holder would end up inactive at alpha 0, and no upgrades would be offered
  // before the next run.
  WinUpgradeButtonIsActive(false);
  ResetUIManager();
}

}  // namespace Project::Zarnick
