#include "engine/tween/Tweens.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <exception>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/tween/TransformTrackApply.h"
#include "engine/tween/TweenList.h"

namespace engine {
namespace {

using detail::TweenExtras;
using detail::TweenLinks;
using detail::TweenList;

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

// The write of a running transform tween that is not the step's common case (at an end of a
// leg, snapping, one axis), kept out of the step's loop.
[[gnu::noinline]] void WriteAny(const TransformTrack& track, TransformPose& pose, float eased) { ApplyTrack(track, pose, eased); }

[[gnu::always_inline]] inline void WriteTrack(const TransformTrack& track, TransformPose& pose, float eased) {
  if (!Inside(eased) || !ApplyTrackInside(track, pose, eased)) WriteAny(track, pose, eased);
}

}  // namespace

// ---------------------------------------------------------------- registry

// A tween of a transform's pose: the transform is what it writes, its target and (through its
// GameObject, whose handle the transform keeps) its owner; no cast, no visit to the object.
// Inline into each factory, which builds the track in the record itself.
[[gnu::always_inline]] inline Tween& Tweens::PushTrack(const TransformTrack& track, float duration, const Transform* target) {
  TweenList& list = TweenList::Get();
  TweenLinks* l = nullptr;
  Tween& t = list.Push(duration, defaultEase, l);
  // Field by field into the fresh record (its start value stays zero until the tween starts).
  TransformTrack& r = t.track_;
  r.kind = track.kind;
  r.local = track.local;
  r.snapping = track.snapping;
  r.axis = track.axis;
  r.slot = target->poseSlot();
  r.end = track.end;
  r.a = track.a;
  r.n = track.n;
  t.flags_ = Tween::kHasGuard | Tween::kHasTarget;
  // The handles as words, so that choosing the owner is a register's move.
  const auto own = std::bit_cast<uint64_t>(target->ownHandle()), owner = std::bit_cast<uint64_t>(target->gameObjectHandle());
  l->guard = l->target = std::bit_cast<ObjectHandle>(own);
  l->owner = std::bit_cast<ObjectHandle>(target->gameObjectHandle().generation != 0 ? owner : own);
  l->delay = 0.0f;
  return t;
}

Tween& Tweens::AddTrack(const TransformTrack& track, float duration, const Transform* target) {
  return PushTrack(track, duration, target);
}

Tween& Tweens::Add(std::unique_ptr<TweenDriver> driver, float duration, const Object* target) {
  TweenList& list = TweenList::Get();
  TweenLinks* links = nullptr;
  Tween& t = list.Push(duration, defaultEase, links);
  TweenLinks& l = *links;
  l = TweenLinks{};
  if (driver) {
    t.flags_ = Tween::kHasDriver | Tween::kHasExtras;
    list.ExtrasAt(list.size() - 1).driver = std::move(driver);
  }
  if (target) {
    t.Set(Tween::kHasGuard, true);
    l.guard = target->Handle();
    t.SetTarget(target);
  }
  return t;
}

Tween& Tweens::AddCall(float delay, bool ignoreTimeScale) {
  return Add(nullptr, 0.0f, nullptr).SetDelay(delay).SetUpdate(ignoreTimeScale);
}

// A missing target is bad data (an unset link), not a crash: log it and hand back a tween
// that is already over, so the chained calls still work and nothing runs.
Tween& Tweens::Missing(const char* what) {
  Log::Error(std::string(what) + ": the tween's target is missing");
  Tween& t = Add(nullptr, 0.0f, nullptr);
  t.End(Tween::State::Killed);
  return t;
}

bool Tweens::SameOwner(const Tween& tween, const Object* target) {
  if (!target || !tween.Has(Tween::kHasTarget)) return false;
  ObjectHandle owner = target->Handle();
  if (auto* c = detail::CachedCast<const Component>(target); c && c->gameObject()) owner = c->gameObject()->Handle();
  return tween.Links().owner == owner;
}

// Everything but a running transform tween part-way through its loops: waiting, starting,
// completing, drivers and delayed calls, and tweens whose targets must be looked up again.
void Tweens::StepSlow(Tween& t, TweenExtras& extras, double before, double now) {
  try {
    if (t.Advance(before, now, extras) && extras.onComplete) {
      // Moved out first: the callback may start tweens or kill this one.
      TweenCallback callback = std::move(extras.onComplete);
      callback();
    }
  } catch (const std::exception& e) {
    t.End(Tween::State::Killed);
    Log::Exception(e);
  } catch (...) {
    t.End(Tween::State::Killed);
    Log::Exception("unknown exception in a tween");
  }
}

void Tweens::Step(float scaledDt, float unscaledDt) {
  TweenList& list = TweenList::Get();
  list.inStep = true;
  const uint64_t freesAtStart = Object::FreeCount();
  const double scaledBefore = TweenList::scaledClock, unscaledBefore = TweenList::unscaledClock;
  const double scaledNow = TweenList::scaledClock += scaledDt;
  const double unscaledNow = TweenList::unscaledClock += unscaledDt;
  // By clock: 0 the scaled one, 1 the unscaled one (a tween's kIgnoreTimeScale).
  const double befores[2] = {scaledBefore, unscaledBefore};
  const double nows[2] = {scaledNow, unscaledNow};
  // Only the tweens that existed when the step began; callbacks may add more (next frame).
  const uint32_t count = list.size();
  // Whether every target is known alive; a callback may free objects, so this is asked again
  // after each call that may run one.
  bool trusted = freesAtStart == TweenList::aliveAt;
  // Records go in batches, in two passes (the design note atop engine/tween/TweenList.h). The
  // first reads the batch's records alone: for each running transform tween part-way through
  // its loops, its eased progress; for it and for a transform tween that starts from its
  // record, the pose it writes, which is asked for from memory. The second writes the poses in
  // order and takes every other tween the general way. The progress of one record does not
  // wait on the write of the one before it, so the first pass runs many records' arithmetic at
  // once, and a batch is far enough ahead for the poses to arrive.
  constexpr uint32_t kBatch = 32;
  enum Plan : uint8_t { kGeneral, kWrite, kStart };
  Plan plan[kBatch];
  float eased[kBatch];
  TransformPose* poses[kBatch];  // the pose a tween of plan kWrite or kStart writes
  for (uint32_t base = 0; base < count; base += TweenList::kPerChunk) {
    // Chunks never move; the list of them may grow under a callback, so it is read per chunk.
    TweenList::Chunk& chunk = list.ChunkAt(base >> TweenList::kShift);
    const uint32_t n = std::min(TweenList::kPerChunk, count - base);
    for (uint32_t first = 0; first < n; first += kBatch) {
      Tween* const records = chunk.records + first;
      const uint32_t m = std::min(kBatch, n - first);
      bool clean = trusted;  // every target known alive, and nothing gone the general way yet
      // The records two batches on are asked for too: the hardware's own look-ahead stops at
      // each page, and a frame's records are far more than its caches hold.
      const Tween* const ahead = records + std::size_t{2} * kBatch;
      const bool askAhead = first + 3 * kBatch <= n;
      for (uint32_t k = 0; k < m; ++k) {
        const Tween& t = records[k];
        if (askAhead) __builtin_prefetch(ahead + k);
        plan[k] = kGeneral;
        if (!t.HasTrack() || !clean) continue;
        TransformPose& pose = Transform::PoseAt(t.track_.slot);
        poses[k] = &pose;
        if (t.state_ == Tween::State::Running) {
          __builtin_prefetch(&pose, 1);
          const double elapsed = nows[t.Has(Tween::kIgnoreTimeScale) ? 1 : 0] - t.origin_;
          if (t.loops_ < 0 || elapsed + kTweenTimeEpsilon < static_cast<double>(t.duration_) * t.loops_) {
            plan[k] = kWrite;
            eased[k] = t.EasedAt(elapsed / t.duration_);
          }
        } else if (t.state_ == Tween::State::Waiting && t.StartsFromRecord()) {
          __builtin_prefetch(&pose, 1);
          plan[k] = kStart;
        }
      }
      for (uint32_t k = 0; k < m; ++k) {
        Tween& t = records[k];
        const Plan p = plan[k];
        // Asked again once the general way has run in this batch: a callback may have ended
        // this tween or freed objects since the first pass.
        if (p == kWrite && (clean || (trusted && t.state_ == Tween::State::Running))) {
          WriteTrack(t.track_, *poses[k], eased[k]);
          continue;
        }
        if (!t.IsActive()) continue;
        const int clock = t.Has(Tween::kIgnoreTimeScale) ? 1 : 0;
        const double now = nows[clock];
        // A transform tween's start from the record alone (no delay), and its first write.
        if (p == kStart && (clean || (trusted && t.state_ == Tween::State::Waiting))) {
          t.StartFromRecord(befores[clock], now);
          BeginTrack(t.track_, *poses[k]);
          const double elapsed = now - t.origin_;
          if (t.loops_ < 0 || elapsed + kTweenTimeEpsilon < static_cast<double>(t.duration_) * t.loops_) {
            WriteTrack(t.track_, *poses[k], t.EasedAt(elapsed / t.duration_));
            continue;
          }
        }
        StepSlow(t, chunk.extras[first + k], befores[clock], now);
        trusted = Object::FreeCount() == TweenList::aliveAt;
        clean = false;
      }
    }
  }
  // Every tween was checked (or made on live objects) with nothing freed since: all of them
  // are known alive until the next free.
  if (Object::FreeCount() == freesAtStart) TweenList::aliveAt = freesAtStart;
  // Only when some tween ended: a pass over every tween just to find none costs a frame of
  // 64,000 of them as much as a third of its step.
  if (Tween::ended_ != 0) {
    list.RemoveEnded();
    Tween::ended_ = 0;
  }
  list.inStep = false;
}

// ---------------------------------------------------------------- by target

int Tweens::Rewind(const Object* target) {
  int removed = 0;
  TweenList& list = TweenList::Get();
  for (uint32_t i = list.size(); i-- > 0;) {
    Tween& t = list.At(i);
    if (!t.IsActive() || !SameOwner(t, target)) continue;
    if (t.state_ == Tween::State::Running && t.TargetAlive()) t.Restore(list.ExtrasAt(i));
    t.End(Tween::State::Killed);
    ++removed;
  }
  return removed;
}

int Tweens::Kill(const Object* target) {
  int removed = 0;
  TweenList& list = TweenList::Get();
  for (uint32_t i = 0; i < list.size(); ++i) {
    Tween& t = list.At(i);
    if (!t.IsActive() || !SameOwner(t, target)) continue;
    t.End(Tween::State::Killed);
    ++removed;
  }
  return removed;
}

bool Tweens::IsTweening(const Object* target) {
  TweenList& list = TweenList::Get();
  for (uint32_t i = 0; i < list.size(); ++i) {
    const Tween& t = list.At(i);
    if (t.IsActive() && t.TargetAlive() && SameOwner(t, target)) return true;
  }
  return false;
}

void Tweens::KillAll() {
  TweenList& list = TweenList::Get();
  for (uint32_t i = 0; i < list.size(); ++i) list.At(i).Kill();
  if (!list.inStep) {
    list.Clear();
    Tween::ended_ = 0;
  }
}

int Tweens::ActiveCount() {
  int n = 0;
  TweenList& list = TweenList::Get();
  for (uint32_t i = 0; i < list.size(); ++i) {
    const Tween& t = list.At(i);
    if (t.IsActive() && t.TargetAlive()) ++n;
  }
  return n;
}

// ---------------------------------------------------------------- factories

Tween& Tweens::DOMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::Move(to, false, snap), d, t) : Missing("DOMove");
}
Tween& Tweens::DOMoveX(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(0, to, false, snap), d, t) : Missing("DOMoveX");
}
Tween& Tweens::DOMoveY(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(1, to, false, snap), d, t) : Missing("DOMoveY");
}
Tween& Tweens::DOMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(2, to, false, snap), d, t) : Missing("DOMoveZ");
}
Tween& Tweens::DOLocalMove(Transform* t, glm::vec3 to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::Move(to, true, snap), d, t) : Missing("DOLocalMove");
}
Tween& Tweens::DOLocalMoveX(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(0, to, true, snap), d, t) : Missing("DOLocalMoveX");
}
Tween& Tweens::DOLocalMoveY(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(1, to, true, snap), d, t) : Missing("DOLocalMoveY");
}
Tween& Tweens::DOLocalMoveZ(Transform* t, float to, float d, bool snap) {
  return t ? PushTrack(TransformTrack::MoveAxis(2, to, true, snap), d, t) : Missing("DOLocalMoveZ");
}

