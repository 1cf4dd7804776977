/*
 * Maintains a binary tree of boxes in which each inner node has two children and a box that is the
 * exact union of theirs. Insert, Remove and Update come down to InsertLeaf and RemoveLeaf, which
 * relink a few nodes and call Refit where boxes above have changed. Refit climbs to the root,
 * letting Balance rotate on the way and bringing heights and boxes up to date. Allocate and Free
 * recycle slots. RebuildNodes drops the links and lays the leaves out afresh, which changes their
 * indices.
 */
#include "engine/physics/AabbTree.h"

#include <algorithm>

namespace engine {

Aabb Aabb::Union(const Aabb& a, const Aabb& b) {
  Aabb u;
  for (int k = 0; k < 3; ++k) {
    u.lo[k] = std::min(a.lo[k], b.lo[k]);
    u.hi[k] = std::max(a.hi[k], b.hi[k]);
  }
  return u;
}

// A box of 1 x 2 x 3 gives 2 + 6 + 3 = 11, half of its surface of 22.
float Aabb::HalfArea() const {
  const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
  return x * y + y * z + z * x;
}

void AabbTree::Clear() {
  nodes_.clear();
  root_ = free_ = kNone;
  leaves_ = churn_ = 0;
}

// Growing the array may move every node, so no Node reference may be held across this call. A
// recycled slot is reset whole, which clears its free-list link, its height of -1 and its old
// children.
int32_t AabbTree::Allocate() {
  if (free_ != kNone) {
    const int32_t i = free_;
    free_ = nodes_[i].parent;
    nodes_[i] = Node{};
    return i;
  }
  nodes_.emplace_back();
  return static_cast<int32_t>(nodes_.size() - 1);
}

// The height of -1 is what makes RebuildNodes skip the slot and ValidNode reject it.
void AabbTree::Free(int32_t i) {
  nodes_[i].parent = free_;
  nodes_[i].height = -1;
  free_ = i;
}

int32_t AabbTree::Insert(const Aabb& fat, uint32_t item) {
  const int32_t leaf = Allocate();
  nodes_[leaf].box = fat;
  nodes_[leaf].item = item;
  InsertLeaf(leaf);
  ++leaves_;
  return leaf;
}

void AabbTree::Remove(int32_t leaf) {
  RemoveLeaf(leaf);
  Free(leaf);
  --leaves_;
}

// The leaf keeps its index: RemoveLeaf frees only the parent above it, and InsertLeaf takes that
// slot straight back from the free list.
int32_t AabbTree::Update(int32_t leaf, const Aabb& fat) {
  RemoveLeaf(leaf);
  nodes_[leaf].box = fat;
  InsertLeaf(leaf);
  ++churn_;
  return leaf;
}

void AabbTree::InsertLeaf(int32_t leaf) {
  if (root_ == kNone) {
    root_ = leaf;
    nodes_[leaf].parent = kNone;
    return;
  }
  // Down to the sibling that costs least: at each node, compare making the leaf its sibling
  // with descending into either child, counting the growth of every box on the way.
  const Aabb box = nodes_[leaf].box;
  int32_t index = root_;
  while (!nodes_[index].IsLeaf()) {
    const Node& n = nodes_[index];
    const float area = n.box.HalfArea();
    const float combined = Aabb::Union(n.box, box).HalfArea();
    const float here = 2.0f * combined;
    // What every deeper choice pays for growing this node. With an area of 10 growing to 12,
    // stopping here costs 24 and inherited is 4; a leaf child whose union with the new box has 9
    // then costs 13, so the descent goes on.
    const float inherited = 2.0f * (combined - area);
    auto costOf = [&](int32_t child) {
      const Node& c = nodes_[child];
      const float grown = Aabb::Union(box, c.box).HalfArea();
      return c.IsLeaf() ? grown + inherited : grown - c.box.HalfArea() + inherited;
    };
    const float cost1 = costOf(n.child1);
    const float cost2 = costOf(n.child2);
    // Stops only when strictly cheaper than both children; a tie between the children goes to
    // child1, which keeps the result repeatable.
    if (here < cost1 && here < cost2) break;
    index = cost1 <= cost2 ? n.child1 : n.child2;
  }
  const int32_t sibling = index;
  const int32_t oldParent = nodes_[sibling].parent;
  // May move the array, hence the copied box and the plain indices from here on.
  const int32_t parent = Allocate();
  nodes_[parent].parent = oldParent;
  nodes_[parent].box = Aabb::Union(box, nodes_[sibling].box);
  // Balance reads this height before Refit recomputes it: beside a sibling of height 2 it must be
  // 3, or the node would pass for one too low to rotate.
  nodes_[parent].height = nodes_[sibling].height + 1;
  nodes_[parent].child1 = sibling;
  nodes_[parent].child2 = leaf;
  nodes_[sibling].parent = parent;
  nodes_[leaf].parent = parent;
  if (oldParent == kNone) {
    root_ = parent;
  } else if (nodes_[oldParent].child1 == sibling) {
    nodes_[oldParent].child1 = parent;
  } else {
    nodes_[oldParent].child2 = parent;
  }
  Refit(parent);
}

// Puts the sibling in the parent's place and frees the parent. The leaf's own slot stays
// allocated, with a stale parent link, for Remove to free or InsertLeaf to relink.
void AabbTree::RemoveLeaf(int32_t leaf) {
  if (leaf == root_) {
    root_ = kNone;
    return;
  }
  const int32_t parent = nodes_[leaf].parent;
  const int32_t grand = nodes_[parent].parent;
  const int32_t sibling = nodes_[parent].child1 == leaf ? nodes_[parent].child2 : nodes_[parent].child1;
  if (grand == kNone) {
    root_ = sibling;
    nodes_[sibling].parent = kNone;
  } else {
    if (nodes_[grand].child1 == parent) nodes_[grand].child1 = sibling;
    else nodes_[grand].child2 = sibling;
    nodes_[sibling].parent = grand;
    Refit(grand);
  }
  Free(parent);
}

// From `from` up to the root: balance, then recompute height and box.
void AabbTree::Refit(int32_t from) {
  int32_t index = from;
  while (index != kNone) {
    // Another node may have risen into this place, so the climb goes on from the returned index.
    index = Balance(index);
    Node& n = nodes_[index];
    n.height = 1 + std::max(nodes_[n.child1].height, nodes_[n.child2].height);
    n.box = Aabb::Union(nodes_[n.child1].box, nodes_[n.child2].box);
    index = n.parent;
  }
}

// One rotation when the two subtrees of `ia` differ in height by more than one; returns the
// node now at `ia`'s place.
int32_t AabbTree::Balance(int32_t ia) {
  Node& a = nodes_[ia];
  if (a.IsLeaf() || a.height < 2) return ia;
  const int32_t ib = a.child1, ic = a.child2;
  const int32_t diff = nodes_[ic].height - nodes_[ib].height;
  if (diff >= -1 && diff <= 1) return ia;
  // The taller child rises into `ia`'s place; `ia` takes its shorter grandchild.
  const bool rightTaller = diff > 1;
  const int32_t up = rightTaller ? ic : ib;
  // Both references stay valid because nothing in this function allocates.
  Node& u = nodes_[up];
  const int32_t f = u.child1, g = u.child2;
  u.child1 = ia;
  u.parent = a.parent;
  a.parent = up;
  if (u.parent == kNone) root_ = up;
  else if (nodes_[u.parent].child1 == ia) nodes_[u.parent].child1 = up;
  else nodes_[u.parent].child2 = up;
  // Keeping the taller grandchild high is what lowers the tree. With child heights 0 and 2 and
  // grandchildren 1 and 0, `ia` ends with two children of height 0 and gets height 1, and `up`
  // gets height 2 where `ia` had 3.
  const bool fTaller = nodes_[f].height > nodes_[g].height;
  const int32_t keep = fTaller ? f : g;  // stays under `up`
  const int32_t give = fTaller ? g : f;  // goes under `ia`
  u.child2 = keep;
  if (rightTaller) a.child2 = give;
  else a.child1 = give;
  nodes_[give].parent = ia;
  // `ia` now lies below `up`, so its box and height must be ready before those of `up` are derived
  // from them.
  a.box = Aabb::Union(nodes_[a.child1].box, nodes_[a.child2].box);
  a.height = 1 + std::max(nodes_[a.child1].height, nodes_[a.child2].height);
  u.box = Aabb::Union(a.box, nodes_[keep].box);
  u.height = 1 + std::max(a.height, nodes_[keep].height);
  return up;
}

void AabbTree::RebuildNodes() {
  churn_ = 0;
  free_ = kNone;
  std::vector<Node> leaves;
  leaves.reserve(leaves_);
  // Height 0 picks out the live leaves: free slots have -1 and inner nodes at least 1.
  for (const Node& n : nodes_)
    if (n.height == 0) leaves.push_back(n);
  nodes_.clear();
  root_ = kNone;
  if (leaves.empty()) return;
  // A tree of n leaves has n - 1 inner nodes, so 4 leaves need 7 slots. The return above keeps the
  // unsigned subtraction from wrapping at zero leaves.
  nodes_.reserve(2 * leaves.size() - 1);
  struct Range {
    size_t begin, end;
    int32_t parent;
    bool second;
  };
  std::vector<Range> todo{{0, leaves.size(), kNone, false}};
  // Twice the centre, which serves as well for comparing.
  auto center = [](const Node& n, int k) { return n.box.lo[k] + n.box.hi[k]; };
  while (!todo.empty()) {
    const Range r = todo.back();
    todo.pop_back();
    const auto at = static_cast<int32_t>(nodes_.size());
    if (r.end - r.begin == 1) {
      nodes_.push_back(leaves[r.begin]);
    } else {
      // The longest axis of the spread of the centres; ties between equal centres broken by
      // the item, so that the split depends on nothing but the leaves.
      float lo[3], hi[3];
      for (int k = 0; k < 3; ++k) lo[k] = hi[k] = center(leaves[r.begin], k);
      for (size_t i = r.begin + 1; i < r.end; ++i)
        for (int k = 0; k < 3; ++k) {
          lo[k] = std::min(lo[k], center(leaves[i], k));
          hi[k] = std::max(hi[k], center(leaves[i], k));
        }
      int axis = 0;
      for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) axis = k;
      // A range here holds two leaves or more, so neither half is empty: 5 leaves split into 2 and
      // 3.
      const size_t mid = r.begin + (r.end - r.begin) / 2;
      std::nth_element(leaves.begin() + static_cast<std::ptrdiff_t>(r.begin), leaves.begin() + static_cast<std::ptrdiff_t>(mid),
                       leaves.begin() + static_cast<std::ptrdiff_t>(r.end), [&](const Node& x, const Node& y) {
                         const float cx = center(x, axis), cy = center(y, axis);
                         return cx != cy ? cx < cy : x.item < y.item;
                       });
      nodes_.emplace_back();
      nodes_.back().height = 1;  // set properly below, once the children exist
      // Pushed first, so popped last: the first half is laid out whole right behind its parent,
      // and the second half follows it.
      todo.push_back({mid, r.end, at, true});
      todo.push_back({r.begin, mid, at, false});
    }
    nodes_[at].parent = r.parent;
    if (r.parent == kNone) root_ = at;
    else if (r.second) nodes_[r.parent].child2 = at;
    else nodes_[r.parent].child1 = at;
  }
  // Children come after their parent: boxes and heights from the back.
  for (auto i = static_cast<int32_t>(nodes_.size()) - 1; i >= 0; --i) {
    Node& n = nodes_[i];
    if (n.IsLeaf()) continue;
    n.box = Aabb::Union(nodes_[n.child1].box, nodes_[n.child2].box);
    n.height = 1 + std::max(nodes_[n.child1].height, nodes_[n.child2].height);
  }
}

