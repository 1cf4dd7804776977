#include "ui/FirstTouchHint.h"

#include <cmath>

#include "engine/Time.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(FirstTouchHint)

bool FirstTouchHint::ShouldShow() const {
  if (!_playerMovement || !_playerMovement->firstTouch) return false;
  return !gameData || gameData->playerLevel < LevelsWithHint;
}

void FirstTouchHint::Update() {
  const bool show = ShouldShow();
  if (hint && hint->activeSelf() != show) hint->SetActive(show);
  if (!show || !hand) {
    clock_ = 0.0f;
    return;
  }
  clock_ += engine::Time::unscaledDeltaTime;
  const float period = SwingTime > 0.0f ? SwingTime : 1.0f;
  // Through the setter: a field written directly waits for a full layout pass.
  hand->SetAnchoredPosition({SwingWidth * std::sin(6.2831853f * clock_ / period), hand->anchoredPosition.y});
}

}  // namespace Project::Zarnick
