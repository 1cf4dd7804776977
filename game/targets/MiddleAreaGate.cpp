/*
 * Passes press amounts from the signal channel to the slider and switches the gate's parts off
 * when it closes. It listens only while enabled, and Start loads the slider's current stage so
 * that the labels show it.
 */
#include "targets/MiddleAreaGate.h"

#include "flow/Signals.h"
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(MiddleAreaGate)

using Signals::GateSignals;

void MiddleAreaGate::Start() {
  if (GateSlider) GateSlider->SliderSetData();
}

void MiddleAreaGate::OnEnable() {
  GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().AddListener(this, &MiddleAreaGate::AddAmount);
}

void MiddleAreaGate::OnDisable() {
  // Names the same object and method that OnEnable added, so a disabled gate takes no presses from
  // the channel.
  GateSignals::CollectableButtonClick_IncreaseSliderMiddleGate().RemoveListener(this, &MiddleAreaGate::AddAmount);
}

void MiddleAreaGate::AddAmount(int amountValue) {
  if (GateSlider) GateSlider->SliderIncrease(amountValue);
}

void MiddleAreaGate::ColliderDeactive() {
  if (_collider) _collider->SetEnabled(false);
}

void MiddleAreaGate::CloseGate() {
  if (_collider) _collider->SetEnabled(false);
  if (Canvas) Canvas->SetActive(false);
  if (Sockets) Sockets->SetActive(false);  // the seated buttons stop with them
  if (GateMeshRenderer)
    if (engine::Material* m = GateMeshRenderer->material()) m->SetFloat("_Float1", 0.0f);
}

}  // namespace Project::Zarnick
