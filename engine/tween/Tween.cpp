#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/tween/Tweens.h"

namespace engine {
namespace {

// Frame times are floats summed in doubles; a tween due at 0.1 s must not slip a frame
// because twenty 0.02 s steps add up to 0.09999999.
constexpr double kTimeEpsilon = 1e-5;

}  // namespace

Tween::Tween(uint64_t id, std::unique_ptr<TweenDriver> driver, float duration)
    : ease_(Tweens::defaultEase), duration_(duration), driver_(std::move(driver)), id_(id) {}

Tween::Tween(uint64_t id, const TransformTrack& track, float duration)
    : ease_(Tweens::defaultEase), duration_(duration), track_(track), id_(id) {}

Tween::~Tween() = default;

Tween& Tween::SetDelay(float seconds) {
  delay_ = seconds > 0.0f ? seconds : 0.0f;
  return *this;
}

Tween& Tween::SetEase(Ease ease) {
  ease_ = ease;
  return *this;
}

Tween& Tween::SetEase(Ease ease, float overshoot) {
  ease_ = ease;
  overshoot_ = overshoot;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
  loopType_ = type;
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  speedBased_ = speedBased;
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  ignoreTimeScale_ = ignoreTimeScale;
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
  if (alive) aliveAt_ = frees;
  return alive;
}

void Tween::Apply(float eased) {
  if (track_.kind != TransformTrack::Kind::None) track_.Apply(eased);
  else if (driver_) driver_->Apply(eased);
}

void Tween::Restore() {
  if (track_.kind != TransformTrack::Kind::None) track_.Restore();
  else if (driver_) driver_->Restore();
}

bool Tween::Advance(double dt) {
  if (!IsActive()) return false;
  if (!TargetAlive()) {
    End(State::Killed);
    return false;
  }
  if (state_ == State::Waiting) {
    delayElapsed_ += dt;
    if (delayElapsed_ + kTimeEpsilon < delay_) return false;
    dt = std::max(0.0, delayElapsed_ - delay_);
    Start();
  }
  elapsed_ += dt;
  const double total = loops_ < 0 ? std::numeric_limits<double>::infinity() : duration_ * loops_;
  if (duration_ <= 0.0 || elapsed_ + kTimeEpsilon >= total) {
    Finish();
    return true;
  }
  WriteAt(elapsed_ / duration_);
  return false;
}

void Tween::Start() {
  state_ = State::Running;
  if (!Writes()) {
    if (speedBased_) duration_ = 0.0;
    return;
  }
  const bool track = track_.kind != TransformTrack::Kind::None;
  if (track) track_.Begin();
  else driver_->Begin();
  if (speedBased_) {
    // Speed 0 or a distance of 0 would never arrive: such a tween completes at once.
    const double speed = duration_;
    if (auto distance = track ? track_.Distance() : driver_->Distance())
      duration_ = speed > 0.0 && *distance > 0.0f ? *distance / speed : 0.0;
  }
}

void Tween::WriteAt(double legs) {
  if (!Writes()) return;
  const double leg = std::floor(legs);
  float progress = static_cast<float>(legs - leg);
  // The odd legs of a yoyo run backward (legs is finite and far below 2^63 here).
  if (loopType_ == LoopType::Yoyo && (static_cast<int64_t>(leg) & 1) != 0) progress = 1.0f - progress;
  Apply(Evaluate(ease_, progress, overshoot_));
}

void Tween::Finish() {
  // An even number of yoyo legs ends back at the start.
  const bool atStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  if (Writes()) Apply(Evaluate(ease_, atStart ? 0.0f : 1.0f, overshoot_));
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
