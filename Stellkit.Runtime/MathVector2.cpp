/*
 * Converts degrees to radians and takes cosine and sine as x and y.
 */
#include "MathVector2.h"

#include <cmath>

namespace Stellkit {

glm::vec2 MathVector2::GetCirclePoint(float degree) {
  const float theta = degree * 0.017453292f;
  return {std::cos(theta), std::sin(theta)};
}

}  // namespace Stellkit
