#pragma once
// One running tween or delayed call.
//
// A tween of a transform's position or scale (move, jump, scale, punch) holds a
// TransformTrack and writes the transform's pose by slot (engine/tween/TransformTrack.h).
// Any other property has a driver that captures the start value when the tween starts
// (after its delay, never earlier, so a tween still waiting holds no start value), writes the
// value for an eased progress, and can put the start value back (rewind).
//
// A Tween is the record the frame's step reads, one cache line: time state and track, in one
// array of records in creation order (engine/tween/TweenList.h). What the step needs only now
// and then - identity, the handles of its objects, the delay, the driver, the callback - sits
// in arrays beside it, at the same place.
//
// Targets are held by handle, never by pointer: before every start, write and callback the
// target is known alive, and a tween whose target is gone ends silently (no callback, nothing
// touched). The handles are only resolved again once some object has been freed since the
// tweens were last found alive (Object::FreeCount), since until then nothing alive can have
// gone. Tweens are
// owned by Tweens; the reference a factory returns is for configuring the tween now; keep a
// TweenHandle to reach it in a later frame.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTrack.h"
#include "engine/tween/TweenAlloc.h"
#include "engine/tween/TweenCallback.h"

namespace engine {

class Transform;
namespace detail {
class TweenList;
struct TweenLinks;
struct TweenExtras;
}  // namespace detail

// Frame times are floats summed in doubles; a tween due at 0.1 s must not slip a frame
// because twenty 0.02 s steps add up to 0.09999999.
inline constexpr double kTweenTimeEpsilon = 1e-5;

enum class LoopType : uint8_t {
  Restart,  // every loop runs start -> end again
  Yoyo,     // forward, backward, forward, ... each leg with the ease
};

class TweenDriver {
 public:
  virtual ~TweenDriver() = default;
  // NOLINTNEXTLINE(misc-new-delete-overloads): a member sized delete is the class's usual delete
  static void* operator new(std::size_t size) { return tweenalloc::Allocate(size); }
  static void operator delete(void* p, std::size_t size) { tweenalloc::Free(p, size); }
  virtual void Begin() = 0;              // capture the start value (and anything derived from it)
  virtual void Apply(float eased) = 0;   // 0 = start, 1 = end; out-of-range values overshoot
  virtual void Restore() = 0;            // write the captured start value back
  // Distance from start to end, for speed-based tweens; none where speed makes no sense
  // (punches), and such a tween keeps the number it was given as a duration.
  virtual std::optional<float> Distance() const { return std::nullopt; }
};

class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(uint64_t id) : id_(id) {}
  bool IsActive() const;  // neither completed nor killed (nor ended with its target)
  void Kill() const;      // no callback; the property keeps its current value
  uint64_t id() const { return id_; }
  explicit operator bool() const { return IsActive(); }

 private:
  uint64_t id_ = 0;
};

