#pragma once
// Sits on the runner beside its trigger and answers the runner passing a gate or entering the
// middle area with a sound; the trigger's own handling is untouched.
#include "engine/Component.h"

namespace Project::Zarnick {

class RunnerContactSounds : public engine::MonoBehaviour {
  ENGINE_COMPONENT(RunnerContactSounds, engine::MonoBehaviour)

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace Project::Zarnick
