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
    : id_(id), driver_(std::move(driver)), duration_(duration), ease_(Tweens::defaultEase) {}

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
  if (IsActive()) state_ = State::Killed;
}

bool Tween::TargetAlive() const { return (!hasGuard_ || Object::Resolve(guard_)) && (!hasTarget_ || Object::Resolve(target_)); }

bool Tween::Advance(double dt) {
  if (!IsActive()) return false;
  if (!TargetAlive()) {
    state_ = State::Killed;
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
  if (!driver_) {
    if (speedBased_) duration_ = 0.0;
    return;
  }
  driver_->Begin();
  if (speedBased_) {
    // Speed 0 or a distance of 0 would never arrive: such a tween completes at once.
    const double speed = duration_;
    if (auto distance = driver_->Distance()) duration_ = speed > 0.0 && *distance > 0.0f ? *distance / speed : 0.0;
  }
}

void Tween::WriteAt(double legs) {
  if (!driver_) return;
  const double leg = std::floor(legs);
  float progress = static_cast<float>(legs - leg);
  if (loopType_ == LoopType::Yoyo && std::fmod(leg, 2.0) == 1.0) progress = 1.0f - progress;
  driver_->Apply(Evaluate(ease_, progress, overshoot_));
}

void Tween::Finish() {
  // An even number of yoyo legs ends back at the start.
  const bool atStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  if (driver_) driver_->Apply(Evaluate(ease_, atStart ? 0.0f : 1.0f, overshoot_));
  state_ = State::Completed;
}

bool TweenHandle::IsActive() const {
  const Tween* t = Tweens::Find(id_);
  return t && t->IsActive() && t->TargetAlive();
}

void TweenHandle::Kill() const {
  if (Tween* t = Tweens::Find(id_)) t->Kill();
}

}  // namespace engine
