/*
 * Builds a table of running lengths along a piecewise path once, at construction, then answers
 * distance queries from it. The constructor samples the curve through Evaluate; PointAtDistance
 * searches the table for the interval that holds a distance and refines the parameter with further
 * calls to Evaluate. Sample k lies at the start of step k % resolution_ of segment k /
 * resolution_, so table and look-up must use the same resolution.
 */
#include "engine/tween/CatmullRomPath.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace engine {

CatmullRomPath::CatmullRomPath(std::vector<glm::vec3> points, PathType type, int resolution)
    : points_(std::move(points)), type_(type), resolution_(std::max(resolution, 1)) {
  if (points_.empty()) return;
  const int segments = static_cast<int>(points_.size()) - 1;
  // One entry per step plus the leading 0: four points at resolution 10 give 3 * 10 + 1 = 31.
  cumulative_.reserve(static_cast<size_t>(segments) * static_cast<size_t>(resolution_) + 1);
  cumulative_.push_back(0.0f);
  glm::vec3 previous = points_.front();
  for (int s = 0; s < segments; ++s) {
    for (int i = 1; i <= resolution_; ++i) {
      glm::vec3 p = Evaluate(s, static_cast<float>(i) / static_cast<float>(resolution_));
      cumulative_.push_back(cumulative_.back() + glm::length(p - previous));
      previous = p;
    }
  }
}

glm::vec3 CatmullRomPath::Evaluate(int segment, float t) const {
  const int last = static_cast<int>(points_.size()) - 1;
  // The inner max keeps the upper bound from dropping below 0 on a path of fewer than two points,
  // which std::clamp does not allow.
  segment = std::clamp(segment, 0, std::max(last - 1, 0));
  if (last <= 0) return points_.empty() ? glm::vec3(0.0f) : points_.front();
  const glm::vec3 p1 = points_[static_cast<size_t>(segment)];
  const glm::vec3 p2 = points_[static_cast<size_t>(segment) + 1];
  if (t <= 0.0f) return p1;
  if (t >= 1.0f) return p2;
  if (type_ == PathType::Linear) return p1 + (p2 - p1) * t;
  const glm::vec3 p0 = segment > 0 ? points_[static_cast<size_t>(segment - 1)] : 2.0f * p1 - p2;
  const glm::vec3 p3 = segment + 2 <= last ? points_[static_cast<size_t>(segment) + 2] : 2.0f * p2 - p1;
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f *
         (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

glm::vec3 CatmullRomPath::PointAtDistance(float distance) const {
  if (points_.empty()) return glm::vec3(0.0f);
  const float length = Length();
  if (points_.size() == 1 || distance >= length) return points_.back();
  if (distance <= 0.0f) return points_.front();
  // First sample at or beyond the distance; the answer lies between it and the one before.
  auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), distance);
  // Here 0 < distance < length and the table starts at 0, so hi is at least 1 and lo is a valid
  // index. With resolution 10, lo = 23 gives segment 2 and t from 0.3 to 0.4.
  const auto hi = static_cast<int>(it - cumulative_.begin());
  const int lo = hi - 1;
  const float wanted = distance - cumulative_[static_cast<size_t>(lo)];
  const int segment = lo / resolution_;
  const float step = 1.0f / static_cast<float>(resolution_);
  float t0 = static_cast<float>(lo % resolution_) * step, t1 = t0 + step;
  // Within one sample interval the curve's parameter still runs unevenly; bisect for the
  // parameter whose distance from the interval's first sample is the one wanted, so the
  // speed stays even at any resolution.
  const glm::vec3 from = Evaluate(segment, t0);
  // Twelve halvings narrow the interval to step / 4096.
  for (int i = 0; i < 12; ++i) {
    const float mid = 0.5f * (t0 + t1);
    if (glm::length(Evaluate(segment, mid) - from) < wanted) t0 = mid;
    else t1 = mid;
  }
  return Evaluate(segment, 0.5f * (t0 + t1));
}

}  // namespace engine
