#pragma once
// A slider's last stage is there so that the list never runs out: it holds a target no run can
// fill. Showing it as "3/1200" reads as broken, so once the slider has reached it, the panel
// shows the number reached as the maximum: the target number and the fill count give way to
// "MAX" and the bar stands full.
#include "engine/Component.h"
#include "targets/GateSlider.h"

namespace Project::Zarnick {

class SliderFinalStage : public engine::MonoBehaviour {
  ENGINE_COMPONENT(SliderFinalStage, engine::MonoBehaviour, slider, MaxText)

  engine::Ref<GateSlider> slider;
  std::string MaxText = "MAX";

  // After the frame's presses and fills, which rewrite the texts.
  void LateUpdate() override;
  bool AtFinalStage() const;
};

}  // namespace Project::Zarnick
