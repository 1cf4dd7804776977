#pragma once
// One running tween or delayed call.
//
// A tween owns a driver that knows one property: it captures the start value when the tween
// starts (after its delay, never earlier, so a tween still waiting holds no start value),
// writes the value for an eased progress, and can put the start value back (rewind).
// The tween itself only keeps time: delay, duration (or speed), loops, ease, clock.
//
// Moves, jumps, scales and punches of a transform need no driver: the tween holds a
// TransformTrack and writes the transform's pose by slot (engine/tween/TransformTrack.h).
//
// Targets are held by handle, never by pointer: before every start, write and callback the
// target is known alive, and a tween whose target is gone ends silently (no callback, nothing
// touched). A handle is only resolved again once some object has been freed since it was last
// found alive (Object::FreeCount), since until then nothing alive can have gone. Tweens are owned by Tweens; the reference a
// factory returns is for configuring the tween now; keep a TweenHandle to reach it in a later frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TransformTrack.h"
#include "engine/tween/TweenAlloc.h"

namespace engine {

class Transform;

enum class LoopType {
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
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;
  ~Tween();
  // NOLINTNEXTLINE(misc-new-delete-overloads): a member sized delete is the class's usual delete
  static void* operator new(std::size_t size) { return tweenalloc::Allocate(size); }
  static void operator delete(void* p, std::size_t size) { tweenalloc::Free(p, size); }

  // Configuration; all return the tween so calls chain. Set before the tween starts.
  Tween& SetDelay(float seconds);
  Tween& SetEase(Ease ease);
  Tween& SetEase(Ease ease, float overshoot);  // overshoot is read by the back ease
  // loops < 0 repeats without end (and never completes); 0 and 1 both mean play once.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The duration argument becomes a speed in units per second; the duration is
  // distance / speed, measured when the tween starts.
  Tween& SetSpeedBased(bool speedBased = true);
  // true: run on the unscaled clock (time scale ignored).
  Tween& SetUpdate(bool ignoreTimeScale);
  // Links the tween to an object: it ends silently when that object is destroyed, and
  // Tweens::Kill / Rewind of the object (or of its GameObject) reach it. A tween also ends
  // with the object it animates, whatever it is linked to.
  Tween& SetTarget(const Object* target);
  Tween& OnComplete(std::function<void()> callback);

  void Kill();

  bool IsActive() const { return state_ == State::Waiting || state_ == State::Running; }
  bool IsStarted() const { return state_ == State::Running || state_ == State::Completed; }
  bool IsComplete() const { return state_ == State::Completed; }
  float Delay() const { return delay_; }
  // Seconds per loop; for a speed-based tween, known once it has started.
  float Duration() const { return speedBased_ && !IsStarted() ? 0.0f : static_cast<float>(duration_); }
  bool ignoreTimeScale() const { return ignoreTimeScale_; }
  TweenHandle Handle() const { return TweenHandle(id_); }

 private:
  friend class Tweens;
  friend class TweenHandle;
  enum class State { Waiting, Running, Completed, Killed };

  Tween(uint64_t id, std::unique_ptr<TweenDriver> driver, float duration);
  Tween(uint64_t id, const TransformTrack& track, float duration);
  bool TargetAlive() const {
    const uint64_t frees = Object::FreeCount();
    if (aliveAt_ == frees) return true;
    return ResolveTargets(frees);
  }
  bool ResolveTargets(uint64_t frees) const;
  // Advances by dt seconds of this tween's clock. Returns true when it completed in this
  // call, with its final value written; the caller then runs the callback.
  bool Advance(double dt);
  void Start();
  void Finish();
  void WriteAt(double legs);
  // Every change of state to Completed or Killed goes through here, so that the step knows
  // whether it has ended tweens to remove.
  void End(State s) {
    if (state_ != State::Completed && state_ != State::Killed) ++ended_;
    state_ = s;
  }
  static inline uint64_t ended_ = 0;  // tweens ended since the step last removed them
  void Apply(float eased);
  void Restore();
  bool Writes() const { return track_.kind != TransformTrack::Kind::None || driver_; }

  // What the frame's step reads, first.
  State state_ = State::Waiting;
  Ease ease_;
  LoopType loopType_ = LoopType::Restart;
  bool speedBased_ = false;
  bool ignoreTimeScale_ = false;
  bool hasTarget_ = false;
  bool hasGuard_ = false;
  int loops_ = 1;
  float delay_ = 0.0f;
  float overshoot_ = kDefaultBackOvershoot;
  double duration_;        // seconds per loop, or the speed until a speed-based tween starts
  double elapsed_ = 0.0;   // since the start (after the delay)
  double delayElapsed_ = 0.0;
  // Object::FreeCount() when the targets were last found alive (a count that never occurs
  // until then).
  mutable uint64_t aliveAt_ = ~uint64_t{0};
  TransformTrack track_;
  std::unique_ptr<TweenDriver> driver_;
  // The rest: identity, links and the callback.
  uint64_t id_;
  ObjectHandle guard_;     // what the tween writes to, fixed at creation
  ObjectHandle target_;    // set by SetTarget (by the factory unless changed)
  ObjectHandle owner_;     // identity for Kill / Rewind: the target's GameObject, or the target
  std::function<void()> onComplete_;
};

}  // namespace engine
