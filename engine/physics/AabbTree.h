#pragma once
// A dynamic bounding-box tree for the trigger pass and the queries, its nodes in one array.
//
// Why not Bullet's btDbvt: each of its nodes is a heap block of its own, so after a few
// thousand re-insertions a walk of the tree jumps all over memory, and with ten thousand
// colliders most of its time went to cache misses. Here nodes live in one vector, linked by
// index, freed nodes are kept on a free list, and Rebuild() builds the tree again in depth-first
// order from time to time, so that a walk reads memory mostly forwards.
//
// Leaves hold fattened boxes (the caller chooses the margin) and a 32-bit item of the
// caller's. Insertion picks the sibling that adds the least surface (the usual
// branch-and-bound descent) and rotations keep the tree balanced. Nothing here depends on
// anything but the sequence of calls, so the same calls give the same tree.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

struct Aabb {
  float lo[3] = {0, 0, 0};
  float hi[3] = {0, 0, 0};

  // All six compares, no short cut: in the sweeps over many boxes a branch per axis is
  // mispredicted more often than not.
  bool Overlaps(const Aabb& o) const {
    return (lo[0] <= o.hi[0]) & (o.lo[0] <= hi[0]) & (lo[1] <= o.hi[1]) & (o.lo[1] <= hi[1]) & (lo[2] <= o.hi[2]) &
           (o.lo[2] <= hi[2]);
  }
  bool Contains(const Aabb& o) const {
    return lo[0] <= o.lo[0] && lo[1] <= o.lo[1] && lo[2] <= o.lo[2] && o.hi[0] <= hi[0] && o.hi[1] <= hi[1] && o.hi[2] <= hi[2];
  }
  static Aabb Union(const Aabb& a, const Aabb& b);
  float HalfArea() const;  // half the surface: the cost of a node in the insertion heuristic
};

class AabbTree {
 public:
  static constexpr int32_t kNone = -1;

  // Returns the leaf's node index, valid until the next Rebuild().
  int32_t Insert(const Aabb& fat, uint32_t item);
  void Remove(int32_t leaf);
  // A new fat box for a leaf: taken out and inserted again. Returns the leaf's new index.
  int32_t Update(int32_t leaf, const Aabb& fat);
  void SetItem(int32_t leaf, uint32_t item) { nodes_[leaf].item = item; }
  // Every leaf gone; the node array keeps its capacity.
  void Clear();

  const Aabb& FatBox(int32_t leaf) const { return nodes_[leaf].box; }
  bool Empty() const { return root_ == kNone; }
  const Aabb& Bounds() const { return nodes_[root_].box; }  // only when not empty
  size_t LeafCount() const { return leaves_; }
  // Re-insertions since the last rebuild: the caller rebuilds when they are many.
  size_t Churn() const { return churn_; }

  // Builds the tree again from its leaves, top down (each node split at the median of its
  // leaves along its longest axis), into depth-first order with no free nodes: the best tree
  // for walking, made in n log n. `moved(item, leaf)` is called for every leaf with its new index.
  template <class F>
  void Rebuild(F&& moved);

  // Every leaf whose fat box overlaps `box`: f(item).
  template <class F>
  void Query(const Aabb& box, F&& f) const;

  // Checks links, parent pointers, heights and enclosing boxes; for tests.
  bool Valid() const;
  int Height() const { return root_ == kNone ? 0 : nodes_[root_].height; }

 private:
  struct Node {
    Aabb box;
    int32_t parent = kNone;  // next free node while on the free list
    int32_t child1 = kNone;  // kNone for a leaf
    int32_t child2 = kNone;
    int32_t height = 0;      // 0 for a leaf, -1 while free
    uint32_t item = 0;
    bool IsLeaf() const { return child1 == kNone; }
  };

  int32_t Allocate();
  void Free(int32_t i);
  void InsertLeaf(int32_t leaf);
  void RemoveLeaf(int32_t leaf);
  int32_t Balance(int32_t a);
  void Refit(int32_t from);
  void RebuildNodes();
  bool ValidNode(int32_t i, int32_t parent, size_t& leaves) const;

  std::vector<Node> nodes_;
  int32_t root_ = kNone;
  int32_t free_ = kNone;
  size_t leaves_ = 0;
  size_t churn_ = 0;
  mutable std::vector<int32_t> stack_;
};

template <class F>
void AabbTree::Rebuild(F&& moved) {
  RebuildNodes();
  for (int32_t i = 0; i < static_cast<int32_t>(nodes_.size()); ++i)
    if (nodes_[i].IsLeaf()) moved(nodes_[i].item, i);
}

template <class F>
void AabbTree::Query(const Aabb& box, F&& f) const {
  if (root_ == kNone) return;
  // The stack as a plain array (queries run for every listed collider of a pass): it grows
  // only when a walk needs more than it ever did.
  if (stack_.size() < 64) stack_.resize(64);
  int32_t* stack = stack_.data();
  size_t top = 0;
  stack[top++] = root_;
  while (top > 0) {
    const Node& n = nodes_[stack[--top]];
    if (!n.box.Overlaps(box)) continue;
    if (n.IsLeaf()) {
      f(n.item);
      continue;
    }
    if (top + 2 > stack_.size()) {
      stack_.resize(2 * stack_.size());
      stack = stack_.data();
    }
    // Second child first on the stack: the first, next in memory after a rebuild, is read first.
    stack[top++] = n.child2;
    stack[top++] = n.child1;
  }
}

}  // namespace engine
