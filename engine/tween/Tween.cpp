#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace engine {

Tween::Tween(uint32_t index, uint64_t id, std::unique_ptr<TweenDriver> driver)
    : index_(index), driver_(std::move(driver)), id_(id) {}

Tween::~Tween() = default;

Tween& Tween::SetDelay(float seconds) {
  clock().delay = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  clock().ease = ease;
  return *this;
}

Tween& Tween::SetEase(Ease ease, float overshoot) {
  TweenClock& c = clock();
  c.ease = ease;
  c.overshoot = overshoot;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  TweenClock& c = clock();
  c.loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
  c.loopType = type;
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  speedBased_ = speedBased;
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  clock().ignoreTimeScale = ignoreTimeScale;
  return *this;
}

Tween& Tween::SetTarget(const Object* target) {
  hasTarget_ = target != nullptr;
  target_ = target ? target->Handle() : ObjectHandle{};
  owner_ = target_;
  if (auto* c = detail::CachedCast<const Component>(target); c && c->gameObject()) owner_ = c->gameObject()->Handle();
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return *this;
}

void Tween::Kill() {
  if (IsActive()) End(State::Killed);
}

bool Tween::ResolveTargets(uint64_t frees) const {
  const bool alive = (!hasGuard_ || Object::Resolve(guard_)) && (!hasTarget_ || Object::Resolve(target_));
  if (alive) clock().aliveAt = frees;
  return alive;
}

void Tween::Apply(float eased) {
  TransformTrack& track = clock().track;
  if (track.kind != TransformTrack::Kind::None) track.Apply(eased);
  else if (driver_) driver_->Apply(eased);
}

void Tween::Restore() {
  TransformTrack& track = clock().track;
  if (track.kind != TransformTrack::Kind::None) track.Restore();
  else if (driver_) driver_->Restore();
}

bool Tween::Advance(double dt) {
  if (!IsActive()) return false;
  if (!TargetAlive()) {
    End(State::Killed);
    return false;
  }
  TweenClock& c = clock();
  if (c.state == State::Waiting) {
    c.delayElapsed += dt;
    if (c.delayElapsed + kTweenTimeEpsilon < c.delay) return false;
    dt = std::max(0.0, c.delayElapsed - c.delay);
    Start();
  }
  c.elapsed += dt;
  const double total = c.loops < 0 ? std::numeric_limits<double>::infinity() : c.duration * c.loops;
  if (c.duration <= 0.0 || c.elapsed + kTweenTimeEpsilon >= total) {
    Finish();
    return true;
  }
  WriteAt(c.elapsed / c.duration);
  return false;
}

void Tween::Start() {
  TweenClock& c = clock();
  c.state = State::Running;
  if (!Writes()) {
    if (speedBased_) c.duration = 0.0;
    return;
  }
  const bool track = c.track.kind != TransformTrack::Kind::None;
  if (track) c.track.Begin();
  else driver_->Begin();
  if (speedBased_) {
    // Speed 0 or a distance of 0 would never arrive: such a tween completes at once.
    const double speed = c.duration;
    if (auto distance = track ? c.track.Distance() : driver_->Distance())
      c.duration = speed > 0.0 && *distance > 0.0f ? *distance / speed : 0.0;
  }
}

void Tween::WriteAt(double legs) {
  if (!Writes()) return;
  const TweenClock& c = clock();
  Apply(Evaluate(c.ease, LegProgress(legs, c.loopType), c.overshoot));
}

void Tween::Finish() {
  // An even number of yoyo legs ends back at the start.
  const TweenClock& c = clock();
  const bool atStart = c.loopType == LoopType::Yoyo && c.loops > 0 && c.loops % 2 == 0;
  if (Writes()) Apply(Evaluate(c.ease, atStart ? 0.0f : 1.0f, c.overshoot));
  End(State::Completed);
}

bool TweenHandle::IsActive() const {
  const Tween* t = Tweens::Find(id_);
  return t && t->IsActive() && t->TargetAlive();
}

void TweenHandle::Kill() const {
  if (Tween* t = Tweens::Find(id_)) t->Kill();
}

}  // namespace engine
