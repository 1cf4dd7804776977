#include "engine/tween/TransformTrack.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

#include "engine/Transform.h"
#include "engine/tween/TransformTrackApply.h"
#include "engine/tween/TweenValue.h"

namespace engine {
namespace {

using trackwrite::GetPosition;
using trackwrite::SetPosition;
using trackwrite::Snap;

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

void TransformTrack::Apply(float eased) { ApplyTrack(*this, eased); }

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
