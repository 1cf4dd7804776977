#pragma once
// Per-component vector maths.
#include <glm/vec3.hpp>

namespace Stellkit {

struct MathVector3 {
  static glm::vec3 Clamp(glm::vec3 value, glm::vec3 min, glm::vec3 max);
  static glm::vec3 LerpUnclamped(glm::vec3 min, glm::vec3 max, glm::vec3 ratio);
  // Per component 0..1 (0 where min equals max).
  static glm::vec3 InverseLerp(glm::vec3 min, glm::vec3 max, glm::vec3 current);
  // Parameter of the projection of `current` on the line min..max, not clamped; min != max.
  static float InverseLerpFloat(glm::vec3 min, glm::vec3 max, glm::vec3 current);
};

}  // namespace Stellkit
