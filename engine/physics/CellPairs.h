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
// nothing but a few cursors. The order is kept between calls: the boxes are read in the last
// call's order, those still in the cell they were in stay in that order, and only those that
// changed cell are sorted and merged in, so a call costs time linear in the set plus the sort
// of the few that changed, however far in the order a change of cell takes a box (a step
// along x takes it past a whole slab of the grid). Each box is read once per call, and its
// key, number, tag and box go into one entry that the sweep reads in sequence, so nothing is
// looked up by number twice.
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
  struct Entry {
    uint64_t key;
    uint32_t index;
    uint32_t flags;     // the tag's
    const void* group;  // the tag's
    Aabb box;
  };
  // The cell for this call's boxes, and the order to read them in (the last call's).
  void Begin(const Aabb* boxes, size_t n, std::vector<uint32_t>& oversized);
  // The key of a box no larger than a cell, or false for one outside the grid.
  bool KeyOf(const Aabb& b, uint64_t& key) const;
  // Sorts the boxes that changed cell, merges them in and keeps the order (the left-out boxes
  // after it) for the next call.
  void Sort(std::vector<uint32_t>& oversized);

  std::vector<Entry> sorted_;       // binned boxes, by key
  std::vector<Entry> moved_;        // ... those whose cell changed, until merged in
  std::vector<uint32_t> previous_;  // the order of the last call, a good start for this one
  std::vector<uint64_t> previousKeys_;  // ... and the keys the boxes had there (none when left out)
  std::vector<float> scratch_;
  std::vector<uint32_t> renumbered_;
  float cell_ = 1.0f;
  float inverse_ = 1.0f;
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
  Begin(boxes, n, oversized);
  sorted_.reserve(n);
  const bool keyed = previousKeys_.size() == previous_.size();
  for (size_t p = 0; p < previous_.size(); ++p) {
    const uint32_t i = previous_[p];
    const Aabb& b = boxes[i];
    uint64_t key;
    if (!KeyOf(b, key)) {
      oversized.push_back(i);
      continue;
    }
    const CellTag tag = tagOf(i);
    (keyed && previousKeys_[p] == key ? sorted_ : moved_).push_back(Entry{key, i, tag.flags, tag.group, b});
  }
  Sort(oversized);
  const size_t m = sorted_.size();
  const Entry* e = sorted_.data();
  // The half neighbourhood: the rest of the own cell and the next one along z, then runs of
  // three cells along z at (x, y + 1) and at (x + 1, y - 1..y + 1).
  const uint64_t lowOffset[4] = {kY - kZ, kX - kY - kZ, kX - kZ, kX + kY - kZ};
  size_t cursor[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < m; ++i) {
    const Entry& x = e[i];
    const uint64_t k = x.key;
    const CellTag tag{x.group, x.flags};
    auto meet = [&](size_t j) {
      const Entry& y = e[j];
      if (x.box.Overlaps(y.box))
        if (const CellTag other{y.group, y.flags}; accept(tag, other)) f(x.index, y.index, tag, other);
    };
    for (size_t j = i + 1; j < m && e[j].key <= k + kZ; ++j) meet(j);
    for (int r = 0; r < 4; ++r) {
      const uint64_t lo = k + lowOffset[r], hi = lo + 2 * kZ;
      size_t& c = cursor[r];
      while (c < m && e[c].key < lo) ++c;
      for (size_t j = c; j < m && e[j].key <= hi; ++j) meet(j);
    }
  }
}

}  // namespace engine
