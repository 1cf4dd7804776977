#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {
namespace {

struct Registry {
  std::vector<std::unique_ptr<Tween>> tweens;  // creation order
  uint64_t nextId = 1;
  bool inStep = false;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Tweens run in the frame's tween step; installed once per process.
[[maybe_unused]] const bool kInstalled = [] {
  Engine::AddStageHook(FrameStage::Tweens, [] { Tweens::Step(Time::deltaTime, Time::unscaledDeltaTime); });
  return true;
}();

// Position of a transform, world or local, as getter / setter pairs.
struct PositionAccess {
  Transform* t;
  bool local;
  glm::vec3 Get() const { return local ? t->localPosition() : t->position(); }
  void Set(glm::vec3 p) const {
    if (local) t->SetLocalPosition(p);
    else t->SetPosition(p);
  }
};

template <class V>
Tween& ValueTween(Transform* t, std::function<V()> get, std::function<void(V)> set, V to, float duration) {
  return Tweens::Add(std::make_unique<tweenvalue::ValueDriver<V>>(std::move(get), std::move(set), to), duration, t);
}

Tween& ScaleAxisTween(Transform* t, int axis, float to, float duration) {
  return ValueTween<float>(
      t, [t, axis] { return t->localScale()[axis]; },
      [t, axis](float v) {
        glm::vec3 s = t->localScale();
        s[axis] = v;
        t->SetLocalScale(s);
      },
      to, duration);
}

// Each Euler axis turns the short way from the current angles to the target angles.
class RotateDriver final : public TweenDriver {
 public:
  RotateDriver(Transform* t, glm::vec3 euler, bool local) : t_(t), end_(euler), local_(local) {}
  void Begin() override {
    start_ = local_ ? t_->localRotation() : t_->rotation();
    startEuler_ = EulerFromQuat(start_);
    change_ = end_ - startEuler_;
    for (int i = 0; i < 3; ++i) {
      change_[i] = std::fmod(change_[i], 360.0f);
      if (change_[i] > 180.0f) change_[i] -= 360.0f;
      if (change_[i] < -180.0f) change_[i] += 360.0f;
    }
  }
  void Apply(float eased) override { Set(QuatFromEuler(eased == 1.0f ? end_ : startEuler_ + change_ * eased)); }
  void Restore() override { Set(start_); }
  std::optional<float> Distance() const override { return glm::degrees(glm::angle(glm::inverse(start_) * QuatFromEuler(end_))); }

 private:
  void Set(glm::quat q) const {
    if (local_) t_->SetLocalRotation(q);
    else t_->SetRotation(q);
  }
  Transform* t_;
  glm::vec3 end_;
  bool local_;
  glm::quat start_{1, 0, 0, 0};
  glm::vec3 startEuler_{0.0f}, change_{0.0f};
};

// The path is built when the tween starts, from where the transform then stands; the ease
// runs over distance along it.
class PathDriver final : public TweenDriver {
 public:
  PathDriver(PositionAccess a, std::vector<glm::vec3> waypoints, PathType type, int resolution)
      : a_(a), waypoints_(std::move(waypoints)), type_(type), resolution_(resolution) {}
  void Begin() override {
    start_ = a_.Get();
    std::vector<glm::vec3> points;
    points.reserve(waypoints_.size() + 1);
    if (waypoints_.empty() || glm::length(waypoints_.front() - start_) > 1e-6f) points.push_back(start_);
    points.insert(points.end(), waypoints_.begin(), waypoints_.end());
    path_ = CatmullRomPath(std::move(points), type_, resolution_);
  }
  void Apply(float eased) override { a_.Set(path_.PointAtFraction(eased)); }
  void Restore() override { a_.Set(start_); }
  std::optional<float> Distance() const override { return path_.Length(); }

