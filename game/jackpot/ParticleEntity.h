#pragma once
// On every pooled effect: gives the effect back to the pool `timer` seconds (game time) after
// it comes into play.
#include "engine/Component.h"

namespace Project::Zarnick {

class ParticleEntity : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ParticleEntity, engine::MonoBehaviour, timer)

  float timer = 1.5f;

  // Scheduled at every enabling, not only the first start: an effect taken from the pool
  // again would otherwise stay in the scene for good.
  void OnEnable() override;
  void OnDisable() override;
  void ToPool();
};

}  // namespace Project::Zarnick
