#include "ui/EarnedCountUp.h"

#include <algorithm>
#include <cmath>

#include "engine/Format.h"
#include "engine/Time.h"
#include "flow/LevelEntity.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(EarnedCountUp)

void EarnedCountUp::OnEnable() { Signals::GameSignal::StopOnFinish().AddListener(this, &EarnedCountUp::OnPanelOpen); }

void EarnedCountUp::OnDisable() {
  Signals::GameSignal::StopOnFinish().RemoveListener(this, &EarnedCountUp::OnPanelOpen);
  counting_ = false;
}

void EarnedCountUp::OnPanelOpen() {
  // The count starts at this frame's end: until then the panel, still transparent, holds the
  // amount the interface manager wrote.
  counting_ = true;
  elapsed_ = 0.0f;
  level_ = _gameManager ? _gameManager->cLevel.get() : nullptr;
}

long long EarnedCountUp::Shown(long long earned, float elapsed, float duration) {
  if (duration <= 0.0f || elapsed >= duration) return earned;
  const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  return static_cast<long long>(std::floor(static_cast<double>(earned) * eased));
}

void EarnedCountUp::LateUpdate() {
  if (!counting_) return;
  const LevelEntity* level = _gameManager ? _gameManager->cLevel.get() : nullptr;
  if (!level || level != level_ || !winCurrencyText) {  // gone on to the next level: its earnings are the manager's
    counting_ = false;
    return;
  }
  const long long earned = static_cast<long long>(level->currency);
  winCurrencyText->text = engine::FormatInt(Shown(earned, elapsed_, CountTime));
  if (elapsed_ >= CountTime) counting_ = false;
  elapsed_ += engine::Time::unscaledDeltaTime;
}

}  // namespace Project::Zarnick