 private:
  PositionAccess a_;
  std::vector<glm::vec3> waypoints_;
  PathType type_;
  int resolution_;
  glm::vec3 start_{0.0f};
  CatmullRomPath path_;
};

}  // namespace

// ---------------------------------------------------------------- registry

// A tween of a transform's pose: the transform is what it writes, its target and (through its
// GameObject, whose handle the transform keeps) its owner; no cast, no visit to the object.
Tween& Tweens::AddTrack(const TransformTrack& track, float duration, const Transform* target) {
  Registry& r = registry();
  r.tweens.push_back(std::unique_ptr<Tween>(new Tween(r.nextId++, track, duration)));
  Tween& t = *r.tweens.back();
  t.hasGuard_ = t.hasTarget_ = true;
  t.guard_ = t.target_ = target->ownHandle();
  const ObjectHandle owner = target->gameObjectHandle();
  t.owner_ = owner.generation != 0 ? owner : t.target_;
  return t;
}

Tween& Tweens::Add(std::unique_ptr<TweenDriver> driver, float duration, const Object* target) {
  Registry& r = registry();
  r.tweens.push_back(std::unique_ptr<Tween>(new Tween(r.nextId++, std::move(driver), duration)));
  Tween& t = *r.tweens.back();
  if (target) {
    t.hasGuard_ = true;
    t.guard_ = target->Handle();
    t.SetTarget(target);
  }
  return t;
}

// A missing target is bad data (an unset link), not a crash: log it and hand back a tween
// that is already over, so the chained calls still work and nothing runs.
Tween& Tweens::Missing(const char* what) {
  Log::Error(std::string(what) + ": the tween's target is missing");
  Tween& t = Add(nullptr, 0.0f, nullptr);
  t.End(Tween::State::Killed);
  return t;
}

Tween* Tweens::Find(uint64_t id) {
  if (id == 0) return nullptr;
  auto& list = registry().tweens;
  // Ids grow with the list, so the search is a bisection.
  auto it = std::lower_bound(list.begin(), list.end(), id, [](const auto& t, uint64_t v) { return t->id_ < v; });
  return it != list.end() && (*it)->id_ == id ? it->get() : nullptr;
}

bool Tweens::SameOwner(const Tween& tween, const Object* target) {
  if (!target || !tween.hasTarget_) return false;
  ObjectHandle owner = target->Handle();
  if (auto* c = detail::CachedCast<const Component>(target); c && c->gameObject()) owner = c->gameObject()->Handle();
  return tween.owner_ == owner;
}

void Tweens::Step(float scaledDt, float unscaledDt) {
  Registry& r = registry();
  r.inStep = true;
  // Only the tweens that existed when the step began; callbacks may add more (next frame).
  const size_t count = r.tweens.size();
  // A step of 64,000 tweens waits on memory, not on arithmetic: the tweens and the poses they
  // write are two chains of pointers. Each is asked for a few tweens ahead, one link per
  // distance, so that every load the step makes finds its line arrived.
  for (size_t i = 0; i < count; ++i) {
    if (i + 16 < count) {
      const char* ahead = reinterpret_cast<const char*>(r.tweens[i + 16].get());
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    if (i + 8 < count) {
      const Tween* ahead = r.tweens[i + 8].get();
      if (ahead->track_.kind != TransformTrack::Kind::None) Transform::PrefetchSlot(ahead->track_.slot);
    }
    // A world write under a parent also reads the parent's cached inverse.
    if (i + 4 < count) {
      const TransformTrack& ahead = r.tweens[i + 4]->track_;
      if (ahead.WritesWorld())
        if (const Transform* parent = Transform::PoseAt(ahead.slot).parent) Transform::PrefetchWorldCache(parent);
    }
    Tween* t = r.tweens[i].get();
    if (!t->IsActive()) continue;
    try {
      if (t->Advance(t->ignoreTimeScale_ ? unscaledDt : scaledDt) && t->onComplete_) {
        // Moved out first: the callback may start tweens (growing the list) or kill this one.
        auto callback = std::move(t->onComplete_);
        callback();
      }
    } catch (const std::exception& e) {
      r.tweens[i]->End(Tween::State::Killed);
      Log::Exception(e);
    } catch (...) {
      r.tweens[i]->End(Tween::State::Killed);
      Log::Exception("unknown exception in a tween");
    }
  }
  // Only when some tween ended: a pass over every tween just to find none costs a frame of
  // 64,000 of them as much as a third of its step.
  if (Tween::ended_ != 0) {
    std::erase_if(r.tweens, [](const auto& t) { return !t->IsActive(); });
    Tween::ended_ = 0;
  }
  r.inStep = false;
}

// ---------------------------------------------------------------- by target

int Tweens::Rewind(const Object* target) {
  int removed = 0;
  auto& list = registry().tweens;
  for (size_t i = list.size(); i-- > 0;) {
    Tween& t = *list[i];
    if (!t.IsActive() || !SameOwner(t, target)) continue;
    if (t.state_ == Tween::State::Running && t.TargetAlive()) t.Restore();
    t.End(Tween::State::Killed);
    ++removed;
  }
  return removed;
}

int Tweens::Kill(const Object* target) {
  int removed = 0;
  for (auto& t : registry().tweens) {
    if (!t->IsActive() || !SameOwner(*t, target)) continue;
    t->End(Tween::State::Killed);
    ++removed;
  }
  return removed;
}

bool Tweens::IsTweening(const Object* target) {
  for (auto& t : registry().tweens)
    if (t->IsActive() && t->TargetAlive() && SameOwner(*t, target)) return true;
  return false;
}

void Tweens::KillAll() {
  Registry& r = registry();
  for (auto& t : r.tweens) t->Kill();
  if (!r.inStep) {
    r.tweens.clear();
    Tween::ended_ = 0;
  }
}

int Tweens::ActiveCount() {
  int n = 0;
  for (auto& t : registry().tweens)
    if (t->IsActive() && t->TargetAlive()) ++n;
  return n;
}

// ---------------------------------------------------------------- factories

Tween& Tweens::DOMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::Move(t, to, false, snap), d, t) : Missing("DOMove");
}
Tween& Tweens::DOMoveX(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 0, to, false, snap), d, t) : Missing("DOMoveX");
}
Tween& Tweens::DOMoveY(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 1, to, false, snap), d, t) : Missing("DOMoveY");
}
Tween& Tweens::DOMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 2, to, false, snap), d, t) : Missing("DOMoveZ");
}
Tween& Tweens::DOLocalMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::Move(t, to, true, snap), d, t) : Missing("DOLocalMove");
}
Tween& Tweens::DOLocalMoveX(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 0, to, true, snap), d, t) : Missing("DOLocalMoveX");
}
Tween& Tweens::DOLocalMoveY(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 1, to, true, snap), d, t) : Missing("DOLocalMoveY");
}
Tween& Tweens::DOLocalMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? AddTrack(TransformTrack::MoveAxis(t, 2, to, true, snap), d, t) : Missing("DOLocalMoveZ");
}

