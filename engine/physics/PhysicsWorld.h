#pragma once
// The world behind colliders, rigid bodies and queries. Internal to the engine: game code sees
// Collider, Rigidbody and Physics only.
//
// Requirements. Trigger enter and exit exactly once per change of a pair's overlap, to the
// components of both objects, in an order that depends on nothing but the colliders' creation
// order; no call may reach a freed collider; a fast collider that passes through a thin
// trigger within one frame still enters and exits it; rigid bodies stepped at the fixed step
// whatever the frame rate. The work of a frame grows with what moved, not with what exists.
//
// Structures. Every collider in the world has a slot, and what the trigger pass reads of a
// collider lives in arrays by slot, side by side: its tight world box, its object, creation
// order and flags (trigger, listed for the pass, refreshed or queued by the sync), the volume
// it stands for (SlotShape, one cache line) and where the last pass saw it (SlotFrom), the
// fields it was synced with (SyncSlot), and its contacts (partner, the partner's creation
// order, the last pass that found the pair touching; the first two inline, in the slot's own
// line of the array). So the pass works on slot indices and visits a collider's
// own state only to make an event. Slots are renumbered now and then: in the tree's leaf order
// when the tree is rebuilt (passes where little moved walk the tree), and, when most of the
// world moved and many colliders came and went since, in the order of their transforms' pose
// slots (the order transforms were made in, and mostly the order the game moves them in and
// the moved list names them). Then the sync reads the slot arrays in sequence, as it reads
// the poses, the states and the components, and the pass reads what it needs of a pair in an
// order of its own, with that memory asked for ahead (see 3.). A collider's own state (ColliderState) keeps what the
// sync needs in its first 128 bytes (its tight box is the slot's), then Bullet's object. Two
// ways find the pairs of slots whose boxes meet:
// - the engine's own box tree (AabbTree: nodes in one array, fattened leaf boxes stretched
//   along the last move, rebuilt top down once it has seen about four re-insertions per
//   leaf). A leaf is brought up to date lazily, when the tree is next asked, and only when its
//   collider left its fat box. It serves passes where little moved, box casts, and the large
//   boxes that moved;
// - a grid of cells (CellPairs: boxes sorted by the cell of their lower corner, z running
//   fastest, so a button flying down the road keeps its place in the order; the neighbour
//   cells are runs of that order found by forward-only cursors; each box's tag - object and
//   flags - is sorted beside it, so a pair is judged from memory read in sequence). It serves
//   passes where most of the world moved, in time linear in the world, with no tree upkeep.
//   It names the pairs first; they are tested afterwards, each pair's slots asked for a few
//   pairs ahead.
//   Boxes too large for the cells that did not move go into a small tree of their own, built
//   for the pass, which the listed colliders ask.
// Answers never depend on the shape of either: pairs are tested exactly and events sorted.
// Transforms name their colliders through an array by pose slot (a transform's pose -> its
// colliders in the world), not a walk of the object's components. Bullet's own world holds only what its solver needs:
// rigid bodies (a compound of their object's solid colliders) and the solid colliders that
// belong to no body, which bodies collide with. A trigger's Bullet object is placed only when
// something reads it (a box cast, a pair or sweep without a closed form). A broadphase filter
// keeps every other pairing out of Bullet's contact work (pairs without a dynamic body too);
// Bullet refreshes only the boxes of awake bodies itself (static colliders and kinematic
// bodies that stood still sleep), and its broadphase runs once per fixed step, inside the step.
//
// Data flow of the frame step:
// 1. Sync. Transforms report moves themselves: a collider in the world watches its
//    transform, and a write to that transform or to any ancestor puts it on the transforms'
//    moved list (of pose slots), drained here into the first collider of each moved
//    transform (the array by slot alone; no Transform object is visited). Those colliders are
//    refreshed right away, in that order, each state asked for a few ahead and then what it
//    names (the component's line of fields - its kind is among them, so no virtual call reads
//    the other line -, its pose record and its slots), and marked in their slot flags; then
//    the unmarked ones have their fields compared in place (public fields with no setter to
//    report them) and the changed ones are queued and refreshed too. Refreshing: world shape,
//    Bullet shape when the volume changed, slot volume (one line) and box (its tree leaf
//    marked stale), Bullet pose and box when Bullet holds it. A refreshed collider whose pose
//    or volume really changed is listed for the trigger pass. A collider whose transform has no parent is read from the
//    transform's pose record (by slot) alone, never from the Transform object. Queries (box
//    casts) sync too, so they see every move made before them; of the field changes, they see
//    those of colliders added in this frame.
// 2. The fixed steps due by the scaled clock; dynamic bodies written back into their
//    transforms, whose colliders then come back through the moved list (sync again, of the
//    colliders only). With no dynamic body in the world the steps are not run through Bullet:
//    they would move and meet nothing; only awake kinematic bodies take their step's velocity.
// 3. The trigger pass, over the listed slots only (taken from the slot flags in slot order
//    when a quarter of the world or more is listed). A listed collider that moved farther than
//    its own extent (its smallest half size) since the last pass, and less than
//    Physics::maxSweepDistance, is swept from where it was, so a partner it passed through
//    counts as entered and left. Candidates: when a quarter of the world or more is listed,
//    one sweep of the cells over every slot, a swept collider's box stretched over its path;
//    the listed ones ask the small tree of large boxes with that box, and a large one that
//    moved asks the main tree; otherwise a tree query per listed collider (in space order)
//    and per path. Each pair with a trigger, on different objects, and at least one listed
//    member is tested exactly (closed forms for spheres and boxes, Bullet's pair test
//    otherwise). A touching pair that is a contact already stamps its two partner entries;
//    one that is not has begun. The contacts of listed slots left unstamped have ended (every
//    tested pair has a listed member). A pair of two colliders that did not move is not
//    tested again: its result stands.
// 4. Events are collected first and dispatched afterwards: ended contacts, then begun ones,
//    each sorted by the pair's creation-order key (older collider first), the older
//    collider's object first. Every component of an active object hears the call, disabled
//    behaviours too (so that a contact can switch one on). A handler may change anything;
//    every event is re-validated (both still in the world, neither left and came back) before
//    it is delivered. A delivery takes the object's components with their handles and calls
//    them through the pointers while no object has been freed since (the objects' free count
//    stands), through the handles once one was; the objects and components of the events a
//    few ahead are asked for while it stands.
//
// A collider that leaves the world (disabled, deactivated, destroyed) ends its contacts at
// once: the exits are delivered right then, in key order, while both colliders still exist,
// to every side whose object is still active.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/AabbTree.h"
#include "engine/physics/CellPairs.h"
#include "engine/physics/Collider.h"
#include "engine/physics/InlineList.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// What the sync reads and writes of every moved collider comes first, in as few cache lines as
// possible; the volume the pass works with lives in the world's slot arrays, not here; Bullet's
// object, needed only by bodies, casts and the shapes without a closed form, comes last.
struct ColliderState;
struct ColliderPartner {
  ColliderState* state = nullptr;
  uint64_t order = 0; // its creation order, so that a pair's key needs no visit to it
  uint64_t seen = 0;  // the last trigger pass that found the pair touching
};
struct alignas(64) ColliderState {
  // First, in 64 bytes: what finding, queueing and comparing a moved collider reads.
  Collider* owner = nullptr;
  Transform* watched = nullptr;              // the owner's transform, while in the world
  ColliderState* nextOnTransform = nullptr;  // the next collider in the world on that transform
  uint64_t transformVersion = 0;
  uint64_t topology = 0;
  uint32_t index = 0;              // in PhysicsWorld::colliders_ and the slot arrays, the tree leaf's item
  uint32_t poseSlot = 0;           // the slot of the watched transform's pose
  int32_t leaf = AabbTree::kNone;  // in the engine's tree, with a fattened box
  uint32_t generation = 0;         // counts joins, so that stale events can be told apart
  bool trigger = false;
  bool partOfBody = false;  // a rigid body on the same object simulates this collider
  bool inWorld = false;
  bool inBullet = false;    // solid and no body's: bodies collide with it
  bool queued = false;      // on the sync list
  bool treeStale = false;   // its tree leaf waits for its new box (PhysicsWorld::RefreshTree)
  bool fresh = false;       // added since the last frame step
  bool objectStale = false; // `object` has not been placed at the current volume (triggers only)
  // The rest of what the sync reads and writes is the slot's (PhysicsWorld::boxes_, shapes_,
  // syncSlots_), in the order the sync visits slots.
  uint64_t order = 0;                        // the owner's creation order
  const GameObject* gameObject = nullptr;    // the owner's
  std::shared_ptr<btCollisionShape> shape;  // shared with the compound of its rigid body
  Collider::WorldShape shapeVolume;         // the volume `shape` was made for
  btCollisionObject object;                 // exact shape and pose: pair tests, sweeps, casts
};

