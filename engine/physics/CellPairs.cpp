#include "engine/physics/CellPairs.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float LargestSide(const Aabb& b) { return std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]}); }

// Boxes up to this many times the median side share the grid; larger ones are left out.
constexpr float kOversize = 4.0f;
// The cell is made smaller once the largest box is this much smaller than it.
constexpr float kShrink = 0.8f;
// Cells are numbered within +-2^20 along each axis; a box outside is left out too.
constexpr float kCellLimit = static_cast<float>((1 << 20) - 2);

}  // namespace

void CellPairs::Begin(const Aabb* boxes, size_t n, std::vector<uint32_t>& oversized) {
  oversized.clear();
  sorted_.clear();
  moved_.clear();
  if (previous_.size() != n) {
    // A different set of boxes: numbered order, every box new to its cell.
    previous_.resize(n);
    for (size_t i = 0; i < n; ++i) previous_[i] = static_cast<uint32_t>(i);
    previousKeys_.clear();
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
  cell = std::max(cell, 1e-4f);
  // The cell of the last call serves as long as every box still fits and it is not much too
  // large: a new cell size gives every box a new key, and the order of the last call is then
  // no help.
  if (cell > cell_ || cell < kShrink * cell_ || previousKeys_.empty()) {
    cell_ = cell;
    inverse_ = 1.0f / cell_;
    previousKeys_.clear();
  }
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
  // The boxes that kept their cell are in order already (the order of the last call, by key);
  // those that changed it are sorted and merged in from the back, each stayer moved once at most.
  auto less = [](const Entry& x, const Entry& y) { return x.key != y.key ? x.key < y.key : x.index < y.index; };
  std::sort(moved_.begin(), moved_.end(), less);
  size_t stay = sorted_.size(), move = moved_.size();
  sorted_.resize(stay + move);
  for (size_t at = stay + move; move > 0;) {
    if (stay > 0 && less(moved_[move - 1], sorted_[stay - 1])) sorted_[--at] = sorted_[--stay];
    else sorted_[--at] = moved_[--move];
  }
  // Next call's start: this order and these keys, the left-out boxes after them.
  size_t at = 0;
  previousKeys_.resize(previous_.size());
  for (const Entry& e : sorted_) {
    previousKeys_[at] = e.key;
    previous_[at++] = e.index;
  }
  for (uint32_t i : oversized) {
    previousKeys_[at] = ~uint64_t(0);  // no key: it comes back as moved
    previous_[at++] = i;
  }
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
