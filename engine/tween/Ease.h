#pragma once
// Easing curves on normalised time t in [0, 1]. Every curve maps 0 to 0 and 1 to 1 exactly,
// so a tween's last frame lands on its end value without rounding drift.
namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,    // the default ease of tweens that set none
  InOutQuad,  // 2t² below one half, 1 - (-2t + 2)² / 2 above
  OutBack,    // overshoots past 1 before settling; overshoot 1.70158 unless set
};

inline constexpr float kDefaultBackOvershoot = 1.70158f;

float Evaluate(Ease ease, float t, float overshoot = kDefaultBackOvershoot);

}  // namespace engine
