#pragma once
// The tween facility: creation of tweens and delayed calls, and their step in the frame.
//
//   Tweens::DOMove(transform, to, 0.5f).SetDelay(0.1f).SetEase(Ease::OutBack).OnComplete(fn);
//   Tweens::DelayedCall(0.35f, fn);            // unscaled time unless told otherwise
//   Tweens::Rewind(transform);                 // every tween of that object, back to its start
//
// Rules the game relies on:
// - Everything runs on the main thread, in the frame's tween step, in creation order. A tween
//   made during that step (from a callback) first advances in the next frame; one made earlier
//   in the frame advances in this frame's step.
// - Scaled tweens run on the scaled clock (time scale 0 freezes them, 2 doubles their pace);
//   SetUpdate(true) tweens and unscaled delayed calls run on the unscaled clock.
// - Start values are captured when a tween starts, after its delay.
// - A completed tween writes its final value, then runs its callback, in the same frame.
// - Two tweens writing the same property: the later-created one writes last, so it wins.
// - A tween whose target is destroyed ends silently: no callback, nothing touched.
// - Tweens keep running on inactive objects (a hidden panel still fades).
// - Kill and Rewind match by object: a component or its GameObject names every tween of any
//   component of that object (a text's punch on its transform is rewound through the text).
#include <concepts>
#include <cstddef>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Color.h"
#include "engine/Object.h"
#include "engine/tween/CatmullRomPath.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

namespace engine {

class Transform;

// Paths move in all three axes (no planar projection); orientation along the path is not
// driven.
enum class PathMode { Full3D };

template <class T>
concept HasColorMember = requires(T& t) {
  { t.color } -> std::same_as<Color&>;
};
template <class T>
concept HasAlphaMember = requires(T& t) {
  { t.alpha } -> std::same_as<float&>;
};
template <class T>
concept HasFillAmountMember = requires(T& t) {
  { t.fillAmount } -> std::same_as<float&>;
};

class Tweens {
 public:
  // Ease of tweens that set none.
  static inline Ease defaultEase = Ease::OutQuad;

  // ---- moves (world or local; whole vector or one axis)
  static Tween& DOMove(Transform* t, glm::vec3 to, float duration, bool snapping = false);
  static Tween& DOMoveX(Transform* t, float to, float duration, bool snapping = false);
  static Tween& DOMoveY(Transform* t, float to, float duration, bool snapping = false);
  static Tween& DOMoveZ(Transform* t, float to, float duration, bool snapping = false);
  static Tween& DOLocalMove(Transform* t, glm::vec3 to, float duration, bool snapping = false);
  static Tween& DOLocalMoveX(Transform* t, float to, float duration, bool snapping = false);
  static Tween& DOLocalMoveY(Transform* t, float to, float duration, bool snapping = false);
  static Tween& DOLocalMoveZ(Transform* t, float to, float duration, bool snapping = false);

  // ---- jumps: to `to` along the ease, with `numJumps` hops of `jumpPower` on y
  static Tween& DOJump(Transform* t, glm::vec3 to, float jumpPower, int numJumps, float duration, bool snapping = false);
  static Tween& DOLocalJump(Transform* t, glm::vec3 to, float jumpPower, int numJumps, float duration, bool snapping = false);

  // ---- rotations to Euler angles (degrees); each axis turns the short way
  static Tween& DORotate(Transform* t, glm::vec3 euler, float duration);
  static Tween& DOLocalRotate(Transform* t, glm::vec3 euler, float duration);

  // ---- scales (local scale)
  static Tween& DOScale(Transform* t, glm::vec3 to, float duration);
  static Tween& DOScale(Transform* t, float to, float duration) { return DOScale(t, glm::vec3(to), duration); }
  static Tween& DOScaleX(Transform* t, float to, float duration);
  static Tween& DOScaleY(Transform* t, float to, float duration);
  static Tween& DOScaleZ(Transform* t, float to, float duration);

