/*
 * Clamps, blends and inversely blends vectors, by component except for one projection onto a line.
 */
#include "MathVector3.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace Stellkit {

glm::vec3 MathVector3::Clamp(glm::vec3 value, glm::vec3 min, glm::vec3 max) {
  glm::vec3 out = value;
  for (int i = 0; i < 3; ++i) {
    if (value[i] < min[i]) out[i] = min[i];
    else if (value[i] > max[i]) out[i] = max[i];
  }
  return out;
}

// Each component has its own ratio.
glm::vec3 MathVector3::LerpUnclamped(glm::vec3 min, glm::vec3 max, glm::vec3 ratio) { return min + (max - min) * ratio; }

glm::vec3 MathVector3::InverseLerp(glm::vec3 min, glm::vec3 max, glm::vec3 current) {
  glm::vec3 out(0.0f);
  for (int i = 0; i < 3; ++i)
    if (min[i] != max[i]) out[i] = std::clamp((current[i] - min[i]) / (max[i] - min[i]), 0.0f, 1.0f);
  return out;
}

float MathVector3::InverseLerpFloat(glm::vec3 min, glm::vec3 max, glm::vec3 current) {
  const glm::vec3 ab = max - min;
  // From (0,0,0) to (2,0,0), the point (3,5,0) gives 6 / 4 = 1.5; its offset across the line has
  // no effect.
  return glm::dot(current - min, ab) / glm::dot(ab, ab);
}

}  // namespace Stellkit
