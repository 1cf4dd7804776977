#include "targets/Gate.h"

#include <cmath>

#include "engine/Format.h"
#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Gate)

void Gate::AddAmount(int amountValue) {
  // Socket-power gates fill their slider instead; they have none yet, so a press does nothing.
  if (type == GateType::SocketPower) return;
  if (gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) {
    Amount += static_cast<float>(amountValue);
    if (AmountText) AmountText->text = "+" + engine::FormatFloat(Amount);
    return;
  }
  if (gatePositiveOrNegativeType != GatePositiveOrNegative::Negative) return;
  const float d = static_cast<float>(amountValue) - Amount;  // the shown -Amount plus the press
  if (d >= 0.0f) {
    gatePositiveOrNegativeType = GatePositiveOrNegative::Positive;
    if (RedGateObj) RedGateObj->SetActive(false);
    if (GreenGateObj) GreenGateObj->SetActive(true);
    if (AmountText) AmountText->text = "+" + engine::FormatFloat(d);
  } else if (AmountText) {
    AmountText->text = engine::FormatFloat(d);
  }
  Amount = std::fabs(d);
}

void Gate::GateAmountScaleAnim() {
  if (!AmountText) return;
  engine::Tweens::Rewind(AmountText.get());
  engine::Tweens::DOPunchScale(AmountText->transform(), glm::vec3(0.25f), 0.1f, 10, 1.0f).SetEase(engine::Ease::Linear);
}

}  // namespace Project::Zarnick
