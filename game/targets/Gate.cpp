/*
 * Keeps a gate's look and number in step with its type and sign. GateCustomize sets the look at
 * Start, and AddAmount then sends each press to the slider of a SocketPower gate or into Amount
 * for the others. Amount holds the size only; the sign lives in gatePositiveOrNegativeType.
 */
#include "targets/Gate.h"

#include <cmath>
#include <string>

#include "engine/Format.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "targets/GateSlider.h"
#include "targets/LockEntity.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Gate)

namespace {

// The type's name as the enumeration spells it.
std::string TypeName(GateType type) {
  const auto& names = engine::EnumNames<GateType>::names();
  const auto i = static_cast<size_t>(type);
  // A value outside the enumeration gives an empty name; a negative one becomes a huge index and
  // fails the same test.
  return i < names.size() ? names[i] : std::string();
}

void Show(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

}  // namespace

void Gate::Start() { GateCustomize(); }

void Gate::GateCustomize() {
  Show(GreenGateObj, false);
  Show(BlueGateObj, false);
  Show(ButtonModelObj, false);
  if (LockEntity) LockEntity->gameObject()->SetActive(IsLock);

  // Shows one look and remembers its renderer, which Close uses later. A missing look clears the
  // renderer.
  auto take = [this](engine::GameObject* look) {
    Show(look, true);
    ActiveGateMeshRenderer = look ? look->GetComponent<engine::MeshRenderer>() : nullptr;
  };

  // A SocketPower gate shows its slider and button model instead of texts. The return matters: the
  // code below would hide the slider and bring the amount back.
  if (type == GateType::SocketPower) {
    take(BlueGateObj);
    if (DecText) DecText->SetEnabled(false);
    if (AmountText) AmountText->SetEnabled(false);
    Show(ButtonModelObj, true);
    if (_gateSlider) _gateSlider->SliderPanelIsActive(true);
    return;
  }

  if (_gateSlider) _gateSlider->SliderPanelIsActive(false);
  if (AmountText) AmountText->SetEnabled(true);
  if (gatePositiveOrNegativeType == GatePositiveOrNegative::Negative) {
    take(RedGateObj);
    if (AmountText) AmountText->text = "-" + engine::FormatFloat(Amount);
  } else if (gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) {
    take(GreenGateObj);
    if (AmountText) AmountText->text = "+" + engine::FormatFloat(Amount);
  }
  if (DecText) {
    DecText->SetEnabled(true);
    DecText->text = TypeName(type);
  }
}

void Gate::AddAmount(int amountValue) {
  if (type == GateType::SocketPower) {
    if (_gateSlider) _gateSlider->SliderIncrease(amountValue);
    return;
  }
  if (gatePositiveOrNegativeType == GatePositiveOrNegative::Positive) {
    Amount += static_cast<float>(amountValue);
    if (AmountText) AmountText->text = "+" + engine::FormatFloat(Amount);
    return;
  }
  if (gatePositiveOrNegativeType != GatePositiveOrNegative::Negative) return;
  // With Amount 5, a press of 3 gives -2: the gate stays negative and Amount becomes 2. A press of
  // 8 gives 3, so it turns positive with Amount 3. A press of 5 gives 0, which also counts as
  // positive.
  const float d = static_cast<float>(amountValue) - Amount;  // the shown -Amount plus the press
  if (d >= 0.0f) {
    gatePositiveOrNegativeType = GatePositiveOrNegative::Positive;
    Show(RedGateObj, false);
    Show(GreenGateObj, true);
    if (AmountText) AmountText->text = "+" + engine::FormatFloat(d);
  } else if (AmountText) {
    // No sign is added here because d is below zero and brings its own minus.
    AmountText->text = engine::FormatFloat(d);
  }
  Amount = std::fabs(d);
}

void Gate::GateAmountScaleAnim() {
  if (!AmountText) return;
  engine::Tweens::Rewind(AmountText.get());
  engine::Tweens::DOPunchScale(AmountText->transform(), glm::vec3(0.25f), 0.1f, 10, 1.0f).SetEase(engine::Ease::Linear);
}

// The gate object itself stays active; its collider goes off, so it takes no further contacts.
void Gate::Close() {
  if (ParentAnimator) ParentAnimator->SetEnabled(false);
  if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(false);
  Show(Canvas, false);
  Show(ButtonModelObj, false);
  Show(Sockets, false);  // the seated buttons stop pressing with them
  if (ActiveGateMeshRenderer)
    if (engine::Material* m = ActiveGateMeshRenderer->material()) m->SetFloat("_Float1", 0.0f);
}

void Gate::LockBreak() {
  if (!LockEntity) return;
  const int count = static_cast<int>(LockEntity->LockWoodList.size());
  // Drops the remaining pieces in list order. The index is a field, so the loop carries on from
  // where it stands and a repeated call does not drop the same piece again.
  for (; lockWoodIndex < count; ++lockWoodIndex) LockEntity->LockWoodFallDown(lockWoodIndex);
}

}  // namespace Project::Zarnick
