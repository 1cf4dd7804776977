#pragma once
// Easing curves on normalised time t in [0, 1]. Every curve maps 0 to 0 and 1 to 1 exactly,
// so a tween's last frame lands on its end value without rounding drift.
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,    // the default ease of tweens that set none
  InOutQuad,  // 2t² below one half, 1 - (-2t + 2)² / 2 above
  OutBack,    // overshoots past 1 before settling; overshoot 1.70158 unless set
};

inline constexpr float kDefaultBackOvershoot = 1.70158f;

// Inline: the tween step calls it for every tween of every frame.
inline float Evaluate(Ease ease, float t, float overshoot = kDefaultBackOvershoot) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: {
      if (t < 0.5f) return 2.0f * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u / 2.0f;
    }
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + (overshoot + 1.0f) * u * u * u + overshoot * u * u;
    }
  }
  return t;
}

}  // namespace engine
