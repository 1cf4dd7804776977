/*
 * Spins the object from the shared update signal, which it listens to only between OnEnable and
 * OnDisable, so a disabled blade stands still.
 */
#include "targets/ObstacleSaw.h"

#include <glm/vec3.hpp>

#include "engine/Time.h"
#include "engine/Transform.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ObstacleSaw)

using Signals::InputSignals;

void ObstacleSaw::OnEnable() { InputSignals::OnUpdate().AddListener(this, &ObstacleSaw::OnUpdate); }

void ObstacleSaw::OnDisable() { InputSignals::OnUpdate().RemoveListener(this, &ObstacleSaw::OnUpdate); }

void ObstacleSaw::OnUpdate() {
  // Scaling by deltaTime keeps the speed independent of frame rate: 180 degrees per second over a
  // 0.02 s tick turns 3.6 degrees, and dir -1 turns it the other way.
  transform()->Rotate(glm::vec3(0.0f, 0.0f, rotateSpeed * static_cast<float>(dir) * engine::Time::deltaTime), true);
}

}  // namespace Project::Zarnick