class Tween {
 public:
  // Configuration; all return the tween so calls chain. Set before the tween starts.
  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease) {
    ease_ = ease;
    return *this;
  }
  Tween& SetEase(Ease ease, float overshoot) {  // overshoot is read by the back ease
    ease_ = ease;
    overshoot_ = overshoot;
    return *this;
  }
  // loops < 0 repeats without end (and never completes); 0 and 1 both mean play once.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart) {
    loops_ = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    loopType_ = type;
    return *this;
  }
  // The duration argument becomes a speed in units per second; the duration is
  // distance / speed, measured when the tween starts.
  Tween& SetSpeedBased(bool speedBased = true);
  // true: run on the unscaled clock (time scale ignored).
  Tween& SetUpdate(bool ignoreTimeScale);
  // Links the tween to an object: it ends silently when that object is destroyed, and
  // Tweens::Kill / Rewind of the object (or of its GameObject) reach it. A tween also ends
  // with the object it animates, whatever it is linked to.
  Tween& SetTarget(const Object* target);
  // Any callable taking no arguments (an empty std::function sets none).
  template <class F>
  Tween& OnComplete(F&& callback) {
    Set(kHasExtras, true);
    Callback().Set(std::forward<F>(callback));
    return *this;
  }

  void Kill();

  bool IsActive() const { return state_ == State::Waiting || state_ == State::Running; }
  bool IsStarted() const { return state_ == State::Running || state_ == State::Completed; }
  bool IsComplete() const { return state_ == State::Completed; }
  float Delay() const;
  // Seconds per loop; for a speed-based tween, known once it has started.
  float Duration() const { return Has(kSpeedBased) && !IsStarted() ? 0.0f : duration_; }
  bool ignoreTimeScale() const { return Has(kIgnoreTimeScale); }
  TweenHandle Handle() const;

 private:
  friend class Tweens;
  friend class TweenHandle;
  friend class detail::TweenList;
  enum class State : uint8_t { Waiting, Running, Completed, Killed };
  enum Flag : uint8_t {
    kSpeedBased = 1,
    kIgnoreTimeScale = 2,
    kHasTarget = 4,  // linked to an object (SetTarget, or the factory's target)
    kHasGuard = 8,   // writes to an object, which must be alive
    kHasDriver = 16,
    kHasExtras = 32,  // a driver or a callback was set: the extras need clearing when it goes
    kHasOrigin = 64,  // origin_ is set (by the first step that reaches the tween)
    kHasDelay = 128,  // a delay above zero was set: the links must be read to start
  };

  // Records are made, copied and moved only by the list.
  Tween() = default;
  Tween(const Tween&) = default;
  Tween& operator=(const Tween&) = default;

  bool Has(Flag f) const { return (flags_ & f) != 0; }
  void Set(Flag f, bool on) { flags_ = static_cast<uint8_t>(on ? flags_ | f : flags_ & ~f); }
  uint32_t Index() const;
  detail::TweenLinks& Links() const;
  TweenCallback& Callback();
  bool TargetAlive() const;
  // Brings the tween to `now` on its clock, which read `before` at the previous step.
  // Returns true when it completed in this call, with its final value written; the caller
  // then runs the callback.
  bool Advance(double before, double now, detail::TweenExtras& extras);
  void Start(detail::TweenExtras& extras);
  // A transform tween that can start from its record alone: no delay, not speed-based, a
  // duration. Such a start needs no links nor extras (the step's common start).
  bool StartsFromRecord() const {
    return HasTrack() && (flags_ & (kSpeedBased | kHasDelay | kHasOrigin)) == 0 && duration_ > 0.0f;
  }
  // Advance's start for such a tween, on a clock that read `before` at the previous step; the
  // caller then captures the track's start value from its pose.
  void StartFromRecord(double before, double now) {
    // As Advance: the delay (none) counts from the previous step.
    origin_ = now - std::max(0.0, now - before);
    flags_ = static_cast<uint8_t>(flags_ | kHasOrigin);
    state_ = State::Running;
  }
  void Finish(detail::TweenExtras& extras);
  // The eased progress `legs` loops after the start (not negative, finite, far below 2^63:
  // the whole legs are a truncation).
  float EasedAt(double legs) const {
    const double leg = static_cast<double>(static_cast<int64_t>(legs));
    float progress = static_cast<float>(legs - leg);
    // The odd legs of a yoyo run backward.
    if (loopType_ == LoopType::Yoyo && (static_cast<int64_t>(legs) & 1) != 0) progress = 1.0f - progress;
    return Evaluate(ease_, progress, overshoot_);
  }
  // Every change of state to Completed or Killed goes through here, so that the step knows
  // whether it has ended tweens to remove.
  void End(State s) {
    if (state_ != State::Completed && state_ != State::Killed) ++ended_;
    state_ = s;
  }
  static inline uint64_t ended_ = 0;  // tweens ended since the step last removed them
  void Apply(float eased, detail::TweenExtras& extras);
  void Restore(detail::TweenExtras& extras);
  bool HasTrack() const { return track_.kind != TransformTrack::Kind::None; }
  bool Writes() const { return HasTrack() || Has(kHasDriver); }

  // Everything the step reads for a running transform tween, in one cache line.
  State state_ = State::Waiting;
  Ease ease_ = Ease::OutQuad;
  LoopType loopType_ = LoopType::Restart;
  uint8_t flags_ = 0;
  TransformTrack track_;
  float overshoot_ = kDefaultBackOvershoot;
  int loops_ = 1;
  float duration_ = 0.0f;  // seconds per loop, or the speed until a speed-based tween starts
  // The reading of the tween's clock (engine/tween/TweenList.h) at its start, after the
  // delay; while waiting, at the step before the first that reached it. A record that only
  // runs is read by the step, never written.
  double origin_ = 0.0;
};

}  // namespace engine
