#pragma once
// Plays the clips of an AnimatorController on this object and its children. Named triggers
// move it between states: a trigger stays set until a transition uses it (or ResetTrigger).
// Triggers set while the animator is not active and enabled are ignored, and a disabled
// animator starts again from its default state when enabled, so an object taken out of a pool
// never replays an old press.
//
// Every property that some clip of the controller animates is captured at its rest value when
// the animator binds; a state whose clip does not animate it puts it back to that value. So a
// "pick" state that ends in an idle state with no clip returns the hand to its rest pose.
//
// Animators advance after the per-frame updates and the tweens, before the late updates, in
// scaled time (or unscaled, per animator). Events of the clip call handlers registered by name.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"
#include "engine/anim/AnimatorController.h"

namespace engine {

enum class AnimatorUpdateMode { Normal, UnscaledTime };

struct AnimatorStateInfo {
  std::string name;
  float time = 0;            // seconds into the state
  float length = 0;          // clip duration
  float normalizedTime = 0;  // time / length (loops count up past 1)
  bool loop = false;
};

class Animator : public Behaviour {
 public:
  ENGINE_COMPONENT(Animator, Behaviour, controller, speed, updateMode)
  ~Animator() override;

  Ref<AnimatorController> controller;
  float speed = 1;
  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const { return triggers_.count(trigger) > 0; }

  // Jumps to a state (its clip from `normalizedTime`); false when there is no such state.
  bool Play(const std::string& stateName, float normalizedTime = 0);
  AnimatorStateInfo GetCurrentAnimatorStateInfo() const;
  bool IsInState(const std::string& stateName) const;
  // Captures the rest values again (after the hierarchy or the controller changed).
  void Rebind();

  // Clip events named `functionName` call `handler` while `receiver` lives (always when it is
  // null).
  void AddEventHandler(const std::string& functionName, Object* receiver, std::function<void()> handler);
  void RemoveEventHandlers(const Object* receiver);

  // Advances this animator by `dt` seconds (the frame does this; tests may call it).
  void Step(float dt);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Binding {
    std::string path;
    AnimatedProperty property;
    Ref<Transform> target;
    glm::vec3 rest{0.0f};        // position or scale
    glm::quat restRotation{1, 0, 0, 0};
  };
  struct Handler {
    std::string functionName;
    ObjectHandle receiver;
    std::function<void()> call;
  };
  static void StepAll();
  void Enter(int state, float time);
  void Apply();
  void RestoreRest(const AnimationClip* keep);
  // Calls the handlers of events in (from, to] (and at `from` right after entering a state).
  // False when a handler destroyed this animator or moved it to another state.
  bool FireEvents(float from, float to);
  const AnimatorState* State() const;
  const AnimationClip* Clip() const;

  std::set<std::string> triggers_;
  std::vector<Binding> bindings_;
  std::vector<Handler> handlers_;
  const AnimatorController* boundController_ = nullptr;
  int state_ = -1;
  float time_ = 0;
  uint64_t entered_ = 0;          // counts state entries, to notice a handler changing state
  bool eventsFromStart_ = false;  // the next events include those at the entry time
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::AnimatorUpdateMode, Normal, UnscaledTime)
