/*
 * Does its arithmetic in float and converts the result to int.
 */
#include "MathInt.h"

#include <algorithm>
#include <cmath>

#include "engine/Format.h"

namespace Stellkit {

int MathInt::LerpUnclamped(float a, float b, float t) {
  const float v = a + (b - a) * t;
  return engine::RoundToEven(v);
}

int MathInt::Repeat(int value, int lenght) {
  const float v = static_cast<float>(value);
  const float len = static_cast<float>(lenght);
  // Flooring makes negative values wrap upwards: -1 with a length of 5 gives -1 + 5 = 4.
  const float r = std::clamp(v - std::floor(v / len) * len, 0.0f, len);
  return static_cast<int>(r);
}

}  // namespace Stellkit
