#pragma once
// Shared steps of the safe-area components.
#include <algorithm>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"

namespace Stellkit::detail {

inline float Lerp01(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Only objects of a scene that plays register: a template never does.
inline bool InPlayingScene(const engine::GameObject* go) {
  const engine::Scene* scene = go->scene();
  return scene && scene->playing() && !scene->name().empty();
}

}  // namespace Stellkit::detail
