/*
 * Maps normalised time to eased progress with one closed formula per curve; a value outside the
 * enum falls past the switch and returns t unchanged, as Linear does.
 */
#include "engine/tween/Ease.h"

namespace engine {

float Evaluate(Ease ease, float t, float overshoot) {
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
