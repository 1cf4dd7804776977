/*
 * Plays the clips of a controller's states on a transform and its children, one state at a time. A
 * stage hook runs StepAll, which calls Step on the enabled animators: it takes at most one
 * triggered transition, advances time_, fires the events passed and has Apply write the curves.
 * The bindings tie each path and property to a target and its rest value, and Rebind must build
 * them before a state of a newly assigned controller is entered. Enter counts up entered_, by
 * which FireEvents notices that a handler changed the state and the running step must stop.
 */
#include "engine/anim/Animator.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

ENGINE_REGISTER_TYPE(Animator)

namespace {
std::vector<Animator*>& EnabledAnimators() {
  // Never freed: components destroyed during static destruction still remove themselves.
  static auto* list = new std::vector<Animator*>();
  return *list;
}
}  // namespace

Animator::~Animator() { std::erase(EnabledAnimators(), this); }

void Animator::StepAll() {
  // A snapshot: event handlers may enable, disable or destroy animators. It is kept from frame
  // to frame so that the step allocates nothing (a nested step, which nothing does today,
  // would take a list of its own).
  static std::vector<Ref<Animator>> kept;
  static bool stepping = false;
  std::vector<Ref<Animator>> own;
  std::vector<Ref<Animator>>& list = stepping ? own : kept;
  const bool outer = !stepping;
  stepping = true;
  list.assign(EnabledAnimators().begin(), EnabledAnimators().end());
  // Clears the flag from a destructor, so that it is also reset when a step throws; left set, it
  // would send later calls down the nested path.
  struct Done {
    bool outer;
    ~Done() {
      if (outer) stepping = false;
    }
  } done{outer};
  for (const Ref<Animator>& r : list) {
    Animator* a = r.get();
    if (!a || !a->enabledInLifecycle()) continue;
    a->Step(a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
  }
}

void Animator::OnEnable() {
  // The static's initializer runs once, so the first animator enabled adds the hook for all of
  // them.
  static const bool hooked [[maybe_unused]] = (Engine::AddStageHook(FrameStage::Tweens, &Animator::StepAll, 100), true);
  EnabledAnimators().push_back(this);
  if (controller && !controller->states.empty()) {
    if (boundController_ != controller.get()) Rebind();
    Enter(controller->DefaultStateIndex(), 0);
    Apply();
  }
}

// The bindings and the current pose stay. Enabling again with the same controller starts at the
// default state and still uses the rest values captured earlier.
void Animator::OnDisable() {
  std::erase(EnabledAnimators(), this);
  triggers_.clear();
  state_ = -1;
}

void Animator::SetTrigger(const std::string& trigger) {
  if (!enabledInLifecycle()) return;
  triggers_.insert(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) { triggers_.erase(trigger); }

// Null while the controller differs from the bound one: state_ is an index into the old
// controller's states until Rebind has run.
const AnimatorState* Animator::State() const {
  const AnimatorController* c = controller.get();
  if (!c || c != boundController_ || state_ < 0 || state_ >= static_cast<int>(c->states.size())) return nullptr;
  return &c->states[static_cast<size_t>(state_)];
}

const AnimationClip* Animator::Clip() const {
  const AnimatorState* s = State();
  return s ? s->clip.get() : nullptr;
}

void Animator::Rebind() {
  RestoreRest(nullptr);  // capture the rest pose, not an animated one
  bindings_.clear();
  boundController_ = controller.get();
  state_ = -1;
  if (!boundController_) return;
  for (const AnimatorState& s : boundController_->states) {
    const AnimationClip* clip = s.clip.get();
    if (!clip) continue;
    for (const AnimationCurve& c : clip->curves) {
      // Clips share one binding per path and property: two clips that both rotate "Finger" have a
      // single rest value between them.
      bool known = std::any_of(bindings_.begin(), bindings_.end(),
                               [&](const Binding& b) { return b.path == c.path && b.property == c.property; });
      if (known) continue;
      Binding b{c.path, c.property, nullptr};
      Transform* t = c.path.empty() ? transform() : transform()->Find(c.path);
      if (!t) {
        Log::Warning("Animator: clip \"" + clip->name + "\" animates \"" + c.path + "\", which is not below this object", this);
      } else {
        b.target = t;
        b.rest = c.property == AnimatedProperty::Scale ? t->localScale() : t->localPosition();
        b.restRotation = t->localRotation();
      }
      // Stored even without a target, so a missing child is warned about once per Rebind and not
      // again for the next clip that names it.
      bindings_.push_back(std::move(b));
    }
  }
}

void Animator::RestoreRest(const AnimationClip* keep) {
  for (const Binding& b : bindings_) {
    Transform* t = b.target.get();
    if (!t || (keep && keep->Animates(b.path, b.property))) continue;
    switch (b.property) {
      case AnimatedProperty::Position: t->SetLocalPosition(b.rest); break;
      case AnimatedProperty::Rotation: t->SetLocalRotation(b.restRotation); break;
      case AnimatedProperty::Scale: t->SetLocalScale(b.rest); break;
    }
  }
}

void Animator::Enter(int state, float time) {
  state_ = state;
  time_ = std::max(time, 0.0f);
  // Counts re-entry of the same state too, which a comparison of state_ would miss.
  ++entered_;
  eventsFromStart_ = true;
  const AnimationClip* clip = Clip();
  // What the new state does not animate goes back to rest.
  if (clip) RestoreRest(clip);
  else RestoreRest(nullptr);
}

void Animator::Apply() {
  const AnimationClip* clip = Clip();
  if (!clip) return;
  for (const AnimationCurve& c : clip->curves) {
    auto it = std::find_if(bindings_.begin(), bindings_.end(),
                           [&](const Binding& b) { return b.path == c.path && b.property == c.property; });
    if (it == bindings_.end() || c.keys.empty()) continue;
    Transform* t = it->target.get();
    if (!t) continue;
    glm::vec3 v = c.Evaluate(time_);
    switch (c.property) {
      case AnimatedProperty::Position: t->SetLocalPosition(v); break;
      case AnimatedProperty::Rotation: t->SetLocalRotation(QuatFromEuler(v)); break;
      case AnimatedProperty::Scale: t->SetLocalScale(v); break;
    }
  }
}

// Covers the times after `from` up to and including `to`, so an event at 0.15 fires in the step
// 0.10 to 0.15 and not again in 0.15 to 0.20. The start itself counts only just after a state is
// entered or a loop wraps. False means the caller must return without touching the animator, which
// may be gone.
bool Animator::FireEvents(float from, float to) {
  const AnimationClip* clip = Clip();
  const bool includeFrom = eventsFromStart_;
  eventsFromStart_ = false;
  if (!clip || clip->events.empty() || handlers_.empty()) return true;
  Ref<Animator> self(this);
  const uint64_t entered = entered_;
  // Copy the names first: a handler may change the clip's asset or this animator.
  std::vector<std::string> due;
  for (const AnimationEvent& e : clip->events)
    if ((e.time > from || (includeFrom && e.time == from)) && e.time <= to) due.push_back(e.functionName);
  for (const std::string& fn : due) {
    // Copied because a handler may add or remove handlers, which would upset this loop. One
    // removed meanwhile can still be called for the current event.
    auto handlers = handlers_;
    for (const Handler& h : handlers) {
      if (h.functionName != fn || (h.receiver.generation != 0 && !Object::Resolve(h.receiver))) continue;
      try {
        h.call();
      } catch (const std::exception& ex) {
        Log::Exception(ex, this);
      }
      if (!self || entered_ != entered) return false;
    }
  }
  return true;
}

void Animator::Step(float dt) {
  const AnimatorController* c = controller.get();
  if (!c || c->states.empty()) return;
  if (c != boundController_) Rebind();
  if (state_ < 0) {
    Enter(c->DefaultStateIndex(), 0);
    Apply();
  }
  // One transition per step: the state's own first, then those from any state.
  auto take = [&](const std::vector<AnimatorTransition>& list) {
    for (const AnimatorTransition& t : list) {
      // List order decides between several set triggers. A trigger that no transition takes stays
      // set for later steps, as does one whose target state is not found.
      if (!triggers_.count(t.trigger)) continue;
      int to = c->FindState(t.to);
      if (to < 0) continue;
      triggers_.erase(t.trigger);
      Enter(to, 0);
      return true;
    }
    return false;
  };
  if (!take(State()->transitions)) take(c->anyStateTransitions);

  // Looked up after the transitions, which may have entered another state; this step's time then
  // already counts for the new one.
  const AnimatorState* s = State();
  const AnimationClip* clip = Clip();
  const float len = clip ? clip->duration() : 0;
  float prev = time_;
  // The two speeds multiply, and a negative product counts as 0, so time does not run backwards.
  time_ += dt * std::max(speed * s->speed, 0.0f);
  if (!clip || len <= 0) {
    // Nothing to play: a state with a way on takes it at once.
    if (!FireEvents(prev, time_)) return;
    int next = s->next.empty() ? -1 : c->FindState(s->next);
    // A state that names itself as next is not entered again here, or it would restart on every
    // step.
    if (next >= 0 && next != state_) Enter(next, 0);
    Apply();
    return;
  }
  if (clip->loop) {
    // One pass per end reached, so that no lap's events are skipped. With length 0.3, going from
    // 0.25 to 0.65 fires 0.25 to 0.3, then 0 to 0.3, then 0 to 0.05. The cap bounds the work when
    // the step is huge next to the clip.
    for (int wraps = 0; time_ >= len && wraps < 1000; ++wraps) {
      if (!FireEvents(prev, len)) return;
      time_ -= len;
      prev = 0;
      eventsFromStart_ = true;
    }
    if (!FireEvents(prev, time_)) return;
  } else if (time_ >= len) {
    // Without a next state the clip holds its last pose, and later steps run from len to len,
    // which fires nothing. With one, the time left over is dropped and the new state starts at 0.
    time_ = len;
    if (!FireEvents(prev, len)) return;
    int next = s->next.empty() ? -1 : c->FindState(s->next);
    if (next >= 0) Enter(next, 0);
  } else if (!FireEvents(prev, time_)) {
    return;
  }
  Apply();
}

bool Animator::Play(const std::string& stateName, float normalizedTime) {
  const AnimatorController* c = controller.get();
  if (!c) return false;
  if (c != boundController_) Rebind();
  int i = c->FindState(stateName);
  if (i < 0) return false;
  const AnimationClip* clip = c->states[static_cast<size_t>(i)].clip.get();
  // The start is a fraction of the clip: 0.5 of 0.3 seconds begins at 0.15, and events before that
  // are not fired.
  Enter(i, clip ? normalizedTime * clip->duration() : 0);
  Apply();
  return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const {
  AnimatorStateInfo info;
  const AnimatorState* s = State();
  if (!s) return info;
  info.name = s->name;
  info.time = time_;
  const AnimationClip* clip = s->clip.get();
  info.length = clip ? clip->duration() : 0;
  info.loop = clip && clip->loop;
  info.normalizedTime = info.length > 0 ? time_ / info.length : 0;
  return info;
}

bool Animator::IsInState(const std::string& stateName) const {
  const AnimatorState* s = State();
  return s && s->name == stateName;
}

void Animator::AddEventHandler(const std::string& functionName, Object* receiver, std::function<void()> handler) {
  // Keeps a handle instead of the pointer, so FireEvents can tell that a receiver is gone and skip
  // its handler.
  handlers_.push_back({functionName, receiver ? receiver->Handle() : ObjectHandle{}, std::move(handler)});
}

void Animator::RemoveEventHandlers(const Object* receiver) {
  // Handlers added without a receiver cannot be removed through this call.
  if (!receiver) return;
  ObjectHandle h = receiver->Handle();
  std::erase_if(handlers_, [h](const Handler& x) { return x.receiver == h; });
}

}  // namespace engine
