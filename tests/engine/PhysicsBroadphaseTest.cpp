// The structures behind the trigger pass, each against a brute force over the same boxes: the
// box tree (through inserts, moves, removals and rebuilds), the grid of cells (boxes of mixed
// sizes, boxes far larger than the rest, boxes moving between calls) and the pointer map.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/AabbTree.h"
#include "engine/physics/CellPairs.h"
#include "engine/physics/InlineList.h"

namespace {

using engine::Aabb;
using PairSet = std::set<std::pair<uint32_t, uint32_t>>;

Aabb BoxAt(float x, float y, float z, float hx, float hy, float hz) {
  Aabb b;
  b.lo[0] = x - hx, b.lo[1] = y - hy, b.lo[2] = z - hz;
  b.hi[0] = x + hx, b.hi[1] = y + hy, b.hi[2] = z + hz;
  return b;
}

std::pair<uint32_t, uint32_t> Ordered(uint32_t a, uint32_t b) { return a < b ? std::pair{a, b} : std::pair{b, a}; }

PairSet BrutePairs(const std::vector<Aabb>& boxes) {
  PairSet out;
  for (uint32_t i = 0; i < boxes.size(); ++i)
    for (uint32_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[i].Overlaps(boxes[j])) out.insert({i, j});
  return out;
}

// Mostly unit boxes, some thin slabs, a few long ones, and some sharing corners exactly.
std::vector<Aabb> MixedBoxes(std::mt19937& rng, size_t n, float side) {
  std::uniform_real_distribution<float> pos(-side, side), half(0.1f, 0.6f);
  std::vector<Aabb> boxes;
  for (size_t i = 0; i < n; ++i) {
    const float x = pos(rng), y = pos(rng), z = pos(rng);
    if (i % 50 == 7) boxes.push_back(BoxAt(x, y, z, 0.5f, 0.5f, 0.5f * side));  // a lane along the road
    else if (i % 9 == 4) boxes.push_back(BoxAt(x, y, z, 1.0f, 1.0f, 0.01f));   // a thin gate
    else boxes.push_back(BoxAt(x, y, z, half(rng), half(rng), half(rng)));
  }
  boxes.push_back(BoxAt(0, 0, 0, 0.5f, 0.5f, 0.5f));
  boxes.push_back(BoxAt(1, 0, 0, 0.5f, 0.5f, 0.5f));  // touches the one before at a face
  boxes.push_back(BoxAt(-1, -1, -1, 0.5f, 0.5f, 0.5f));  // and at a corner
  return boxes;
}

TEST(AabbTree, QueriesMatchABruteForceThroughMovesRemovalsAndRebuilds) {
  std::mt19937 rng(3);
  std::vector<Aabb> boxes = MixedBoxes(rng, 400, 12.0f);
  engine::AabbTree tree;
  std::vector<int32_t> leaf(boxes.size());
  std::vector<bool> alive(boxes.size(), true);
  for (uint32_t i = 0; i < boxes.size(); ++i) leaf[i] = tree.Insert(boxes[i], i);

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(tree.Valid());
    std::vector<Aabb> live;
    std::vector<uint32_t> id;
    for (uint32_t i = 0; i < boxes.size(); ++i)
      if (alive[i]) live.push_back(boxes[i]), id.push_back(i);
    PairSet expected;
    for (const auto& [a, b] : BrutePairs(live)) expected.insert(Ordered(id[a], id[b]));
    PairSet found;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      if (!alive[i]) continue;
      tree.Query(boxes[i], [&](uint32_t j) {
        if (j != i) found.insert(Ordered(i, j));
      });
    }
    EXPECT_EQ(found, expected);
    const Aabb probe = BoxAt(1, 2, 3, 4, 3, 2);
    std::set<uint32_t> hits, want;
    tree.Query(probe, [&](uint32_t item) { hits.insert(item); });
    for (uint32_t i = 0; i < boxes.size(); ++i)
      if (alive[i] && boxes[i].Overlaps(probe)) want.insert(i);
    EXPECT_EQ(hits, want);
  };
  check("built by insertion");

  std::uniform_real_distribution<float> step(-1.5f, 1.5f);
  for (int round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      if (!alive[i] || i % 3 == static_cast<uint32_t>(round)) continue;
      const float d[3] = {step(rng), step(rng), step(rng)};
      for (int k = 0; k < 3; ++k) boxes[i].lo[k] += d[k], boxes[i].hi[k] += d[k];
      leaf[i] = tree.Update(leaf[i], boxes[i]);
    }
    for (uint32_t i = static_cast<uint32_t>(round); i < boxes.size(); i += 17)
      if (alive[i]) {
        tree.Remove(leaf[i]);
        alive[i] = false;
      }
    check("after moves and removals");
  }
  tree.Rebuild([&](uint32_t item, int32_t at) { leaf[item] = at; });
  check("rebuilt");
  // Handles given by the rebuild are the ones to use afterwards.
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    if (alive[i]) {
      EXPECT_TRUE(tree.FatBox(leaf[i]).Contains(boxes[i]));
    }
  }
  for (uint32_t i = 0; i < boxes.size(); i += 2)
    if (alive[i]) {
      tree.Remove(leaf[i]);
      alive[i] = false;
    }
  check("halved after the rebuild");
}

