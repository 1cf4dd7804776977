#pragma once
// The game's small helpers: pooled effects at a point, a linear remap, transforms to positions,
// and whether the pointer is over the interface.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace Project::Zarnick {

class ExtensionMethods {
 public:
  // An effect from the pool, 0.15 units in front of `pos` towards the runner (so a wave on a
  // button face is not hidden inside it), then activated; the effect returns itself.
  static void SpawnWaveParticle(engine::GameObject* particle, glm::vec3 pos);
  // The same, exactly at `pos`.
  static void SpawnParticle(engine::GameObject* particle, glm::vec3 pos);
  // Maps value from [from1, to1] onto [from2, to2]; no clamping.
  static float Remap(float value, float from1, float to1, float from2, float to2);
  // World positions, in order; a null entry gives the origin, so the result lines up with the input.
  static std::vector<glm::vec3> ToVector3Array(const std::vector<engine::Transform*>& transforms);
  // True when an interface element that blocks the pointer lies under the pointer (the mouse,
  // or the first touch).
  static bool IsPointerOverUIObject();
};

}  // namespace Project::Zarnick
