#pragma once
// Every pair of overlapping boxes in a set, in time linear in the set when most boxes are about
// the same size: the trigger pass uses it when most of the world moved.
//
// Boxes are binned by the cell of their lower corner on a grid whose cell is as large as the
// largest box (boxes far larger than the typical one are left out, and named, for the caller
// to query otherwise). Two boxes no larger than a cell can only overlap when their cells are
// neighbours, so each box looks at its own cell and half of the 26 around it. The boxes are
// kept sorted by cell (x, then y, then z): the neighbour cells then form five runs of the
// sorted array whose starts only move forwards as the sweep goes on, so finding them costs
// nothing but a few cursors. The order is kept between calls and re-sorted by insertion, which
// is near-linear when few boxes changed cell since the last call; z (the road) is the fastest
// running key, so a button flying down the road moves only a step or two in the order.
#include <cstdint>
#include <vector>

#include "engine/physics/AabbTree.h"

namespace engine {

// What the caller tells about a box (its group and flags, the meaning is the caller's). Tags are
// copied into the sweep's order beside the boxes, so that a pair is judged from memory read in
// sequence, before the caller looks anything up by index.
struct CellTag {
  const void* group = nullptr;
  uint32_t flags = 0;
};

class CellPairs {
 public:
  // `boxes[i]` for i in [0, n). Calls f(i, j) for every overlapping pair of binned boxes,
  // each pair once (i != j, in no particular order), and leaves in `oversized` the boxes that
  // were not binned.
  template <class F>
  void Find(const Aabb* boxes, size_t n, std::vector<uint32_t>& oversized, F&& f) {
    Find(
        boxes, [](uint32_t) { return CellTag{}; }, n, oversized, [](const CellTag&, const CellTag&) { return true; },
        [&](uint32_t i, uint32_t j, const CellTag&, const CellTag&) { f(i, j); });
  }
  // The same with a tag per box (tagOf(i), asked once per binned box and call): f(i, j, tag i,
  // tag j) for the pairs that overlap and that accept(tag i, tag j) lets through.
  template <class TagOf, class Accept, class F>
  void Find(const Aabb* boxes, TagOf&& tagOf, size_t n, std::vector<uint32_t>& oversized, Accept&& accept, F&& f);

  // For tests and the benchmark: the cell size of the last call.
  float CellSize() const { return cell_; }
  // The caller renumbered the boxes: the one it numbered from[k] is now number k. The next
  // call still starts from the last call's order.
  void Renumber(const std::vector<uint32_t>& from);

 private:
  void Prepare(const Aabb* boxes, size_t n, std::vector<uint32_t>& oversized);

  struct Entry {
    uint64_t key;
    uint32_t index;
  };
  std::vector<Entry> sorted_;     // binned boxes, by key
  std::vector<Aabb> sortedBoxes_;  // their boxes in the same order, read in sequence by the sweep
  std::vector<CellTag> sortedTags_;  // ... and their tags
  std::vector<uint32_t> previous_;  // the order of the last call, a good start for this one
  std::vector<float> scratch_;
  std::vector<uint32_t> renumbered_;
  float cell_ = 1.0f;
};

namespace cellpairs {
inline constexpr int kBits = 21;
// One cell along each axis, in the key: z runs fastest, x slowest.
inline constexpr uint64_t kZ = 1, kY = uint64_t(1) << kBits, kX = uint64_t(1) << (2 * kBits);
inline constexpr int kShift[3] = {2 * kBits, kBits, 0};
}  // namespace cellpairs

template <class TagOf, class Accept, class F>
void CellPairs::Find(const Aabb* boxes, TagOf&& tagOf, size_t n, std::vector<uint32_t>& oversized, Accept&& accept, F&& f) {
  using namespace cellpairs;
  Prepare(boxes, n, oversized);
  const size_t m = sorted_.size();
  sortedTags_.resize(m);
  for (size_t k = 0; k < m; ++k) sortedTags_[k] = tagOf(sorted_[k].index);
  const Aabb* sb = sortedBoxes_.data();
  const CellTag* st = sortedTags_.data();
  // The half neighbourhood: the rest of the own cell and the next one along z, then runs of
  // three cells along z at (x, y + 1) and at (x + 1, y - 1..y + 1).
  const uint64_t lowOffset[4] = {kY - kZ, kX - kY - kZ, kX - kZ, kX + kY - kZ};
  size_t cursor[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < m; ++i) {
    const uint64_t k = sorted_[i].key;
    const uint32_t a = sorted_[i].index;
    const Aabb& box = sb[i];
    const CellTag& tag = st[i];
    auto meet = [&](size_t j) {
      if (box.Overlaps(sb[j]) && accept(tag, st[j])) f(a, sorted_[j].index, tag, st[j]);
    };
    for (size_t j = i + 1; j < m && sorted_[j].key <= k + kZ; ++j) meet(j);
    for (int r = 0; r < 4; ++r) {
      const uint64_t lo = k + lowOffset[r], hi = lo + 2 * kZ;
      size_t& c = cursor[r];
      while (c < m && sorted_[c].key < lo) ++c;
      for (size_t j = c; j < m && sorted_[j].key <= hi; ++j) meet(j);
    }
  }
}

}  // namespace engine
