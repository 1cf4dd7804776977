#pragma once
// A gate on the road: its type, sign and amount, changed by every press of a button seated in
// its sockets. A negative gate pressed past zero turns positive.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "targets/GateType.h"

namespace Project::Zarnick {

class Gate : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Gate, engine::MonoBehaviour, type, gatePositiveOrNegativeType, Amount, IsLock, AmountText, GreenGateObj,
                   RedGateObj)

  GateType type = GateType::FireRate;
  GatePositiveOrNegative gatePositiveOrNegativeType = GatePositiveOrNegative::Positive;
  float Amount = 0.0f;
  bool IsLock = false;
  engine::Ref<engine::Text> AmountText;
  engine::Ref<engine::GameObject> GreenGateObj;
  engine::Ref<engine::GameObject> RedGateObj;

  void AddAmount(int amountValue);
  void GateAmountScaleAnim();
};

}  // namespace Project::Zarnick
