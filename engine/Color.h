/*
 * A plain RGBA colour of four floats, opaque white by default, with vec() to hand it on as a
 * glm::vec4.
 */
#pragma once
#include <glm/vec4.hpp>

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  glm::vec4 vec() const { return {r, g, b, a}; }
  // Red sits in bits 16 to 23, and higher bits are masked off: 0xFF8000 gives r 1, g 128/255, b 0.
  static Color FromHex(unsigned rgb, float alpha = 1.0f) {
    return Color(((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha);
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
