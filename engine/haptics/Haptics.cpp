/*
 * Pairs each preset with its fixed rumble pattern and passes both to the one backend installed for
 * the process, which is a recording one until SetBackend replaces it.
 */
#include "engine/haptics/Haptics.h"

#include <algorithm>

#include "engine/Time.h"

namespace engine {

void HeadlessHapticBackend::Play(HapticPreset preset, const HapticPattern&) {
  impacts_.push_back({preset, Time::unscaledTimeAsDouble});
}

int HeadlessHapticBackend::Count(HapticPreset preset) const {
  return static_cast<int>(std::count_if(impacts_.begin(), impacts_.end(), [preset](const Impact& i) { return i.preset == preset; }));
}

namespace {
std::unique_ptr<HapticBackend>& Installed() {
  static auto* b = new std::unique_ptr<HapticBackend>(std::make_unique<HeadlessHapticBackend>());  // outlives every caller
  return *b;
}
}  // namespace

const HapticPattern& Haptics::Pattern(HapticPreset preset) {
  // Short taps, like a phone's light, medium and heavy impacts.
  static const HapticPattern soft{0.0f, 0.35f, 0.03f};
  static const HapticPattern medium{0.35f, 0.6f, 0.05f};
  static const HapticPattern heavy{0.8f, 1.0f, 0.08f};
  switch (preset) {
    case HapticPreset::Soft: return soft;
    case HapticPreset::Medium: return medium;
    // Heavy leaves the switch for the return below, so a value outside the enum also gets a valid
    // pattern.
    case HapticPreset::Heavy: break;
  }
  return heavy;
}

void Haptics::Play(HapticPreset preset) { backend().Play(preset, Pattern(preset)); }

HapticBackend& Haptics::backend() { return *Installed(); }

void Haptics::SetBackend(std::unique_ptr<HapticBackend> backend) {
  // The assignment destroys the previous backend, so a reference from backend() or a pointer from
  // headless() must not be kept across this call.
  Installed() = backend ? std::move(backend) : std::make_unique<HeadlessHapticBackend>();
}

// Null while a backend of another kind is installed.
HeadlessHapticBackend* Haptics::headless() { return dynamic_cast<HeadlessHapticBackend*>(Installed().get()); }

}  // namespace engine
