/*
 * Samples keyframed curves and works out how long a clip plays. OnEnable has to sort first:
 * Evaluate searches the keys by halving and duration takes the last key as the latest.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_TYPE(AnimationClip)

glm::vec3 AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return glm::vec3(0.0f);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The early returns leave t strictly inside the keys, so next has a key before it. With keys at
  // 0 and 0.15, t = 0.05 gives f = 1/3, which Smooth eases to about 0.26.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  float span = b.time - a.time;
  float f = span > 0 ? (t - a.time) / span : 1.0f;
  switch (interpolation) {
    case KeyInterpolation::Step: return a.value;
    case KeyInterpolation::Smooth: f = f * f * (3 - 2 * f); break;
    case KeyInterpolation::Linear: break;
  }
  return a.value + (b.value - a.value) * f;
}

float AnimationClip::duration() const {
  if (length > 0) return length;
  float end = 0;
  for (const auto& c : curves)
    if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
  for (const auto& e : events) end = std::max(end, e.time);
  return end;
}

bool AnimationClip::Animates(const std::string& path, AnimatedProperty property) const {
  return std::any_of(curves.begin(), curves.end(),
                     [&](const AnimationCurve& c) { return c.path == path && c.property == property; });
}

// The sort is stable, so events at the same time keep the order of the file.
void AnimationClip::OnEnable() {
  // Files list keys as authors write them; evaluation needs them in time order.
  for (auto& c : curves)
    std::stable_sort(c.keys.begin(), c.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  std::stable_sort(events.begin(), events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

}  // namespace engine