struct BodyState {
  Rigidbody* owner = nullptr;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::shared_ptr<btCollisionShape>> childShapes;  // kept alive while the compound uses them
  std::unique_ptr<btRigidBody> body;
  bool inWorld = false;   // the component takes part
  bool inBullet = false;  // the Bullet body is in the Bullet world
  bool dirty = true;      // shape or mass mode must be rebuilt before the next step
  int solidCount = 0;
  bool kinematic = false;
  float mass = 1.0f, drag = 0.0f, angularDrag = 0.0f;
  glm::vec3 gravity{0.0f};
  uint64_t transformVersion = 0;
  glm::vec3 pulledVelocity{0.0f}, pulledAngularVelocity{0.0f};
};

struct RaycastHit;

class PhysicsWorld {
 public:
  // The world, created on first use; null once the process is shutting down.
  static PhysicsWorld* Acquire();
  static PhysicsWorld* Instance();

  PhysicsWorld();
  ~PhysicsWorld();

  void Add(Collider& c);
  void Remove(Collider& c, bool deliverExits);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);

  void Sync();       // moved transforms (and fields of colliders added this frame) into the world
  void FrameStep();  // the physics step of the frame
  bool BoxCast(glm::vec3 center, glm::vec3 halfExtents, glm::vec3 direction, RaycastHit* hit, glm::quat orientation,
               float maxDistance, int layerMask);

  static bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b);

  size_t ContactCount() const { return contactCount_; }

  // What the last trigger pass did, for tests and benchmarks.
  struct PassStats {
    size_t work = 0;    // colliders on its work list
    size_t tested = 0;  // exact pair tests
    size_t swept = 0;   // colliders swept
    size_t renumbered = 0;  // slot renumberings in the transforms' order
  };
  const PassStats& LastPass() const { return lastPass_; }

 private:
  using Key = std::pair<uint64_t, uint64_t>;
  // What the trigger pass reads of every collider the tree hands it, side by side in one
  // array, so that rejecting a candidate costs no visit to the collider itself.
  struct Slot {
    const void* object = nullptr;   // its GameObject: pairs on one object never count
    uint64_t order = 0;             // creation order
    uint32_t flags = 0;
  };
  // What the sync compares and keeps of a collider besides its volume, by slot.
  struct SyncSlot {
    Collider::LocalShape local;  // the fields it was last synced with
    glm::vec3 lastMove{0.0f};    // the displacement of its last sync: the fat box looks ahead by it
  };
  // The volume a collider stands for, by slot: all a pair test reads of it, in one line (pairs
  // are tested in the cells' order, so these are read in no order at all).
  struct alignas(64) SlotShape {
    Collider::WorldShape applied;
    bool hasFrom = false;  // SlotFrom holds where the last pass saw it
    bool convex = false;   // it has a Bullet shape (all of them are convex)
  };
  static_assert(sizeof(SlotShape) == 64, "a slot's volume is one cache line");
  // Where the last trigger pass that saw a collider move saw it, by slot (the sweeps read it).
  struct SlotFrom {
    glm::vec3 center{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  static constexpr uint32_t kSlotTrigger = 1, kSlotInWork = 2, kSlotQueued = 4;
  static constexpr uint32_t kSlotSwept = 8;  // only during the trigger pass's call of the cells
  struct Contact {
    ColliderState* a;  // the older collider
    ColliderState* b;
  };
  struct Pair {
    Key key;
    ColliderState* a;  // the older collider
    ColliderState* b;
    bool operator<(const Pair& o) const { return key < o.key; }
  };
  struct Sweep {
    uint32_t slot;
    Collider::WorldShape start;  // its volume where it stood
    Aabb path;                   // the box of the whole path
  };
  struct CellPair {
    uint32_t i, j;
    bool iSwept, jSwept;
  };
  struct PassScratch {
    std::vector<CellPair> met;  // pairs of meeting boxes the cells found
    std::vector<uint32_t> renumberFrom;
    std::vector<Sweep> sweeps;
    std::vector<std::pair<uint32_t, uint32_t>> sweepNear;
    std::vector<uint32_t> workSlots;
    std::vector<Pair> ended, crossed, begun;
  };
  struct Dispatcher;
  struct PairFilter;

  void Sync(bool allFields);
  void Queue(ColliderState& st);
  void RecheckColliders(GameObject& go);
  void SyncColliders(bool allFields);
  void SyncQueue();
  void PrefetchSync(const ColliderState& st);
  void SyncCollider(ColliderState& st);
  void SetBulletMembership(ColliderState& st, bool inBullet);
  void SyncBody(BodyState& bs);
  void RebuildBody(BodyState& bs);
  void ApplyPending(BodyState& bs);
  void Pull(BodyState& bs);
  void DetectTriggers();
  void Candidates(const btDbvtVolume& box, std::vector<ColliderState*>& out);
  void SetInWork(ColliderState& st, bool on);
  void SetSlotTrigger(ColliderState& st);
  void RebuildTree();
  void RenumberSlots(const std::vector<uint32_t>& from);
  void RenumberByPose();
  void RefreshTree();
  bool SlotsTouch(uint32_t i, uint32_t j);  // exactly, the volumes of two slots
  const Collider::WorldShape& Applied(const ColliderState& st) const { return shapes_[st.index].applied; }
  btDbvtVolume TightBox(const ColliderState& st) const {
    const Aabb& b = boxes_[st.index];
    return btDbvtVolume::FromMM(btVector3(b.lo[0], b.lo[1], b.lo[2]), btVector3(b.hi[0], b.hi[1], b.hi[2]));
  }
  // Puts Bullet's object of a trigger where its volume is, before Bullet reads it.
  void PlaceObject(ColliderState& st);
  void Link(ColliderState* a, ColliderState* b);
  bool Unlink(ColliderState* a, ColliderState* b);
  bool Linked(const ColliderState* a, const ColliderState* b) const;
  bool LinkedSlots(uint32_t i, uint32_t j) const;
  static void MarkBodyDirty(Collider& c);
  static Key KeyOf(const ColliderState* x, const ColliderState* y);
  void DeliverPair(const Contact& c, bool enter);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<PairFilter> filter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  AabbTree tree_;
  std::vector<ColliderState*> colliders_;  // in the world, in the tree's leaf order since its last rebuild
  std::vector<Slot> slots_;                // parallel to colliders_
  std::vector<Aabb> boxes_;                // parallel to colliders_: tight boxes
  std::vector<SlotShape> shapes_;          // parallel to colliders_
  std::vector<SlotFrom> from_;             // parallel to colliders_
  std::vector<SyncSlot> syncSlots_;        // parallel to colliders_
  std::vector<InlineList<ColliderPartner>> partners_;  // parallel to colliders_: current contacts
  CellPairs cells_;
  std::vector<uint32_t> oversized_;
  AabbTree largeTree_;            // the trigger pass's: the boxes too large for the cells
  std::vector<int32_t> sweepOf_;  // by slot: its sweep in the pass, or -1
  std::vector<ColliderState*> stale_;  // colliders whose tree leaf is out of date
  // By pose slot: the first collider in the world on the transform with that pose.
  std::vector<ColliderState*> bySlot_;
  ColliderState*& HeadAt(uint32_t poseSlot) {
    if (poseSlot >= bySlot_.size()) bySlot_.resize(poseSlot + 1, nullptr);
    return bySlot_[poseSlot];
  }
  std::vector<ColliderState*> queue_;              // to sync (flagged in their slots)
  std::vector<ColliderState*> movedHeads_;         // the first collider of each moved transform
  std::vector<ColliderState*> work_;               // for the next trigger pass (flagged in their slots)
  std::vector<ColliderState*> fresh_;              // added since the last frame step
  size_t slotChurn_ = 0;                           // colliders added and removed since the last renumbering
  std::vector<BodyState*> bodies_;
  size_t contactCount_ = 0;
  uint64_t topology_ = 1;  // a collider whose topology differs rechecks whether a body owns it
  int64_t stepsDone_ = 0;
  PassStats lastPass_;
  uint64_t passStamp_ = 0;
  PassScratch scratch_;
  struct SlotArrays {
    std::vector<ColliderState*> colliders;
    std::vector<Slot> slots;
    std::vector<Aabb> boxes;
    std::vector<SlotShape> shapes;
    std::vector<SlotFrom> from;
    std::vector<SyncSlot> syncSlots;
    std::vector<InlineList<ColliderPartner>> partners;
  };
  SlotArrays spare_;  // RenumberSlots' other set of slot arrays
};

}  // namespace engine
