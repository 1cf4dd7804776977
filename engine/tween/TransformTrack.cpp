#include "engine/tween/TransformTrack.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

#include "engine/Transform.h"
#include "engine/tween/TweenValue.h"

namespace engine {
namespace {

glm::vec3 Snap(glm::vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

glm::vec3 GetPosition(uint32_t slot, bool local) {
  return local ? Transform::PoseAt(slot).position : Transform::PositionOf(slot);
}

void SetPosition(uint32_t slot, bool local, glm::vec3 p) {
  if (local) Transform::WriteLocalPosition(slot, p);
  else Transform::WritePosition(slot, p);
}

TransformTrack Base(TransformTrack::Kind kind, const Transform* t) {
  TransformTrack track;
  track.kind = kind;
  track.slot = t->poseSlot();
  return track;
}

}  // namespace

TransformTrack TransformTrack::Move(const Transform* t, glm::vec3 to, bool local, bool snapping) {
  TransformTrack track = Base(Kind::Move, t);
  track.end = to;
  track.local = local;
  track.snapping = snapping;
  return track;
}

TransformTrack TransformTrack::MoveAxis(const Transform* t, int axis, float to, bool local, bool snapping) {
  TransformTrack track = Base(Kind::MoveAxis, t);
  track.axis = static_cast<uint8_t>(axis);
  track.end.x = to;
  track.local = local;
  track.snapping = snapping;
  return track;
}

TransformTrack TransformTrack::Jump(const Transform* t, glm::vec3 to, float power, int jumps, bool local, bool snapping) {
  TransformTrack track = Base(Kind::Jump, t);
  track.end = to;
  track.a = power;
  track.n = std::max(jumps, 1);
  track.local = local;
  track.snapping = snapping;
  return track;
}

TransformTrack TransformTrack::Scale(const Transform* t, glm::vec3 to) {
  TransformTrack track = Base(Kind::Scale, t);
  track.end = to;
  return track;
}

TransformTrack TransformTrack::Punch(const Transform* t, bool position, glm::vec3 punch, int vibrato, float elasticity) {
  TransformTrack track = Base(Kind::Punch, t);
  track.local = position;
  track.end = punch;
  track.n = 2 * std::max(vibrato, 1);
  track.a = std::clamp(elasticity, 0.0f, 1.0f);
  return track;
}

void TransformTrack::Begin() {
  const TransformPose& pose = Transform::PoseAt(slot);
  switch (kind) {
    case Kind::Move:
    case Kind::Jump: start = GetPosition(slot, local); break;
    case Kind::MoveAxis: start.x = GetPosition(slot, local)[axis]; break;
    case Kind::Scale: start = pose.scale; break;
    case Kind::Punch: start = local ? pose.position : pose.scale; break;
    case Kind::None: break;
  }
}

void TransformTrack::Apply(float eased) {
  switch (kind) {
    case Kind::Move: {
      const glm::vec3 p = tweenvalue::Lerp(start, end, eased);
      SetPosition(slot, local, snapping ? Snap(p) : p);
      break;
    }
    case Kind::MoveAxis: {
      const float v = tweenvalue::Lerp(start.x, end.x, eased);
      glm::vec3 p = GetPosition(slot, local);
      p[axis] = snapping ? std::round(v) : v;
      SetPosition(slot, local, p);
      break;
    }
    case Kind::Jump: {
      // Straight from start to end along the ease, plus hops on y: h * 4f(1 - f) with f the
      // progress within the current hop.
      glm::vec3 p = tweenvalue::Lerp(start, end, eased);
      if (eased > 0.0f && eased < 1.0f) {
        const float x = eased * static_cast<float>(n);
        const float f = x - std::floor(x);
        p.y += a * 4.0f * f * (1.0f - f);
      }
      SetPosition(slot, local, snapping ? Snap(p) : p);
      break;
    }
    case Kind::Scale: Transform::WriteLocalScale(slot, tweenvalue::Lerp(start, end, eased)); break;
    case Kind::Punch: {
      // n half-swings; swing j goes out to amplitude (1 - j / n) and back, forward swings
      // towards +punch, backward ones scaled by the elasticity. Ends exactly at the start.
      glm::vec3 v = start;
      if (eased > 0.0f && eased < 1.0f) {
        const float x = eased * static_cast<float>(n);
        const int j = static_cast<int>(x);
        const float within = x - static_cast<float>(j);
        float amplitude = 1.0f - static_cast<float>(j) / static_cast<float>(n);
        if (j % 2 == 1) amplitude *= -a;
        v = start + end * (amplitude * std::sin(std::numbers::pi_v<float> * within));
      }
      if (local) Transform::WriteLocalPosition(slot, v);
      else Transform::WriteLocalScale(slot, v);
      break;
    }
    case Kind::None: break;
  }
}

void TransformTrack::Restore() {
  switch (kind) {
    case Kind::Move: SetPosition(slot, local, snapping ? Snap(start) : start); break;
    case Kind::MoveAxis: {
      glm::vec3 p = GetPosition(slot, local);
      p[axis] = snapping ? std::round(start.x) : start.x;
      SetPosition(slot, local, p);
      break;
    }
    case Kind::Jump: SetPosition(slot, local, start); break;
    case Kind::Scale: Transform::WriteLocalScale(slot, start); break;
    case Kind::Punch:
      if (local) Transform::WriteLocalPosition(slot, start);
      else Transform::WriteLocalScale(slot, start);
      break;
    case Kind::None: break;
  }
}

std::optional<float> TransformTrack::Distance() const {
  switch (kind) {
    case Kind::Move:
    case Kind::Jump:
    case Kind::Scale: return glm::length(end - start);
    case Kind::MoveAxis: return std::fabs(end.x - start.x);
    case Kind::Punch:
    case Kind::None: break;
  }
  return std::nullopt;
}

}  // namespace engine
