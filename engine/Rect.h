/*
 * Holds a rectangle as a corner and a size and works out edges and centre on demand, so no derived
 * value can go stale.
 */
#pragma once
#include <glm/vec2.hpp>

namespace engine {

// Axis-aligned rectangle: x, y of the minimum corner (bottom-left in screen space), size.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  glm::vec2 position() const { return {x, y}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Half-open: with x 0 and width 10, p.x 0 is inside and 10 is not, so rectangles sharing an edge
  // do not both claim a point on it.
  bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
