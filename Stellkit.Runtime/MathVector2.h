#pragma once
#include <glm/vec2.hpp>

namespace Stellkit {

struct MathVector2 {
  // The point at `degree` on the unit circle, counter-clockwise from +X.
  static glm::vec2 GetCirclePoint(float degree);
};

}  // namespace Stellkit
