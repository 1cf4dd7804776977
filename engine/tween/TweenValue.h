/*
 * Blends two values by a fraction and measures the distance between them, for numbers, glm vectors
 * and colors. ValueDriver ties both to a getter and a setter. Begin has to run first: it reads the
 * start value that Apply blends from, Restore writes back and Distance measures from.
 */
#pragma once
// Interpolation and distance for the value types tweens animate, and the driver that tweens
// a value through a getter and a setter. Lerp returns the end points exactly at 0 and 1.
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <utility>

#include "engine/Color.h"
#include "engine/tween/Tween.h"

namespace engine::tweenvalue {

template <class T>
  requires requires(const T& a, const T& b, float t) { a + (b - a) * t; }
T Lerp(const T& a, const T& b, float t) {
  if (t == 0.0f) return a;
  // The sum can miss b by rounding: with floats from 1e8 to 1, b - a rounds to -1e8 and the result
  // would be 0.
  if (t == 1.0f) return b;
  return a + (b - a) * t;
}
inline double Lerp(double a, double b, float t) {
  if (t == 0.0f) return a;
  if (t == 1.0f) return b;
  return a + (b - a) * static_cast<double>(t);
}
// Whole numbers round to the nearest on the way.
inline int Lerp(int a, int b, float t) {
  // Zero needs no test, as the offset is then 0. From 0 to 5 at 0.5, the offset 2.5 rounds to 3.
  if (t == 1.0f) return b;
  return a + static_cast<int>(std::lround(static_cast<double>(b - a) * t));
}
inline Color Lerp(const Color& a, const Color& b, float t) {
  return Color(Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t));
}

inline float Distance(float a, float b) { return std::fabs(b - a); }
inline float Distance(double a, double b) { return static_cast<float>(std::fabs(b - a)); }
inline float Distance(int a, int b) { return static_cast<float>(std::abs(b - a)); }
template <glm::length_t N>
float Distance(const glm::vec<N, float>& a, const glm::vec<N, float>& b) {
  return glm::length(b - a);
}
inline float Distance(const Color& a, const Color& b) { return glm::length(b.vec() - a.vec()); }

// Plain numbers, glm vectors and Color do not bring this namespace into the lookup, so their
// overloads must be declared above this point.
template <class T>
concept Tweenable = requires(const T& a, const T& b) {
  { Lerp(a, b, 0.5f) } -> std::convertible_to<T>;
  { Distance(a, b) } -> std::convertible_to<float>;
};

template <Tweenable T>
class ValueDriver final : public TweenDriver {
 public:
  ValueDriver(std::function<T()> getter, std::function<void(T)> setter, T end)
      : get_(std::move(getter)), set_(std::move(setter)), end_(end) {}
  void Begin() override { start_ = get_(); }
  void Apply(float eased) override { set_(Lerp(start_, end_, eased)); }
  void Restore() override { set_(start_); }
  // Qualified because the member's own name hides the free functions.
  std::optional<float> Distance() const override { return tweenvalue::Distance(start_, end_); }

 private:
  std::function<T()> get_;
  std::function<void(T)> set_;
  T end_;
  T start_{};
};

}  // namespace engine::tweenvalue
