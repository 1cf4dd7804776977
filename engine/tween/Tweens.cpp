#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <glm/gtc/quaternion.hpp>
#include <numbers>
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

glm::vec3 Snap(glm::vec3 v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }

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

// Moves, scales and punches are most of a game's tweens: their drivers reach the transform
// directly rather than through a getter and a setter. Each computes what the value tween
// through such a pair would: the same interpolation, the same writes.
class MoveDriver final : public TweenDriver {
 public:
  MoveDriver(PositionAccess a, glm::vec3 end, bool snapping) : a_(a), end_(end), snapping_(snapping) {}
  void Begin() override { start_ = a_.Get(); }
  void Apply(float eased) override { Set(tweenvalue::Lerp(start_, end_, eased)); }
  void Restore() override { Set(start_); }
  std::optional<float> Distance() const override { return tweenvalue::Distance(start_, end_); }

 private:
  void Set(glm::vec3 p) const { a_.Set(snapping_ ? Snap(p) : p); }
  PositionAccess a_;

 public:
  const Transform* Writes() const override { return a_.t; }
  glm::vec3 end_;
  bool snapping_;
  glm::vec3 start_{};
};

class MoveAxisDriver final : public TweenDriver {
 public:
  MoveAxisDriver(PositionAccess a, int axis, float end, bool snapping) : a_(a), axis_(axis), end_(end), snapping_(snapping) {}
  void Begin() override { start_ = a_.Get()[axis_]; }
  void Apply(float eased) override { Set(tweenvalue::Lerp(start_, end_, eased)); }
  void Restore() override { Set(start_); }
  std::optional<float> Distance() const override { return tweenvalue::Distance(start_, end_); }

 private:
  void Set(float v) const {
    glm::vec3 p = a_.Get();
    p[axis_] = snapping_ ? std::round(v) : v;
    a_.Set(p);
  }
  PositionAccess a_;

 public:
  const Transform* Writes() const override { return a_.t; }
  int axis_;
  float end_;
  bool snapping_;
  float start_{};
};

class ScaleDriver final : public TweenDriver {
 public:
  ScaleDriver(Transform* t, glm::vec3 end) : t_(t), end_(end) {}
  void Begin() override { start_ = t_->localScale(); }
  void Apply(float eased) override { t_->SetLocalScale(tweenvalue::Lerp(start_, end_, eased)); }
  void Restore() override { t_->SetLocalScale(start_); }
  std::optional<float> Distance() const override { return tweenvalue::Distance(start_, end_); }

 private:
  Transform* t_;

 public:
  const Transform* Writes() const override { return t_; }
  glm::vec3 end_;
  glm::vec3 start_{};
};

Tween& MoveTween(Transform* t, glm::vec3 to, float duration, bool local, bool snapping) {
  return Tweens::Add(std::make_unique<MoveDriver>(PositionAccess{t, local}, to, snapping), duration, t);
}

Tween& MoveAxisTween(Transform* t, int axis, float to, float duration, bool local, bool snapping) {
  return Tweens::Add(std::make_unique<MoveAxisDriver>(PositionAccess{t, local}, axis, to, snapping), duration, t);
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

 public:
  const Transform* Writes() const override { return t_; }
  glm::vec3 end_;
  bool local_;
  glm::quat start_{1, 0, 0, 0};
  glm::vec3 startEuler_{0.0f}, change_{0.0f};
};

// Straight from start to end along the ease, plus hops on y: h * 4f(1 - f) with f the
// progress within the current hop.
class JumpDriver final : public TweenDriver {
 public:
  JumpDriver(PositionAccess a, glm::vec3 end, float power, int jumps, bool snapping)
      : a_(a), end_(end), power_(power), jumps_(std::max(jumps, 1)), snapping_(snapping) {}
  void Begin() override { start_ = a_.Get(); }
  void Apply(float eased) override {
    glm::vec3 p = tweenvalue::Lerp(start_, end_, eased);
    if (eased > 0.0f && eased < 1.0f) {
      const float x = eased * static_cast<float>(jumps_);
      const float f = x - std::floor(x);
      p.y += power_ * 4.0f * f * (1.0f - f);
    }
    a_.Set(snapping_ ? Snap(p) : p);
  }
  void Restore() override { a_.Set(start_); }
  std::optional<float> Distance() const override { return glm::length(end_ - start_); }

 private:
  PositionAccess a_;

 public:
  const Transform* Writes() const override { return a_.t; }
  glm::vec3 end_, start_{0.0f};
  float power_;
  int jumps_;
  bool snapping_;
};

// A punch of the local scale or the local position: 2 * vibrato half-swings; swing j goes
// out to amplitude (1 - j / (2 vibrato)) and back, forward swings towards +punch, backward
// ones scaled by elasticity.
class PunchDriver final : public TweenDriver {
 public:
  PunchDriver(Transform* t, bool position, glm::vec3 punch, int vibrato, float elasticity)
      : t_(t),
        position_(position),
        punch_(punch),
        swings_(2 * std::max(vibrato, 1)),
        elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}
  void Begin() override { start_ = position_ ? t_->localPosition() : t_->localScale(); }
  void Apply(float eased) override {
    if (eased <= 0.0f || eased >= 1.0f) {
      Set(start_);
      return;
    }
    const float x = eased * static_cast<float>(swings_);
    const int j = static_cast<int>(x);
    const float within = x - static_cast<float>(j);
    float amplitude = 1.0f - static_cast<float>(j) / static_cast<float>(swings_);
    if (j % 2 == 1) amplitude *= -elasticity_;
    Set(start_ + punch_ * (amplitude * std::sin(std::numbers::pi_v<float> * within)));
  }
  void Restore() override { Set(start_); }

 private:
  void Set(glm::vec3 v) const {
    if (position_) t_->SetLocalPosition(v);
    else t_->SetLocalScale(v);
  }
  Transform* t_;

 public:
  const Transform* Writes() const override { return t_; }
  bool position_;
  glm::vec3 punch_, start_{0.0f};
  int swings_;
  float elasticity_;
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

 public:
  const Transform* Writes() const override { return a_.t; }
  std::vector<glm::vec3> waypoints_;
  PathType type_;
  int resolution_;
  glm::vec3 start_{0.0f};
  CatmullRomPath path_;
};

}  // namespace

