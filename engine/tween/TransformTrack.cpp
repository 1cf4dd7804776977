/*
 * Forwards a track's start and its writes to the inline functions shared with the tween step, and
 * adds putting the start value back and measuring the way to the end. Restore and Distance both
 * read start, so Begin must have run first.
 */
#include "engine/tween/TransformTrack.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

#include "engine/Transform.h"
#include "engine/tween/TransformTrackApply.h"
#include "engine/tween/TweenValue.h"

namespace engine {
using trackwrite::GetPosition;
using trackwrite::SetPosition;
using trackwrite::Snap;

void TransformTrack::Begin() { BeginTrack(*this, Transform::PoseAt(slot)); }

void TransformTrack::Apply(float eased) { ApplyTrack(*this, eased); }

void TransformTrack::Restore() {
  switch (kind) {
    case Kind::Move: SetPosition(slot, local, snapping ? Snap(start) : start); break;
    case Kind::MoveAxis: {
      // Only start.x was captured, so the other two axes are read afresh and keep whatever they
      // hold now.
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
    // A punch's end is an offset from start, not a destination, so it has no distance.
    case Kind::Punch:
    case Kind::None: break;
  }
  return std::nullopt;
}

}  // namespace engine
