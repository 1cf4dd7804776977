/*
 * Shows one upgrade's cost, level and availability as passed to Setup, and plays a short scale
 * pulse with a haptic in ScaleAnim. Whether the upgrade is affordable or at its maximum is decided
 * by the caller.
 */
#include "ui/UpgradeButton.h"

#include "engine/Format.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/ClickEvent.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(UpgradeButton)
ENGINE_EVENT_METHOD(UpgradeButton, ScaleAnim)

void UpgradeButton::Setup(int cost, bool isEfford, int level, bool isMax) {
  if (costText) costText->text = engine::FormatInt(cost);
  if (levelText) levelText->text = "Level " + engine::FormatInt(level);
  if (isEfford) EnableButton();
  else DisableButton();
  // The maximum is applied last because it overrides affordability: with isEfford and isMax both
  // true, the button ends up disabled and reads Max instead of the cost.
  if (isMax) {
    DisableButton();
    if (costText) costText->text = "Max";
  }
}

void UpgradeButton::EnableButton() {
  if (BGImage) BGImage->sprite = enableSp;
  if (upgradeButton) upgradeButton->interactable = true;
}

void UpgradeButton::DisableButton() {
  if (BGImage) BGImage->sprite = disableSp;
  if (upgradeButton) upgradeButton->interactable = false;
}

void UpgradeButton::ScaleAnim() {
  engine::Transform* t = transform();
  // Repeated clicks restart the pulse from the resting scale.
  engine::Tweens::Rewind(t);
  // The way back to scale 1 starts in a callback kPulseTime later, when the transform may be gone,
  // so it is held by a Ref and checked first.
  engine::Ref<engine::Transform> ref = t;
  engine::Tweens::DOScale(t, glm::vec3(kPulseScale), kPulseTime).SetEase(engine::Ease::Linear).OnComplete([ref] {
    if (ref) engine::Tweens::DOScale(ref.get(), glm::vec3(1.0f), kPulseTime).SetEase(engine::Ease::Linear);
  });
  Signals::HapticSignals::OnMediumHaptic().Raise();
}

}  // namespace Project::Zarnick
