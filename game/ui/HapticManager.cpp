/*
 * Plays a soft, medium or heavy haptic preset when the matching signal is raised. The three
 * listeners live from OnEnable to OnDisable, and each handler reads the vibration switch at the
 * moment of the request, so toggling it needs no new subscription.
 */
#include "ui/HapticManager.h"

#include "engine/haptics/Haptics.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(HapticManager)

using Signals::HapticSignals;

void HapticManager::OnEnable() {
  HapticSignals::OnSoftHaptic().AddListener(this, &HapticManager::SoftHapticPlay);
  HapticSignals::OnMediumHaptic().AddListener(this, &HapticManager::MediumHapticPlay);
  HapticSignals::OnHardHaptic().AddListener(this, &HapticManager::HardHapticPlay);
}

void HapticManager::OnDisable() {
  HapticSignals::OnSoftHaptic().RemoveListener(this, &HapticManager::SoftHapticPlay);
  HapticSignals::OnMediumHaptic().RemoveListener(this, &HapticManager::MediumHapticPlay);
  HapticSignals::OnHardHaptic().RemoveListener(this, &HapticManager::HardHapticPlay);
}

void HapticManager::SoftHapticPlay() {
  // A missing settings reference counts as vibration off.
  if (VibrationOn()) engine::Haptics::Play(engine::HapticPreset::Soft);
}

void HapticManager::MediumHapticPlay() {
  if (VibrationOn()) engine::Haptics::Play(engine::HapticPreset::Medium);
}

void HapticManager::HardHapticPlay() {
  // The hard channel maps to the engine's Heavy preset.
  if (VibrationOn()) engine::Haptics::Play(engine::HapticPreset::Heavy);
}

}  // namespace Project::Zarnick
