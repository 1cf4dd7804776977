#pragma once
// Keyframed animation of local position, rotation (Euler degrees) and scale of an object and
// its children, with named events along the way:
//   {"type": "AnimationClip", "fields": {"length": 0.3, "curves": [
//      {"path": "Finger", "property": "Rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
//                                                          {"time": 0.15, "value": [40, 0, 0]},
//                                                          {"time": 0.3, "value": [0, 0, 0]}]}],
//    "events": [{"time": 0.15, "functionName": "Pressed"}]}}
// "path" names a child below the animated object ("" is the object itself). Between keys the
// value is interpolated linearly (or eased in and out, or held); before the first key and
// after the last it stays at that key.
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/DataAsset.h"

namespace engine {

enum class AnimatedProperty { Position, Rotation, Scale };
enum class KeyInterpolation { Linear, Smooth, Step };

struct Keyframe {
  ENGINE_RECORD(Keyframe, time, value)
  float time = 0;
  glm::vec3 value{0.0f};
};

struct AnimationCurve {
  ENGINE_RECORD(AnimationCurve, path, property, keys, interpolation)
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  std::vector<Keyframe> keys;  // in time order (sorted when the clip is enabled)
  KeyInterpolation interpolation = KeyInterpolation::Linear;

  glm::vec3 Evaluate(float t) const;
};

struct AnimationEvent {
  ENGINE_RECORD(AnimationEvent, time, functionName)
  float time = 0;
  std::string functionName;
};

class AnimationClip : public DataAsset {
 public:
  ENGINE_DATA_ASSET(AnimationClip, DataAsset, length, loop, curves, events)

  float length = 0;  // seconds; 0 means "up to the last key or event"
  bool loop = false;
  std::vector<AnimationCurve> curves;
  std::vector<AnimationEvent> events;

  // The length used for playing: `length`, or the last key or event time when it is 0.
  float duration() const;
  bool Animates(const std::string& path, AnimatedProperty property) const;

  void OnEnable() override;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::AnimatedProperty, Position, Rotation, Scale)
ENGINE_ENUM_NAMES(engine::KeyInterpolation, Linear, Smooth, Step)
