#pragma once
// A gate on the road: its type, sign and amount, changed by every press of a button seated in
// its sockets. A negative gate pressed past zero turns positive (never back). A socket-power
// gate keeps its value in its slider instead. A locked gate shows its lock and gives the
// runner nothing; the runner breaks its planks away when it passes.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "targets/GateType.h"

namespace Project::Zarnick {

class GateSlider;
class LockEntity;

class Gate : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Gate, engine::MonoBehaviour, _gateSlider, type, gatePositiveOrNegativeType, Amount, GreenGateObj, RedGateObj,
                   BlueGateObj, ActiveGateMeshRenderer, IsLock, LockEntity, lockWoodIndex, DecText, AmountText, Canvas,
                   ButtonModelObj, Sockets, ParentAnimator)

  engine::Ref<GateSlider> _gateSlider;  // socket-power gates
  GateType type = GateType::FireRate;
  GatePositiveOrNegative gatePositiveOrNegativeType = GatePositiveOrNegative::Positive;
  float Amount = 0.0f;  // magnitude; the shown value is +Amount or -Amount by the sign
  engine::Ref<engine::GameObject> GreenGateObj;
  engine::Ref<engine::GameObject> RedGateObj;
  engine::Ref<engine::GameObject> BlueGateObj;
  engine::Ref<engine::MeshRenderer> ActiveGateMeshRenderer;  // the look chosen at set-up
  bool IsLock = false;
  engine::Ref<Project::Zarnick::LockEntity> LockEntity;
  int lockWoodIndex = 0;  // planks broken away so far
  engine::Ref<engine::Text> DecText;     // the type's name
  engine::Ref<engine::Text> AmountText;  // the signed amount
  engine::Ref<engine::GameObject> Canvas;
  engine::Ref<engine::GameObject> ButtonModelObj;  // socket-power gates
  engine::Ref<engine::GameObject> Sockets;
  engine::Ref<engine::Animator> ParentAnimator;

  void Start() override;

  void GateCustomize();
  void AddAmount(int amountValue);
  void GateAmountScaleAnim();
  void Close();
  // The runner passed a locked gate: the planks still in place fall away.
  void LockBreak();
};

}  // namespace Project::Zarnick

// Reflected links need the complete types where the gate is used.
#include "targets/GateSlider.h"
#include "targets/LockEntity.h"
