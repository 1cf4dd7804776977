/*
 * Configures one tween and carries it from waiting through running to completed or killed. Advance
 * drives this: it checks the target, waits out the delay, has Start capture the start value, then
 * writes an eased value each step until Finish writes the last one. The data beside the record is
 * found from the tween's own address, through its chunk and place, so these methods need a tween
 * stored in the list.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <limits>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/tween/TransformTrackApply.h"
#include "engine/tween/TweenList.h"
#include "engine/tween/Tweens.h"

namespace engine {

using detail::TweenList;

Tween& Tween::SetDelay(float seconds) {
  Links().delay = seconds > 0.0f ? seconds : 0.0f;
  Set(kHasDelay, seconds > 0.0f);
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  Set(kSpeedBased, speedBased);
  return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  Set(kIgnoreTimeScale, ignoreTimeScale);
  return *this;
}

Tween& Tween::SetTarget(const Object* target) {
  detail::TweenLinks& l = Links();
  Set(kHasTarget, target != nullptr);
  l.target = target ? target->Handle() : ObjectHandle{};
  l.owner = l.target;
  // A component with a GameObject is owned by that object; any other target is its own owner.
  if (auto* c = detail::CachedCast<const Component>(target); c && c->gameObject()) l.owner = c->gameObject()->Handle();
  return *this;
}

uint32_t Tween::Index() const {
  const TweenList::Chunk& c = TweenList::ChunkOf(this);
  return c.number * TweenList::kPerChunk + TweenList::PlaceIn(c, this);
}

detail::TweenLinks& Tween::Links() const {
  TweenList::Chunk& c = TweenList::ChunkOf(this);
  return c.links[TweenList::PlaceIn(c, this)];
}

TweenCallback& Tween::Callback() {
  TweenList::Chunk& c = TweenList::ChunkOf(this);
  return c.extras[TweenList::PlaceIn(c, this)].onComplete;
}

float Tween::Delay() const { return Links().delay; }

TweenHandle Tween::Handle() const {
  const TweenList::Chunk& c = TweenList::ChunkOf(this);
  return TweenHandle(c.ids[TweenList::PlaceIn(c, this)]);
}

void Tween::Kill() {
  // The test keeps a completed tween from being turned into a killed one.
  if (IsActive()) End(State::Killed);
}

bool Tween::TargetAlive() const {
  if (Object::FreeCount() == TweenList::aliveAt) return true;
  const detail::TweenLinks& l = Links();
  if (Has(kHasGuard) && !Object::Resolve(l.guard)) return false;
  // A transform tween's target is what it writes: one look-up.
  return !Has(kHasTarget) || (Has(kHasGuard) && l.target == l.guard) || Object::Resolve(l.target);
}

void Tween::Apply(float eased, detail::TweenExtras& extras) {
  if (HasTrack()) ApplyTrack(track_, eased);
  else if (extras.driver) extras.driver->Apply(eased);
}

void Tween::Restore(detail::TweenExtras& extras) {
  if (HasTrack()) track_.Restore();
  else if (extras.driver) extras.driver->Restore();
}

bool Tween::Advance(double before, double now, detail::TweenExtras& extras) {
  if (!IsActive()) return false;
  if (!TargetAlive()) {
    End(State::Killed);
    return false;
  }
  if (state_ == State::Waiting) {
    // The delay counts from the step before the first that reached the tween.
    if (!Has(kHasOrigin)) {
      origin_ = before;
      Set(kHasOrigin, true);
    }
    const float delay = Links().delay;
    const double waited = now - origin_;
    if (waited + kTweenTimeEpsilon < delay) return false;
    // Time waited beyond the delay counts as running time: origin 10.0, delay 0.5 and now 10.52
    // move origin_ to 10.5, so 0.02 s have elapsed. The max covers a start the epsilon let through
    // slightly early.
    origin_ = now - std::max(0.0, waited - delay);
    Start(extras);
  }
  const double elapsed = now - origin_;
  // Start may just have replaced duration_, so the total is worked out after it.
  const double total = loops_ < 0 ? std::numeric_limits<double>::infinity() : static_cast<double>(duration_) * loops_;
  // A zero duration finishes at once even with endless loops, and so never reaches the division
  // below.
  if (duration_ <= 0.0f || elapsed + kTweenTimeEpsilon >= total) {
    Finish(extras);
    return true;
  }
  if (Writes()) Apply(EasedAt(elapsed / duration_), extras);
  return false;
}

void Tween::Start(detail::TweenExtras& extras) {
  state_ = State::Running;
  if (!Writes()) {
    // With nothing to write there is no distance to measure, so a speed-based one completes in the
    // same Advance.
    if (Has(kSpeedBased)) duration_ = 0.0f;
    return;
  }
  const bool track = HasTrack();
  if (track) track_.Begin();
  else extras.driver->Begin();
  if (Has(kSpeedBased)) {
    // Speed 0 or a distance of 0 would never arrive: such a tween completes at once.
    const double speed = duration_;
    // A distance of 10 at speed 4 gives 2.5 s; when there is no distance, duration_ stays as
    // given.
    if (auto distance = track ? track_.Distance() : extras.driver->Distance())
      duration_ = speed > 0.0 && *distance > 0.0f ? static_cast<float>(*distance / speed) : 0.0f;
  }
}

void Tween::Finish(detail::TweenExtras& extras) {
  // An even number of yoyo legs ends back at the start.
  const bool atStart = loopType_ == LoopType::Yoyo && loops_ > 0 && loops_ % 2 == 0;
  // Evaluated at the exact end rather than through EasedAt, which takes a whole number of legs as
  // the beginning of the next one. Two yoyo legs end on 0, three on 1.
  if (Writes()) Apply(Evaluate(ease_, atStart ? 0.0f : 1.0f, overshoot_), extras);
  End(State::Completed);
}

bool TweenHandle::IsActive() const {
  const Tween* t = TweenList::Get().Find(id_);
  // A tween whose target is gone can still be marked running until a step reaches it, hence the
  // second test.
  return t && t->IsActive() && t->TargetAlive();
}

void TweenHandle::Kill() const {
  if (Tween* t = TweenList::Get().Find(id_)) t->Kill();
}

}  // namespace engine
