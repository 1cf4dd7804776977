#pragma once
// A line on a gate that tells a new player what passing it does ("FASTER SHOTS", "SHORTER:
// SHOOT IT!"), short enough for two gates side by side. It follows the gate's sign, so a red gate shot green says so at once.
// Without a gate it shows its own fixed text (the middle area, which is no gate).
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/ui/Graphic.h"
#include "targets/Gate.h"

namespace Project::Zarnick {

class GateLabel : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GateLabel, engine::MonoBehaviour, gate, label, fixedText)

  engine::Ref<Gate> gate;
  engine::Ref<engine::Text> label;
  std::string fixedText;

  void Start() override { Update(); }
  void Update() override;

  // A literal: comparing it with the label each frame allocates nothing.
  static std::string_view Describe(GateType type, GatePositiveOrNegative sign, bool locked);
};

}  // namespace Project::Zarnick
