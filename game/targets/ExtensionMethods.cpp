#include "targets/ExtensionMethods.h"

#include "ManagerPool.h"
#include "engine/ui/EventSystem.h"

namespace Project::Zarnick {

namespace {

void SpawnAt(engine::GameObject* particle, glm::vec3 pos) {
  engine::GameObject* effect = Stellkit::ManagerPool::Spawn(particle);
  if (!effect) return;
  effect->transform()->SetPosition(pos);
  effect->SetActive(true);
}

}  // namespace

void ExtensionMethods::SpawnWaveParticle(engine::GameObject* particle, glm::vec3 pos) {
  SpawnAt(particle, pos - glm::vec3(0.0f, 0.0f, 1.0f) * 0.15f);
}

void ExtensionMethods::SpawnParticle(engine::GameObject* particle, glm::vec3 pos) { SpawnAt(particle, pos); }

float ExtensionMethods::Remap(float value, float from1, float to1, float from2, float to2) {
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

std::vector<glm::vec3> ExtensionMethods::ToVector3Array(const std::vector<engine::Transform*>& transforms) {
  std::vector<glm::vec3> out;
  out.reserve(transforms.size());
  for (const engine::Transform* t : transforms) out.push_back(t ? t->position() : glm::vec3(0.0f));
  return out;
}

bool ExtensionMethods::IsPointerOverUIObject() { return engine::EventSystem::IsPointerOverGameObject(); }

}  // namespace Project::Zarnick
