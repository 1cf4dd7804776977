#pragma once
// Plays a haptic impact for each haptic channel while vibration is switched on.
#include "ui/SettingController.h"

namespace Project::Zarnick {

class HapticManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(HapticManager, engine::MonoBehaviour, SettingController)

  engine::Ref<Project::Zarnick::SettingController> SettingController;

  void OnEnable() override;
  void OnDisable() override;
  void SoftHapticPlay();
  void MediumHapticPlay();
  void HardHapticPlay();

 private:
  bool VibrationOn() const { return SettingController && SettingController->isVibrationEnable; }
};

}  // namespace Project::Zarnick