  // ---- punch: oscillates the local scale around its start, first towards start + punch,
  // `vibrato` oscillations decaying linearly, backward swings scaled by `elasticity` (0..1);
  // ends exactly at the start.
  static Tween& DOPunchScale(Transform* t, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
  static Tween& DOPunchPosition(Transform* t, glm::vec3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);

  // ---- paths: from the current position through `waypoints` (the current position is the
  // first point unless the first waypoint already stands there)
  static Tween& DOPath(Transform* t, std::vector<glm::vec3> waypoints, float duration, PathType type = PathType::Linear,
                       PathMode mode = PathMode::Full3D, int resolution = 10);
  static Tween& DOLocalPath(Transform* t, std::vector<glm::vec3> waypoints, float duration, PathType type = PathType::Linear,
                            PathMode mode = PathMode::Full3D, int resolution = 10);

  // ---- value tweens through a getter and a setter: float, double, int, vec2/3/4, Color.
  // The value type is the getter's. Link the tween to the owner with SetTarget when the
  // getter or setter touches an object that may be destroyed first.
  template <class Getter, class Setter>
  static Tween& To(Getter getter, Setter setter, std::decay_t<std::invoke_result_t<Getter&>> end, float duration);

  // ---- interface elements: any component with `Color color` (texts, images) or
  // `float alpha` (groups); `float fillAmount` (images)
  template <class T>
    requires HasAlphaMember<T> || HasColorMember<T>
  static Tween& DOFade(T* target, float endAlpha, float duration);
  template <class T>
    requires HasColorMember<T>
  static Tween& DOColor(T* target, Color end, float duration);
  template <class T>
    requires HasFillAmountMember<T>
  static Tween& DOFillAmount(T* target, float end, float duration);  // end clamped to 0..1

  // ---- delayed calls (any callable taking no arguments)
  template <class F>
  static Tween& DelayedCall(float delay, F&& callback, bool ignoreTimeScale = true) {
    return AddCall(delay, ignoreTimeScale).OnComplete(std::forward<F>(callback));
  }

  // ---- by target (a component or a GameObject: every tween of that object)
  // Puts back the start value of every started tween of the target (latest first, so the
  // earliest tween's start wins) and removes them all, waiting ones included. Returns the
  // number removed.
  static int Rewind(const Object* target);
  static int Kill(const Object* target);  // no callbacks, values stay as they are
  static bool IsTweening(const Object* target);
  static void KillAll();                  // scene teardown and tests

  static int ActiveCount();               // tweens and delayed calls not yet ended

  // The frame's tween step (installed on the engine's tween stage).
  static void Step(float scaledDt, float unscaledDt);

  // A tween of any driver. `target` is the object the driver writes to (none for plain
  // values): the tween ends with it, and it is the tween's target unless SetTarget changes it.
  static Tween& Add(std::unique_ptr<TweenDriver> driver, float duration, const Object* target);
  // A tween of a transform's position or scale, written by the transform's pose slot (the
  // track's slot is set from the target).
  static Tween& AddTrack(const TransformTrack& track, float duration, const Transform* target);

 private:
  friend class TweenHandle;
  friend class Tween;
  static Tween& Missing(const char* what);
  static Tween& AddCall(float delay, bool ignoreTimeScale);
  // AddTrack's body, inline into every factory of a transform tween.
  static Tween& PushTrack(const TransformTrack& track, float duration, const Transform* target);
  static void StepSlow(Tween& t, detail::TweenExtras& extras, double before, double now);
  static bool SameOwner(const Tween& tween, const Object* target);
};

// ---------------------------------------------------------------- templates
template <class Getter, class Setter>
Tween& Tweens::To(Getter getter, Setter setter, std::decay_t<std::invoke_result_t<Getter&>> end, float duration) {
  using V = std::decay_t<std::invoke_result_t<Getter&>>;
  static_assert(tweenvalue::Tweenable<V>, "no interpolation for this value type");
  return Add(std::make_unique<tweenvalue::ValueDriver<V>>(std::function<V()>(std::move(getter)),
                                                          std::function<void(V)>(std::move(setter)), end),
             duration, nullptr);
}

template <class T>
  requires HasAlphaMember<T> || HasColorMember<T>
Tween& Tweens::DOFade(T* target, float endAlpha, float duration) {
  static_assert(std::is_base_of_v<Object, T>, "fades target engine objects");
  if (!target) return Missing("DOFade");
  std::function<float()> get;
  std::function<void(float)> set;
  if constexpr (HasAlphaMember<T>) {
    get = [target] { return target->alpha; };
    set = [target](float a) { target->alpha = a; };
  } else {
    get = [target] { return target->color.a; };
    set = [target](float a) { target->color.a = a; };
  }
  return Add(std::make_unique<tweenvalue::ValueDriver<float>>(std::move(get), std::move(set), endAlpha), duration, target);
}

template <class T>
  requires HasColorMember<T>
Tween& Tweens::DOColor(T* target, Color end, float duration) {
  static_assert(std::is_base_of_v<Object, T>, "colour tweens target engine objects");
  if (!target) return Missing("DOColor");
  return Add(std::make_unique<tweenvalue::ValueDriver<Color>>([target] { return target->color; },
                                                              [target](Color c) { target->color = c; }, end),
             duration, target);
}

template <class T>
  requires HasFillAmountMember<T>
Tween& Tweens::DOFillAmount(T* target, float end, float duration) {
  static_assert(std::is_base_of_v<Object, T>, "fill tweens target engine objects");
  if (!target) return Missing("DOFillAmount");
  end = end < 0.0f ? 0.0f : (end > 1.0f ? 1.0f : end);
  return Add(std::make_unique<tweenvalue::ValueDriver<float>>([target] { return target->fillAmount; },
                                                              [target](float f) { target->fillAmount = f; }, end),
             duration, target);
}

}  // namespace engine
