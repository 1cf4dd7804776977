#pragma once
// The vibration and sound switches: each a pair of buttons, one shown while the feature is on
// and one while it is off. The flags are stored in the saved game data at every change.
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "flow/GameData.h"

namespace Project::Zarnick {

class SettingController : public engine::MonoBehaviour {
  ENGINE_COMPONENT(SettingController, engine::MonoBehaviour, _gameData, openVibrationButton, closeVibrationButton,
                   openSoundButton, closeSoundButton)

  engine::Ref<GameData> _gameData;
  engine::Ref<engine::Button> openVibrationButton;   // shown while vibration is on
  engine::Ref<engine::Button> closeVibrationButton;  // shown while it is off
  bool isVibrationEnable = true;
  engine::Ref<engine::Button> openSoundButton;
  engine::Ref<engine::Button> closeSoundButton;
  bool isSoundEnable = true;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void GameStartDataLoad();
  void ClickVibrationButton();
  void ClickSoundButton();
  void VibrationReset();
  void SoundReset();
  bool GetIsVibrationEnable() const { return isVibrationEnable; }
  bool GetIsSoundEnable() const { return isSoundEnable; }
};

}  // namespace Project::Zarnick
