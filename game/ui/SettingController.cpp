/*
 * Holds the two flags and keeps each button pair in line with its flag. Start schedules the first
 * load from the game data; after that each click flips a flag, stores it and redraws its pair.
 * Both buttons of a pair call the same click method, since a click always means the opposite of
 * the current state.
 */
#include "ui/SettingController.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(SettingController)

namespace {
// Hides before it shows, so the switch itself does not make both buttons active at once. Either
// may be missing; the other is still set.
void ShowOne(engine::Button* shown, engine::Button* hidden) {
  if (hidden) hidden->gameObject()->SetActive(false);
  if (shown) shown->gameObject()->SetActive(true);
}
}  // namespace

// Until the delayed load runs, the flags hold their default of true and the buttons stand as the
// scene left them, unless one is clicked.
void SettingController::Start() {
  // Shortly after start, once the saved data has been read.
  Invoke("GameStartDataLoad", [this] { GameStartDataLoad(); }, 0.01f);
}

// Adding here and removing in OnDisable keeps one listener per button. A second one would flip the
// flag back within the same click.
void SettingController::OnEnable() {
  if (openVibrationButton) openVibrationButton->onClick.AddListener(this, &SettingController::ClickVibrationButton);
  if (closeVibrationButton) closeVibrationButton->onClick.AddListener(this, &SettingController::ClickVibrationButton);
  if (openSoundButton) openSoundButton->onClick.AddListener(this, &SettingController::ClickSoundButton);
  if (closeSoundButton) closeSoundButton->onClick.AddListener(this, &SettingController::ClickSoundButton);
}

void SettingController::OnDisable() {
  if (openVibrationButton) openVibrationButton->onClick.RemoveListener(this, &SettingController::ClickVibrationButton);
  if (closeVibrationButton) closeVibrationButton->onClick.RemoveListener(this, &SettingController::ClickVibrationButton);
  if (openSoundButton) openSoundButton->onClick.RemoveListener(this, &SettingController::ClickSoundButton);
  if (closeSoundButton) closeSoundButton->onClick.RemoveListener(this, &SettingController::ClickSoundButton);
}

// Without game data the flags stay as they are, and the buttons are still matched to them.
void SettingController::GameStartDataLoad() {
  if (_gameData) {
    isVibrationEnable = _gameData->UseVibrate;
    isSoundEnable = _gameData->UseSound;
  }
  VibrationReset();
  SoundReset();
}

void SettingController::ClickVibrationButton() {
  // The flag is flipped first so that the new value is the one stored and shown: from true, false
  // is stored and closeVibrationButton appears.
  isVibrationEnable = !isVibrationEnable;
  if (_gameData) _gameData->VibrationIsActive(isVibrationEnable);
  VibrationReset();
}

void SettingController::ClickSoundButton() {
  isSoundEnable = !isSoundEnable;
  if (_gameData) _gameData->SoundIsActive(isSoundEnable);
  SoundReset();
}

void SettingController::VibrationReset() {
  if (isVibrationEnable) ShowOne(openVibrationButton, closeVibrationButton);
  else ShowOne(closeVibrationButton, openVibrationButton);
}

void SettingController::SoundReset() {
  if (isSoundEnable) ShowOne(openSoundButton, closeSoundButton);
  else ShowOne(closeSoundButton, openSoundButton);
}

}  // namespace Project::Zarnick