TEST(AabbTree, EmptiesAndRefillsCleanly) {
  engine::AabbTree tree;
  tree.Rebuild([](uint32_t, int32_t) { FAIL() << "no leaves to move"; });
  EXPECT_TRUE(tree.Empty());
  std::vector<int32_t> leaves;
  for (uint32_t i = 0; i < 5; ++i) leaves.push_back(tree.Insert(BoxAt(0, 0, static_cast<float>(i), 0.5f, 0.5f, 0.5f), i));
  for (int32_t l : leaves) tree.Remove(l);
  EXPECT_TRUE(tree.Empty());
  EXPECT_TRUE(tree.Valid());
  const int32_t l = tree.Insert(BoxAt(0, 0, 0, 1, 1, 1), 9);
  std::vector<uint32_t> hits;
  tree.Query(BoxAt(0.5f, 0, 0, 0.1f, 0.1f, 0.1f), [&](uint32_t item) { hits.push_back(item); });
  EXPECT_EQ(hits, std::vector<uint32_t>{9});
  EXPECT_EQ(tree.FatBox(l).hi[0], 1.0f);
}

// The grid's pairs and the boxes it leaves out, together, must give every overlapping pair.
PairSet GridPairs(engine::CellPairs& cells, const std::vector<Aabb>& boxes, std::vector<uint32_t>& oversized) {
  PairSet found;
  size_t calls = 0;
  cells.Find(boxes.data(), boxes.size(), oversized, [&](uint32_t a, uint32_t b) {
    ++calls;
    EXPECT_NE(a, b);
    found.insert(Ordered(a, b));
  });
  EXPECT_EQ(calls, found.size()) << "a pair was reported twice";
  return found;
}