// ---------------------------------------------------------------- registry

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
  t.state_ = Tween::State::Killed;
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
  // A step of 64,000 tweens waits on memory, not on arithmetic: tweens, drivers and the
  // transforms they write are three chains of pointers. Each is asked for a few tweens ahead,
  // one link per distance, so that every load the step makes finds its line arrived.
  for (size_t i = 0; i < count; ++i) {
    if (i + 12 < count) __builtin_prefetch(r.tweens[i + 12].get());
    if (i + 8 < count)
      if (const TweenDriver* d = r.tweens[i + 8]->driver_.get()) __builtin_prefetch(d);
    if (i + 4 < count)
      if (const TweenDriver* d = r.tweens[i + 4]->driver_.get())
        if (const Transform* w = d->Writes()) Transform::Prefetch(w);
    Tween* t = r.tweens[i].get();
    if (!t->IsActive()) continue;
    try {
      if (t->Advance(t->ignoreTimeScale_ ? unscaledDt : scaledDt) && t->onComplete_) {
        // Moved out first: the callback may start tweens (growing the list) or kill this one.
        auto callback = std::move(t->onComplete_);
        callback();
      }
    } catch (const std::exception& e) {
      r.tweens[i]->state_ = Tween::State::Killed;
      Log::Exception(e);
    } catch (...) {
      r.tweens[i]->state_ = Tween::State::Killed;
      Log::Exception("unknown exception in a tween");
    }
  }
  std::erase_if(r.tweens, [](const auto& t) { return !t->IsActive(); });
  r.inStep = false;
}

// ---------------------------------------------------------------- by target

int Tweens::Rewind(const Object* target) {
  int removed = 0;
  auto& list = registry().tweens;
  for (size_t i = list.size(); i-- > 0;) {
    Tween& t = *list[i];
    if (!t.IsActive() || !SameOwner(t, target)) continue;
    if (t.state_ == Tween::State::Running && t.driver_ && t.TargetAlive()) t.driver_->Restore();
    t.state_ = Tween::State::Killed;
    ++removed;
  }
  return removed;
}

int Tweens::Kill(const Object* target) {
  int removed = 0;
  for (auto& t : registry().tweens) {
    if (!t->IsActive() || !SameOwner(*t, target)) continue;
    t->state_ = Tween::State::Killed;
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
  if (!r.inStep) r.tweens.clear();
}

int Tweens::ActiveCount() {
  int n = 0;
  for (auto& t : registry().tweens)
    if (t->IsActive() && t->TargetAlive()) ++n;
  return n;
}

// ---------------------------------------------------------------- factories

Tween& Tweens::DOMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? MoveTween(t, to, d, false, snap) : Missing("DOMove");
}
Tween& Tweens::DOMoveX(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 0, to, d, false, snap) : Missing("DOMoveX");
}
Tween& Tweens::DOMoveY(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 1, to, d, false, snap) : Missing("DOMoveY");
}
Tween& Tweens::DOMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 2, to, d, false, snap) : Missing("DOMoveZ");
}
Tween& Tweens::DOLocalMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? MoveTween(t, to, d, true, snap) : Missing("DOLocalMove");
}
Tween& Tweens::DOLocalMoveX(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 0, to, d, true, snap) : Missing("DOLocalMoveX");
}
Tween& Tweens::DOLocalMoveY(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 1, to, d, true, snap) : Missing("DOLocalMoveY");
}
Tween& Tweens::DOLocalMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? MoveAxisTween(t, 2, to, d, true, snap) : Missing("DOLocalMoveZ");
}

Tween& Tweens::DOJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  if (!t) return Missing("DOJump");
  return Add(std::make_unique<JumpDriver>(PositionAccess{t, false}, to, power, jumps, snap), d, t);
}
Tween& Tweens::DOLocalJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  if (!t) return Missing("DOLocalJump");
  return Add(std::make_unique<JumpDriver>(PositionAccess{t, true}, to, power, jumps, snap), d, t);
}

Tween& Tweens::DORotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, false), d, t) : Missing("DORotate");
}
Tween& Tweens::DOLocalRotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, true), d, t) : Missing("DOLocalRotate");
}

Tween& Tweens::DOScale(Transform* t, glm::vec3 to, float d) {
  if (!t) return Missing("DOScale");
  return Add(std::make_unique<ScaleDriver>(t, to), d, t);
}
Tween& Tweens::DOScaleX(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 0, to, d) : Missing("DOScaleX"); }
Tween& Tweens::DOScaleY(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 1, to, d) : Missing("DOScaleY"); }
Tween& Tweens::DOScaleZ(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 2, to, d) : Missing("DOScaleZ"); }

Tween& Tweens::DOPunchScale(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  if (!t) return Missing("DOPunchScale");
  return Add(std::make_unique<PunchDriver>(t, false, punch, vibrato, elasticity), d, t);
}
Tween& Tweens::DOPunchPosition(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  if (!t) return Missing("DOPunchPosition");
  return Add(std::make_unique<PunchDriver>(t, true, punch, vibrato, elasticity), d, t);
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
