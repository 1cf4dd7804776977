#pragma once
// The write of a transform track for an eased progress and the capture of its start value,
// inline: the tween step makes one for every running transform tween of every frame, into the
// pose it found a batch ahead. Used by the step and by TransformTrack.
#include <bit>
#include <cmath>
#include <cstdint>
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

// The write for an eased progress into the track's pose, found by the caller (the tween step
// finds it a batch ahead): world positions through the parent's inverse of the moment (as
// Transform::WritePosition).
[[gnu::always_inline]] inline void ApplyTrack(const TransformTrack& track, TransformPose& pose, float eased) {
  using Kind = TransformTrack::Kind;
  using namespace trackwrite;
  const uint32_t slot = track.slot;
  glm::vec3 p;
  switch (track.kind) {
    case Kind::Scale: Transform::WriteLocalScale(pose, slot, tweenvalue::Lerp(track.start, track.end, eased)); return;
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
      return;
    }
    case Kind::Move:
      p = tweenvalue::Lerp(track.start, track.end, eased);
      if (track.snapping) p = Snap(p);
      break;
    case Kind::Jump:
      // Straight from start to end along the ease, plus hops on y: h * 4f(1 - f) with f the
      // progress within the current hop.
      p = tweenvalue::Lerp(track.start, track.end, eased);
      if (eased > 0.0f && eased < 1.0f) {
        const float x = eased * static_cast<float>(track.n);
        const float f = x - static_cast<float>(static_cast<int64_t>(x));  // x > 0
        p.y += track.a * 4.0f * f * (1.0f - f);
      }
      if (track.snapping) p = Snap(p);
      break;
    case Kind::MoveAxis: {
      const float v = tweenvalue::Lerp(track.start.x, track.end.x, eased);
      p = track.local ? pose.position : Transform::PositionOf(slot);
      p[track.axis] = track.snapping ? std::round(v) : v;
      break;
    }
    case Kind::None: return;
  }
  if (!track.local && pose.parent) p = pose.parent->InverseTransformPoint(p);
  Transform::WriteLocalPosition(pose, slot, p);
}

[[gnu::always_inline]] inline void ApplyTrack(const TransformTrack& track, float eased) {
  ApplyTrack(track, Transform::PoseAt(track.slot), eased);
}

// The start value of a track, captured from its pose (the track's slot's) when the tween starts.
[[gnu::always_inline]] inline void BeginTrack(TransformTrack& track, const TransformPose& pose) {
  using Kind = TransformTrack::Kind;
  const auto position = [&] { return track.local || !pose.parent ? pose.position : pose.parent->TransformPoint(pose.position); };
  switch (track.kind) {
    case Kind::Move:
    case Kind::Jump: track.start = position(); break;
    case Kind::MoveAxis: track.start.x = position()[track.axis]; break;
    case Kind::Scale: track.start = pose.scale; break;
    case Kind::Punch: track.start = track.local ? pose.position : pose.scale; break;
    case Kind::None: break;
  }
}

// Whether an eased progress lies strictly between the ends, where no value lands on an end
// exactly: one comparison of the bits (positive floats order as their bits; NaN is outside).
inline bool Inside(float eased) { return std::bit_cast<uint32_t>(eased) - 1u < std::bit_cast<uint32_t>(1.0f) - 1u; }

namespace trackwrite {
// start + (end - start) * eased, as tweenvalue::Lerp for a progress Inside the ends.
[[gnu::always_inline]] inline glm::vec3 Between(const glm::vec3& a, const glm::vec3& b, float eased) {
  return {a.x + (b.x - a.x) * eased, a.y + (b.y - a.y) * eased, a.z + (b.z - a.z) * eased};
}
[[gnu::always_inline]] inline void WritePositionIn(TransformPose& pose, uint32_t slot, bool local, glm::vec3 p) {
  if (!local && pose.parent) p = pose.parent->InverseTransformPoint(p);
  Transform::WriteLocalPosition(pose, slot, p);
}
}  // namespace trackwrite

// ApplyTrack for a progress Inside the ends, for the kinds nearly every running tween is (no
// snapping, not one axis): the same values, without the tests for the ends. Returns false,
// having written nothing, for any other track.
[[gnu::always_inline]] inline bool ApplyTrackInside(const TransformTrack& track, TransformPose& pose, float eased) {
  using Kind = TransformTrack::Kind;
  using namespace trackwrite;
  const uint32_t slot = track.slot;
  switch (track.kind) {
    case Kind::Scale: Transform::WriteLocalScale(pose, slot, Between(track.start, track.end, eased)); return true;
    case Kind::Move:
      if (track.snapping) return false;
      WritePositionIn(pose, slot, track.local, Between(track.start, track.end, eased));
      return true;
    case Kind::Jump: {
      if (track.snapping) return false;
      glm::vec3 p = Between(track.start, track.end, eased);
      const float x = eased * static_cast<float>(track.n);
      const float f = x - static_cast<float>(static_cast<int64_t>(x));  // x > 0
      p.y += track.a * 4.0f * f * (1.0f - f);
      WritePositionIn(pose, slot, track.local, p);
      return true;
    }
    case Kind::Punch: {
      const float x = eased * static_cast<float>(track.n);
      const int j = static_cast<int>(x);
      const float within = x - static_cast<float>(j);
      float amplitude = 1.0f - static_cast<float>(j) / static_cast<float>(track.n);
      if (j % 2 == 1) amplitude *= -track.a;
      const float w = amplitude * SinPi(within);
      const glm::vec3 v(track.start.x + track.end.x * w, track.start.y + track.end.y * w, track.start.z + track.end.z * w);
      if (track.local) Transform::WriteLocalPosition(pose, slot, v);
      else Transform::WriteLocalScale(pose, slot, v);
      return true;
    }
    case Kind::MoveAxis:
    case Kind::None: break;
  }
  return false;
}

}  // namespace engine
