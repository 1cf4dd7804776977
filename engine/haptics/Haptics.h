#pragma once
// Haptic impacts in three strengths. One backend serves the process: the headless one by
// default (it records each impact); the windowed host installs game-controller rumble. Each
// preset is one short rumble of the two motors, so every backend plays the same three feels.
#include <memory>
#include <vector>

namespace engine {

enum class HapticPreset { Soft, Medium, Heavy };

struct HapticPattern {
  float lowFrequency;   // strength of the low-frequency (heavy) motor, 0..1
  float highFrequency;  // strength of the high-frequency (light) motor, 0..1
  float seconds;
};

class HapticBackend {
 public:
  virtual ~HapticBackend() = default;
  virtual void Play(HapticPreset preset, const HapticPattern& pattern) = 0;
};

class HeadlessHapticBackend : public HapticBackend {
 public:
  struct Impact {
    HapticPreset preset;
    double time;  // unscaled seconds
  };
  void Play(HapticPreset preset, const HapticPattern& pattern) override;
  const std::vector<Impact>& impacts() const { return impacts_; }
  int Count(HapticPreset preset) const;
  void Clear() { impacts_.clear(); }

 private:
  std::vector<Impact> impacts_;
};

class Haptics {
 public:
  static void Play(HapticPreset preset);
  static const HapticPattern& Pattern(HapticPreset preset);
  static HapticBackend& backend();
  static void SetBackend(std::unique_ptr<HapticBackend> backend);  // null: a fresh headless one
  static HeadlessHapticBackend* headless();
};

}  // namespace engine