Tween& Tweens::DOJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  return t ? AddTrack(TransformTrack::Jump(t, to, power, jumps, false, snap), d, t) : Missing("DOJump");
}
Tween& Tweens::DOLocalJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  return t ? AddTrack(TransformTrack::Jump(t, to, power, jumps, true, snap), d, t) : Missing("DOLocalJump");
}

Tween& Tweens::DORotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, false), d, t) : Missing("DORotate");
}
Tween& Tweens::DOLocalRotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, true), d, t) : Missing("DOLocalRotate");
}

Tween& Tweens::DOScale(Transform* t, glm::vec3 to, float d) {
  return t ? AddTrack(TransformTrack::Scale(t, to), d, t) : Missing("DOScale");
}
Tween& Tweens::DOScaleX(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 0, to, d) : Missing("DOScaleX"); }
Tween& Tweens::DOScaleY(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 1, to, d) : Missing("DOScaleY"); }
Tween& Tweens::DOScaleZ(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 2, to, d) : Missing("DOScaleZ"); }

Tween& Tweens::DOPunchScale(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return t ? AddTrack(TransformTrack::Punch(t, false, punch, vibrato, elasticity), d, t) : Missing("DOPunchScale");
}
Tween& Tweens::DOPunchPosition(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return t ? AddTrack(TransformTrack::Punch(t, true, punch, vibrato, elasticity), d, t) : Missing("DOPunchPosition");
}

Tween& Tweens::DOPath(Transform* t, std::vector<glm::vec3> waypoints, float d, PathType type, PathMode, int resolution) {
  if (!t) return Missing("DOPath");
  return Add(std::make_unique<PathDriver>(PositionAccess{t, false}, std::move(waypoints), type, resolution), d, t);
}
Tween& Tweens::DOLocalPath(Transform* t, std::vector<glm::vec3> waypoints, float d, PathType type, PathMode, int resolution) {
  if (!t) return Missing("DOLocalPath");
  return Add(std::make_unique<PathDriver>(PositionAccess{t, true}, std::move(waypoints), type, resolution), d, t);
}

Tween& Tweens::DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
  return Add(nullptr, 0.0f, nullptr).SetDelay(delay).SetUpdate(ignoreTimeScale).OnComplete(std::move(callback));
}

}  // namespace engine
