#pragma once
// The states an Animator moves between. A state plays a clip; a named trigger moves to
// another state (from that state, or from any state); a state whose clip does not loop moves
// on to its `next` state when the clip ends (the usual way back to idle).
//   {"type": "AnimatorController", "fields": {"defaultState": "Idle",
//    "states": [{"name": "Idle", "clip": "HandIdle"},
//               {"name": "Pick", "clip": "HandPick", "next": "Idle"}],
//    "anyStateTransitions": [{"trigger": "pick", "to": "Pick"}]}}
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

struct AnimatorTransition {
  ENGINE_RECORD(AnimatorTransition, trigger, to)
  std::string trigger;
  std::string to;
};

struct AnimatorState {
  ENGINE_RECORD(AnimatorState, name, clip, speed, next, transitions)
  std::string name;
  Ref<AnimationClip> clip;  // none: the state holds the rest pose
  float speed = 1;
  std::string next;         // where a non-looping clip goes when it ends; empty: hold the end
  std::vector<AnimatorTransition> transitions;
};

class AnimatorController : public DataAsset {
 public:
  ENGINE_DATA_ASSET(AnimatorController, DataAsset, defaultState, states, anyStateTransitions)

  std::string defaultState;  // empty: the first state
  std::vector<AnimatorState> states;
  // Checked after the current state's own transitions. A trigger of the state that is playing
  // starts it again.
  std::vector<AnimatorTransition> anyStateTransitions;

  int FindState(const std::string& stateName) const;  // -1 when absent
  int DefaultStateIndex() const;

  void OnEnable() override;  // reports transitions to states that do not exist
};

}  // namespace engine
