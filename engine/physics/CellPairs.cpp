#include "engine/physics/CellPairs.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float LargestSide(const Aabb& b) { return std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]}); }

// Boxes up to this many times the median side share the grid; larger ones are left out.
constexpr float kOversize = 4.0f;
// Cells are numbered within +-2^20 along each axis; a box outside is left out too.
constexpr float kCellLimit = static_cast<float>((1 << 20) - 2);

}  // namespace

void CellPairs::Begin(const Aabb* boxes, size_t n, std::vector<uint32_t>& oversized) {
  oversized.clear();
  sorted_.clear();
  if (previous_.size() != n) {
    // A different set of boxes: numbered order (new boxes come at the end).
    previous_.resize(n);
    for (size_t i = 0; i < n; ++i) previous_[i] = static_cast<uint32_t>(i);
  }
  if (n == 0) return;
  // The cell: the largest side among the boxes not far above the median one.
  scratch_.resize(n);
  for (size_t i = 0; i < n; ++i) scratch_[i] = LargestSide(boxes[i]);
  auto mid = scratch_.begin() + static_cast<std::ptrdiff_t>(n / 2);
  std::nth_element(scratch_.begin(), mid, scratch_.end());
  const float limit = kOversize * std::max(*mid, 1e-4f);
  float cell = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    const float s = LargestSide(boxes[i]);
    if (s <= limit) cell = std::max(cell, s);
  }
  cell_ = cell > 1e-4f ? cell : 1e-4f;
  inverse_ = 1.0f / cell_;
}

bool CellPairs::KeyOf(const Aabb& b, uint64_t& key) const {
  using namespace cellpairs;
  if (!(LargestSide(b) <= cell_)) return false;
  key = 0;
  for (int k = 0; k < 3; ++k) {
    const float c = std::floor(b.lo[k] * inverse_);
    if (!(std::fabs(c) <= kCellLimit)) return false;
    key |= static_cast<uint64_t>(static_cast<int64_t>(c) + (int64_t(1) << 20)) << kShift[k];
  }
  return true;
}

void CellPairs::Sort(std::vector<uint32_t>& oversized) {
  // An insertion sort from the last call's order, which gives up and sorts from scratch when
  // the order changed too much.
  auto less = [](const Entry& x, const Entry& y) { return x.key != y.key ? x.key < y.key : x.index < y.index; };
  size_t shifts = 0;
  const size_t budget = 8 * sorted_.size() + 64;
  for (size_t i = 1; i < sorted_.size() && shifts <= budget; ++i) {
    if (!less(sorted_[i], sorted_[i - 1])) continue;
    const Entry e = sorted_[i];
    size_t j = i;
    for (; j > 0 && less(e, sorted_[j - 1]); --j) sorted_[j] = sorted_[j - 1];
    sorted_[j] = e;
    shifts += i - j;
  }
  if (shifts > budget) std::sort(sorted_.begin(), sorted_.end(), less);
  // Next call's start: this order, the left-out boxes after it.
  size_t at = 0;
  for (const Entry& e : sorted_) previous_[at++] = e.index;
  for (uint32_t i : oversized) previous_[at++] = i;
  std::sort(oversized.begin(), oversized.end());
}

void CellPairs::Renumber(const std::vector<uint32_t>& from) {
  if (previous_.size() != from.size()) {
    previous_.clear();  // a different set of boxes: the next call starts afresh
    return;
  }
  std::vector<uint32_t>& to = renumbered_;
  to.resize(from.size());
  for (size_t k = 0; k < from.size(); ++k) to[from[k]] = static_cast<uint32_t>(k);
  for (uint32_t& i : previous_) i = to[i];
}

}  // namespace engine
