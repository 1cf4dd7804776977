#include "ui/GateLabel.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GateLabel)

std::string GateLabel::Describe(GateType type, GatePositiveOrNegative sign, bool locked) {
  if (locked) return "LOCKED: NO EFFECT";
  const bool good = sign == GatePositiveOrNegative::Positive;
  switch (type) {
    case GateType::FireRate: return good ? "FASTER SHOTS" : "SLOWER: SHOOT IT!";
    case GateType::Range: return good ? "LONGER RANGE" : "SHORTER: SHOOT IT!";
    case GateType::SocketPower: return "STRONGER BUTTONS";
  }
  return {};
}

void GateLabel::Update() {
  if (!label) return;
  std::string text = gate ? Describe(gate->type, gate->gatePositiveOrNegativeType, gate->IsLock) : fixedText;
  if (label->text != text) label->text = std::move(text);
}

}  // namespace Project::Zarnick