// Indices are checked before they are used, and the parent check also ends the recursion if the
// links form a cycle. Boxes are compared exactly, since stored ones come from the same Union of
// the same children.
bool AabbTree::ValidNode(int32_t i, int32_t parent, size_t& leaves) const {
  if (i < 0 || i >= static_cast<int32_t>(nodes_.size())) return false;
  const Node& n = nodes_[i];
  if (n.parent != parent || n.height < 0) return false;
  if (n.IsLeaf()) {
    ++leaves;
    return n.child2 == kNone && n.height == 0;
  }
  if (!ValidNode(n.child1, i, leaves) || !ValidNode(n.child2, i, leaves)) return false;
  const Node &c1 = nodes_[n.child1], &c2 = nodes_[n.child2];
  if (n.height != 1 + std::max(c1.height, c2.height)) return false;
  const Aabb u = Aabb::Union(c1.box, c2.box);
  for (int k = 0; k < 3; ++k)
    if (u.lo[k] != n.box.lo[k] || u.hi[k] != n.box.hi[k]) return false;
  return true;
}

// The count catches leaves that are no longer reachable from the root.
bool AabbTree::Valid() const {
  if (root_ == kNone) return leaves_ == 0;
  size_t leaves = 0;
  return ValidNode(root_, kNone, leaves) && leaves == leaves_;
}

}  // namespace engine
