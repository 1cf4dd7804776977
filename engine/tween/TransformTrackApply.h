#pragma once
// The write of a transform track for an eased progress, inline: the tween step makes one for
// every running transform tween of every frame. Used by the step and by TransformTrack.
#include <cmath>
#include <numbers>

#include "engine/Transform.h"
#include "engine/tween/TransformTrack.h"
#include "engine/tween/TweenValue.h"

namespace engine::trackwrite {

inline glm::vec3 Snap(glm::vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

inline glm::vec3 GetPosition(uint32_t slot, bool local) {
  return local ? Transform::PoseAt(slot).position : Transform::PositionOf(slot);
}

inline void SetPosition(uint32_t slot, bool local, glm::vec3 p) {
  if (local) Transform::WriteLocalPosition(slot, p);
  else Transform::WritePosition(slot, p);
}

// sin(pi x) for x in [0, 1], to within a float's rounding: the punch's swing, for every punch
// of every frame (the library's sinf costs as much as the rest of the punch's step). Only
// multiplications and additions: a division's latency, five times over in one chain, made
// this series most of a punch's step.
inline float SinPi(float x) {
  const float y = x < 0.5f ? x : 1.0f - x;  // sin(pi x) = sin(pi (1 - x))
  const float z = std::numbers::pi_v<float> * y;
  const float z2 = z * z;
  // Taylor series to z^11; the first term left out is below 6e-8 for z <= pi / 2.
  constexpr float c3 = -1.0f / 6.0f, c5 = 1.0f / 120.0f, c7 = -1.0f / 5040.0f, c9 = 1.0f / 362880.0f, c11 = -1.0f / 39916800.0f;
  return z + z * z2 * (c3 + z2 * (c5 + z2 * (c7 + z2 * (c9 + z2 * c11))));
}

}  // namespace engine::trackwrite

namespace engine {

// One pose look-up per write: the pose is found once and written in place, world positions
// through the parent's inverse (as Transform::WritePosition).
[[gnu::always_inline]] inline void ApplyTrack(const TransformTrack& track, float eased) {
  using Kind = TransformTrack::Kind;
  using namespace trackwrite;
  const uint32_t slot = track.slot;
  TransformPose& pose = Transform::PoseAt(slot);
  const auto setPosition = [&](glm::vec3 p) {
    if (!track.local && pose.parent) p = pose.parent->InverseTransformPoint(p);
    Transform::WriteLocalPosition(pose, slot, p);
  };
  switch (track.kind) {
    case Kind::Move: {
      const glm::vec3 p = tweenvalue::Lerp(track.start, track.end, eased);
      setPosition(track.snapping ? Snap(p) : p);
      break;
    }
    case Kind::MoveAxis: {
      const float v = tweenvalue::Lerp(track.start.x, track.end.x, eased);
      glm::vec3 p = track.local ? pose.position : Transform::PositionOf(slot);
      p[track.axis] = track.snapping ? std::round(v) : v;
      setPosition(p);
      break;
    }
    case Kind::Jump: {
      // Straight from start to end along the ease, plus hops on y: h * 4f(1 - f) with f the
      // progress within the current hop.
      glm::vec3 p = tweenvalue::Lerp(track.start, track.end, eased);
      if (eased > 0.0f && eased < 1.0f) {
        const float x = eased * static_cast<float>(track.n);
        const float f = x - static_cast<float>(static_cast<int64_t>(x));  // x > 0
        p.y += track.a * 4.0f * f * (1.0f - f);
      }
      setPosition(track.snapping ? Snap(p) : p);
      break;
    }
    case Kind::Scale: Transform::WriteLocalScale(pose, slot, tweenvalue::Lerp(track.start, track.end, eased)); break;
    case Kind::Punch: {
      // n half-swings; swing j goes out to amplitude (1 - j / n) and back, forward swings
      // towards +punch, backward ones scaled by the elasticity. Ends exactly at the start.
      glm::vec3 v = track.start;
      if (eased > 0.0f && eased < 1.0f) {
        const float x = eased * static_cast<float>(track.n);
        const int j = static_cast<int>(x);
        const float within = x - static_cast<float>(j);
        float amplitude = 1.0f - static_cast<float>(j) / static_cast<float>(track.n);
        if (j % 2 == 1) amplitude *= -track.a;
        v = track.start + track.end * (amplitude * SinPi(within));
      }
      if (track.local) Transform::WriteLocalPosition(pose, slot, v);
      else Transform::WriteLocalScale(pose, slot, v);
      break;
    }
    case Kind::None: break;
  }
}

}  // namespace engine
