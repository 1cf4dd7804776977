/*
 * Picks the line of text for a gate from its type, sign and lock each frame, and writes it to the
 * label when it differs.
 */
#include "ui/GateLabel.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GateLabel)

std::string_view GateLabel::Describe(GateType type, GatePositiveOrNegative sign, bool locked) {
  // The lock is tested first, as it overrides both type and sign.
  if (locked) return "LOCKED: NO EFFECT";
  const bool good = sign == GatePositiveOrNegative::Positive;
  switch (type) {
    case GateType::FireRate: return good ? "FASTER SHOTS" : "SLOWER: SHOOT IT!";
    case GateType::Range: return good ? "LONGER RANGE" : "SHORTER: SHOOT IT!";
    // This type reads the same for either sign.
    case GateType::SocketPower: return "STRONGER BUTTONS";
  }
  return {};
}

void GateLabel::Update() {
  if (!label) return;
  const std::string_view text =
      gate ? Describe(gate->type, gate->gatePositiveOrNegativeType, gate->IsLock) : std::string_view(fixedText);
  // Writing only on a difference avoids assigning the text again every frame.
  if (label->text != text) label->text = text;
}

}  // namespace Project::Zarnick