Tween& Tweens::DOJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  return t ? PushTrack(TransformTrack::Jump(to, power, jumps, false, snap), d, t) : Missing("DOJump");
}
Tween& Tweens::DOLocalJump(Transform* t, glm::vec3 to, float power, int jumps, float d, bool snap) {
  return t ? PushTrack(TransformTrack::Jump(to, power, jumps, true, snap), d, t) : Missing("DOLocalJump");
}

Tween& Tweens::DORotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, false), d, t) : Missing("DORotate");
}
Tween& Tweens::DOLocalRotate(Transform* t, glm::vec3 euler, float d) {
  return t ? Add(std::make_unique<RotateDriver>(t, euler, true), d, t) : Missing("DOLocalRotate");
}

Tween& Tweens::DOScale(Transform* t, glm::vec3 to, float d) {
  return t ? PushTrack(TransformTrack::Scale(to), d, t) : Missing("DOScale");
}
Tween& Tweens::DOScaleX(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 0, to, d) : Missing("DOScaleX"); }
Tween& Tweens::DOScaleY(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 1, to, d) : Missing("DOScaleY"); }
Tween& Tweens::DOScaleZ(Transform* t, float to, float d) { return t ? ScaleAxisTween(t, 2, to, d) : Missing("DOScaleZ"); }

Tween& Tweens::DOPunchScale(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return t ? PushTrack(TransformTrack::Punch(false, punch, vibrato, elasticity), d, t) : Missing("DOPunchScale");
}
Tween& Tweens::DOPunchPosition(Transform* t, glm::vec3 punch, float d, int vibrato, float elasticity) {
  return t ? PushTrack(TransformTrack::Punch(true, punch, vibrato, elasticity), d, t) : Missing("DOPunchPosition");
}

Tween& Tweens::DOPath(Transform* t, std::vector<glm::vec3> waypoints, float d, PathType type, PathMode, int resolution) {
  if (!t) return Missing("DOPath");
  return Add(std::make_unique<PathDriver>(PositionAccess{t, false}, std::move(waypoints), type, resolution), d, t);
}
Tween& Tweens::DOLocalPath(Transform* t, std::vector<glm::vec3> waypoints, float d, PathType type, PathMode, int resolution) {
  if (!t) return Missing("DOLocalPath");
  return Add(std::make_unique<PathDriver>(PositionAccess{t, true}, std::move(waypoints), type, resolution), d, t);
}

}  // namespace engine
