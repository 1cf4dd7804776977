#pragma once
// The game's small helpers: pooled effects at a point, a linear remap, positions of
// transforms, and whether the pointer is over the interface.
#include <glm/vec3.hpp>
#include <vector>

#include "engine/GameObject.h"

namespace Project::Zarnick {

class ExtensionMethods {
 public:
  // The effect returns itself to the pool.
  static void SpawnWaveParticle(engine::GameObject* particle, glm::vec3 pos);  // 0.15 towards the runner
  static void SpawnParticle(engine::GameObject* particle, glm::vec3 pos);
  // Not clamped.
  static float Remap(float value, float from1, float to1, float from2, float to2);
  static std::vector<glm::vec3> ToVector3Array(const std::vector<engine::Transform*>& transforms);
  static bool IsPointerOverUIObject();
};

}  // namespace Project::Zarnick
