#pragma once
// A path through points, walked by distance.
//
// Catmull-Rom: the uniform spline through every point; the first and last segments take their
// outer tangent from a phantom point mirrored through the end point (P[-1] = 2 P0 - P1), so the
// curve starts heading at the second point and ends heading away from the one before last.
// Linear: straight segments.
//
// The curve's own parameter does not run at even speed, so each segment is sampled at
// `resolution` steps to build an arc-length table; PointAtDistance finds the segment and the
// parameter for a distance along the path, which lets a tween's ease run over distance.
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

enum class PathType { Linear, CatmullRom };

class CatmullRomPath {
 public:
  CatmullRomPath() = default;
  CatmullRomPath(std::vector<glm::vec3> points, PathType type = PathType::CatmullRom, int resolution = 10);

  float Length() const { return cumulative_.empty() ? 0.0f : cumulative_.back(); }
  // 0 = first point, Length() = last point; values outside are clamped.
  glm::vec3 PointAtDistance(float distance) const;
  // Fraction of the length, 0..1 (clamped).
  glm::vec3 PointAtFraction(float fraction) const { return PointAtDistance(fraction * Length()); }
  // Point on segment `segment` (from points[segment] to points[segment + 1]) at parameter t.
  glm::vec3 Evaluate(int segment, float t) const;

  const std::vector<glm::vec3>& points() const { return points_; }
  int resolution() const { return resolution_; }

 private:
  std::vector<glm::vec3> points_;
  PathType type_ = PathType::CatmullRom;
  int resolution_ = 10;
  std::vector<float> cumulative_;  // arc length at each sample; resolution_ samples per segment
};

}  // namespace engine
