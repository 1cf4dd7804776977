#pragma once
// What a tween of a transform's position or scale writes, kept in the tween itself. Moves,
// jumps, scales and punches are most of a game's tweens; rather than a driver object reached
// through a pointer and a virtual call, their tween holds this record and writes the pose
// straight into the pose table by the transform's slot (see engine/Transform.h). Each kind
// computes what a value tween through a getter and a setter would: the same interpolation,
// the same writes through the same setters' path.
//
// The slot is only valid while the transform lives: the tween checks its target is alive
// before every call (a freed slot may already belong to another transform).
#include <algorithm>
#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>

namespace engine {

class Transform;

struct TransformTrack {
  enum class Kind : uint8_t {
    None,     // not a transform tween: the tween has a driver, or nothing (a delayed call)
    Move,     // position to `end`
    MoveAxis, // one axis of the position to end.x
    Jump,     // position to `end` with hops of height `a` (`n` of them)
    Scale,    // local scale to `end`
    Punch,    // local scale or local position, oscillating around its start
  };
  Kind kind = Kind::None;
  // Moves and jumps: the local position rather than the world one. Punches: the local
  // position rather than the local scale.
  bool local = false;
  bool snapping = false;
  uint8_t axis = 0;
  uint32_t slot = 0;
  glm::vec3 start{0.0f};
  glm::vec3 end{0.0f};  // punches: the punch
  float a = 0.0f;       // jumps: the power; punches: the elasticity (0..1)
  int n = 0;            // jumps: the hop count; punches: the half-swing count

  // What each factory writes; the slot is the tween's to fill in (from the transform it
  // reads anyway for its handles). Inline: a factory builds the record in place.
  static TransformTrack Move(glm::vec3 to, bool local, bool snapping) { return Of(Kind::Move, to, local, snapping); }
  static TransformTrack MoveAxis(int axis, float to, bool local, bool snapping) {
    TransformTrack track = Of(Kind::MoveAxis, glm::vec3(to, 0.0f, 0.0f), local, snapping);
    track.axis = static_cast<uint8_t>(axis);
    return track;
  }
  static TransformTrack Jump(glm::vec3 to, float power, int jumps, bool local, bool snapping) {
    TransformTrack track = Of(Kind::Jump, to, local, snapping);
    track.a = power;
    track.n = std::max(jumps, 1);
    return track;
  }
  static TransformTrack Scale(glm::vec3 to) { return Of(Kind::Scale, to, false, false); }
  static TransformTrack Punch(bool position, glm::vec3 punch, int vibrato, float elasticity) {
    TransformTrack track = Of(Kind::Punch, punch, position, false);
    track.n = 2 * std::max(vibrato, 1);
    track.a = std::clamp(elasticity, 0.0f, 1.0f);
    return track;
  }

  // Writes the world position (and so reads the parent's world matrix).
  bool WritesWorld() const { return !local && (kind == Kind::Move || kind == Kind::MoveAxis || kind == Kind::Jump); }

  void Begin();              // capture the start value
  void Apply(float eased);   // 0 = start, 1 = end
  void Restore();            // write the start value back
  std::optional<float> Distance() const;

 private:
  static TransformTrack Of(Kind kind, glm::vec3 end, bool local, bool snapping) {
    TransformTrack track;
    track.kind = kind;
    track.local = local;
    track.snapping = snapping;
    track.end = end;
    return track;
  }
};

}  // namespace engine
