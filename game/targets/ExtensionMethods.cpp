/*
 * Stateless helpers; both particle spawners go through SpawnAt and differ only in the position
 * they pass.
 */
#include "targets/ExtensionMethods.h"

#include <glm/vec2.hpp>

#include "ManagerPool.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace Project::Zarnick {

namespace {
// Does nothing without a template or when the pool returns none. The position is set before
// activation, so the effect does not start at its previous place.
void SpawnAt(engine::GameObject* particle, glm::vec3 pos) {
  if (!particle) return;
  engine::GameObject* fx = Stellkit::ManagerPool::Spawn(particle);
  if (!fx) return;
  fx->transform()->SetPosition(pos);
  fx->SetActive(true);
}
}  // namespace

void ExtensionMethods::SpawnWaveParticle(engine::GameObject* particle, glm::vec3 pos) {
  // A point at z 10 puts the wave at z 9.85.
  SpawnAt(particle, pos - glm::vec3(0.0f, 0.0f, 1.0f) * 0.15f);
}

void ExtensionMethods::SpawnParticle(engine::GameObject* particle, glm::vec3 pos) { SpawnAt(particle, pos); }

// Remap(5, 0, 10, 0, 100) gives 50, and an input of 12 gives 120. from1 and to1 must differ, as
// their difference is the divisor.
float ExtensionMethods::Remap(float value, float from1, float to1, float from2, float to2) {
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

std::vector<glm::vec3> ExtensionMethods::ToVector3Array(const std::vector<engine::Transform*>& transforms) {
  std::vector<glm::vec3> points(transforms.size(), glm::vec3(0.0f));
  for (size_t i = 0; i < transforms.size(); ++i)
    if (transforms[i]) points[i] = transforms[i]->position();
  return points;
}

bool ExtensionMethods::IsPointerOverUIObject() {
  const glm::vec3 pointer = engine::Input::mousePosition;
  return !engine::EventSystem::RaycastAll(glm::vec2(pointer.x, pointer.y)).empty();
}

}  // namespace Project::Zarnick