TEST(CellPairs, FindsEveryOverlapOfBinnedBoxesAndNamesTheRest) {
  std::mt19937 rng(11);
  engine::CellPairs cells;
  std::vector<Aabb> boxes = MixedBoxes(rng, 600, 10.0f);
  boxes.push_back(BoxAt(0, 0, 0, 40, 0.5f, 40));  // the road: far larger than the rest
  std::uniform_real_distribution<float> step(-0.4f, 0.4f), jump(-9.0f, 9.0f);
  size_t gate = 4;  // MixedBoxes makes it a thin gate
  std::vector<float> cellSizes;
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    std::vector<uint32_t> oversized;
    const PairSet found = GridPairs(cells, boxes, oversized);
    cellSizes.push_back(cells.CellSize());
    EXPECT_TRUE(std::is_sorted(oversized.begin(), oversized.end()));
    EXPECT_NE(std::find(oversized.begin(), oversized.end(), static_cast<uint32_t>(boxes.size() - 1)), oversized.end());
    const std::set<uint32_t> out(oversized.begin(), oversized.end());
    PairSet expected;
    for (const auto& p : BrutePairs(boxes))
      if (!out.count(p.first) && !out.count(p.second)) expected.insert(p);
    for (const auto& p : found) EXPECT_FALSE(out.count(p.first) || out.count(p.second)) << "a left-out box was paired";
    EXPECT_EQ(found, expected);
    // Most move a little (most keep their cell, the others change it, some along x, past a
    // whole slab of the order), some jump far.
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
      const float d = i % 10 == 0 ? jump(rng) : step(rng);
      const int axis = static_cast<int>(i % 3);
      boxes[i].lo[axis] += d;
      boxes[i].hi[axis] += d;
    }
    // A gate (the largest boxes binned) outgrows the cell (every key changes), then shrinks a
    // little (the cell stands) and back to its size (the cell shrinks, every key changes again).
    const float grow = frame == 1 ? 1.3f : frame == 2 ? 0.9f : frame == 3 ? 1.0f / (1.3f * 0.9f) : 1.0f;
    Aabb& g = boxes[gate];
    for (int axis = 0; axis < 3; ++axis) g.hi[axis] = g.lo[axis] + (g.hi[axis] - g.lo[axis]) * grow;
    // Now and then the caller numbers its boxes anew (the road stays last); the next call
    // starts from the old order under the new numbers.
    if (frame % 2 == 1) {
      std::vector<uint32_t> from(boxes.size());
      for (uint32_t i = 0; i < from.size(); ++i) from[i] = i;
      std::shuffle(from.begin(), from.end() - 1, rng);
      std::vector<Aabb> renumbered;
      for (const uint32_t i : from) renumbered.push_back(boxes[i]);
      boxes.swap(renumbered);
      cells.Renumber(from);
      gate = static_cast<size_t>(std::find(from.begin(), from.end(), gate) - from.begin());
    }
  }
  EXPECT_FLOAT_EQ(cellSizes[0], 2.0f);  // the gates
  EXPECT_FLOAT_EQ(cellSizes[2], 2.6f);
  EXPECT_FLOAT_EQ(cellSizes[3], 2.6f);
  EXPECT_FLOAT_EQ(cellSizes[4], 2.0f);
}

TEST(InlineList, KeepsItsEntriesInOrderInlineAndOnTheHeap) {
  engine::InlineList<int, 2> list;
  auto contents = [](const engine::InlineList<int, 2>& l) { return std::vector<int>(l.begin(), l.end()); };
  for (int i = 0; i < 5; ++i) list.push_back(i);  // past the inline two, and grown twice
  EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4}));
  list.erase(list.begin() + 1);
  list.RemoveIf([](int v) { return v == 3; });
  EXPECT_EQ(contents(list), (std::vector<int>{0, 2, 4}));

  engine::InlineList<int, 2> moved(std::move(list));  // from the heap
  EXPECT_EQ(contents(moved), (std::vector<int>{0, 2, 4}));
  EXPECT_TRUE(list.empty());
  list.push_back(7);  // a moved-from list is usable, inline again
  list.push_back(8);
  engine::InlineList<int, 2> inlineMoved;
  inlineMoved.push_back(9);
  inlineMoved = std::move(list);  // inline entries are copied over
  EXPECT_EQ(contents(inlineMoved), (std::vector<int>{7, 8}));
  moved = std::move(inlineMoved);  // a heap list takes inline ones and gives its heap back
  EXPECT_EQ(contents(moved), (std::vector<int>{7, 8}));
  moved.clear();
  EXPECT_TRUE(moved.empty());
  moved.push_back(1);
  EXPECT_EQ(contents(moved), (std::vector<int>{1}));
}

TEST(CellPairs, HandlesNoBoxesOneBoxAndBoxesFarFromTheOrigin) {
  engine::CellPairs cells;
  std::vector<uint32_t> oversized{7};
  std::vector<Aabb> boxes;
  EXPECT_TRUE(GridPairs(cells, boxes, oversized).empty());
  EXPECT_TRUE(oversized.empty());
  boxes.push_back(BoxAt(0, 0, 0, 0.5f, 0.5f, 0.5f));
  EXPECT_TRUE(GridPairs(cells, boxes, oversized).empty());
  // Far out boxes overlap all the same; beyond the numbered cells they are left out, not lost.
  boxes = {BoxAt(-5000.2f, 3000, 1e5f, 0.5f, 0.5f, 0.5f), BoxAt(-5000.9f, 3000.5f, 1e5f, 0.5f, 0.5f, 0.5f),
           BoxAt(4e7f, 0, 0, 0.5f, 0.5f, 0.5f)};
  const PairSet found = GridPairs(cells, boxes, oversized);
  EXPECT_EQ(found, (PairSet{{0u, 1u}}));
  EXPECT_EQ(oversized, std::vector<uint32_t>{2});
}

}  // namespace
