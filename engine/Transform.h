#pragma once
// Position, rotation and scale of a GameObject, local to its parent, with world getters and
// setters. Left-handed, +Y up, +Z forward, +X right; Euler angles in degrees applied Z, then
// X, then Y.
//
// Storage. What a write touches - the local pose, its stamp, the watcher count and the place
// on the moved list - is not in the Transform but in its pose: one 64-byte record in the pose
// table, a process-wide array of such records indexed by a slot the Transform takes when it
// is made and gives back when it goes (freed slots are reused, latest first). The table grows
// by whole chunks that never move, so a pose keeps its address for the life of its transform
// (the Transform holds a pointer to it besides the slot) while the table grows. Each record
// names its transform, for the writes that need the hierarchy (world writes under a parent).
// Transforms made one after another hold consecutive slots, so a pass that writes many of
// them (the tween step) streams through one array instead of visiting every object. The
// tween core keeps the slot, not the Transform, and writes by slot (WriteLocalPosition,
// WriteLocalScale, WritePosition): the same writes as the setters, through the same Touch.
//
// Data flow. A write touches only the pose written: its local pose changes and it takes a
// fresh stamp from one process-wide clock. Nothing below it is visited. A reader pulls: the
// version of a transform is the largest stamp on its parent chain (so it changes whenever its
// world pose may have), and the world matrix, world rotation and inverse are cached in the
// Transform with the version they were computed for and recomputed on read when it differs,
// parents first. The version of the parent chain is cached too, with the clock's reading when
// it was found; it stands until a transform that may have children is written or a parent
// changes (hierarchyAt_), so writes to leaves - most writes: buttons, tweened objects - leave
// every chain's check standing, and a transform's version is its own stamp against that. A consumer (physics, renderer, canvases)
// keeps the version it last saw and compares; it is never notified per descendant.
//
// Physics needs to know which of its colliders moved without polling them all: a pose counts
// the watchers (colliders and bodies in the world) on its object and in its subtree, and a
// write to a pose with a watched subtree puts its slot, once, on the moved list that the
// physics world drains (TakeMoved) each frame and before each query. The list holds slots and
// the pose says whether its transform is watched itself and whether anything below it is, so
// draining it reads the poses alone: a Transform object is visited only to walk the children
// of a moved transform with watchers below it. The physics world finds its colliders by slot.
#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

glm::quat QuatFromEuler(glm::vec3 eulerDegrees);  // q = yaw(y) * pitch(x) * roll(z)
glm::vec3 EulerFromQuat(const glm::quat& q);  // x in 0..360 (from [-90, 90]), y, z in 0..360

class Transform;

// One transform's entry in the pose table: everything a write touches, in one cache line.
struct alignas(64) TransformPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  uint64_t stamp = 0;
  int subtreeWatchers = 0;  // own ones included
  int movedIndex : 29 = -1;  // position in the moved list, or -1
  // Set while the transform may have children: a write to it may move other transforms.
  unsigned hasChildren : 1 = 0;
  // Whether the transform itself is watched, and whether some transform below it is: the
  // moved list is drained from the poses alone, visiting a Transform only to walk its children.
  unsigned ownWatched : 1 = 0;
  unsigned watchedBelow : 1 = 0;
  // The transform's parent (a copy of Transform::parent()): a world write needs the parent's
  // inverse, not the transform itself.
  Transform* parent = nullptr;
};
static_assert(sizeof(TransformPose) == 64, "a pose is one cache line");

namespace detail {
// The pose table's chunks, visible so that a look-up by slot inlines to two loads. The list of
// chunks may be reallocated as it grows; the chunks themselves never move.
inline constexpr uint32_t kPoseChunkShift = 10;
inline constexpr uint32_t kPosesPerChunk = 1u << kPoseChunkShift;
inline constexpr uint32_t kPoseChunkMask = kPosesPerChunk - 1;
struct PoseChunk {
  TransformPose poses[kPosesPerChunk];
  Transform* owners[kPosesPerChunk];  // whose pose each is (none for a free slot)
};
inline PoseChunk* const* g_poseChunks = nullptr;
}  // namespace detail

class Transform final : public Component {
 public:
  ENGINE_COMPONENT(Transform, Component)

  Transform();
  ~Transform() override;
  // Transforms come from their own blocks, so that those made one after another (a level, a
  // pool of buttons) lie one after another and a pass over them streams through memory.
  // NOLINTNEXTLINE(misc-new-delete-overloads): a member sized delete is the class's usual delete
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);
  // Asks the memory system for what a write to `t` touches (its pose), ahead of a write.
  static void Prefetch(const Transform* t) { __builtin_prefetch(t->pose_, 1); }
  static void PrefetchSlot(uint32_t slot) { __builtin_prefetch(&PoseAt(slot), 1); }
  // ... and for what a world write under `parent` reads of it (its pose pointer, version and
  // inverse).
  static void PrefetchWorldCache(const Transform* parent) {
    __builtin_prefetch(&parent->pose_);
    __builtin_prefetch(&parent->checkedAt_);
    __builtin_prefetch(&parent->worldInverse_);
  }

  // Local pose.
  glm::vec3 localPosition() const { return pose_->position; }
  glm::quat localRotation() const { return pose_->rotation; }
  glm::vec3 localScale() const { return pose_->scale; }
  glm::vec3 localEulerAngles() const { return EulerFromQuat(pose_->rotation); }
  void SetLocalPosition(glm::vec3 p) {
    pose_->position = p;
    Touch();
  }
  void SetLocalRotation(glm::quat q) {
    pose_->rotation = q;
    Touch();
  }
  void SetLocalScale(glm::vec3 s) {
    pose_->scale = s;
    Touch();
  }
  void SetLocalEulerAngles(glm::vec3 e) { SetLocalRotation(QuatFromEuler(e)); }

  // World pose.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  glm::vec3 lossyScale() const;  // product of the local scales up the chain
  void SetPosition(glm::vec3 p);
  void SetRotation(glm::quat q);
  void SetEulerAngles(glm::vec3 e) { SetRotation(QuatFromEuler(e)); }
  void SetPositionAndRotation(glm::vec3 p, glm::quat q);

  glm::vec3 forward() const { return WorldRotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return WorldRotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return WorldRotation() * glm::vec3(0, 1, 0); }

  const glm::mat4& localToWorldMatrix() const;
  // The local matrix of a pose (translate * rotate * scale): a transform without a parent has
  // it as its world matrix, bit for bit.
  static glm::mat4 LocalMatrix(const TransformPose& pose);
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(glm::vec3 p) const;
  glm::vec3 InverseTransformPoint(glm::vec3 p) const { return glm::vec3(WorldInverse() * glm::vec4(p, 1.0f)); }
  glm::vec3 TransformDirection(glm::vec3 d) const { return WorldRotation() * d; }
  glm::vec3 InverseTransformDirection(glm::vec3 d) const { return glm::inverse(WorldRotation()) * d; }
  glm::vec3 TransformVector(glm::vec3 v) const;

  void Translate(glm::vec3 delta, bool relativeToSelf = true);
  void Rotate(glm::vec3 eulerDegrees, bool relativeToSelf = true);
  void LookAt(glm::vec3 worldPoint, glm::vec3 worldUp = {0, 1, 0});

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Keeps world position, rotation and (as far as a uniform scale allows) scale when
  // worldPositionStays; otherwise keeps the local values.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view path) const;  // "a/b/c", direct children first
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  void DetachChildren();

  // Changes whenever this transform's world pose may have changed (its own pose, a parent's,
  // or its parent itself); never goes back.
  uint64_t version() const {
    const uint64_t stamp = pose_->stamp;
    if (!parent_) return stamp;
    if (checkedAt_ < hierarchyAt_) return VersionAfterChange();
    return stamp > chainVersion_ ? stamp : chainVersion_;
  }
  // Changes whenever this transform's own local pose or parent changes.
  uint64_t localVersion() const { return pose_->stamp; }

  // The slot of this transform's pose: fixed for its life, reused by a later transform once
  // it is gone (so whoever keeps a slot must also know the transform is alive).
  uint32_t poseSlot() const { return slot_; }
  // This transform's handle and its GameObject's, kept beside the slot so that a tween
  // started on the transform reads one line of it and never visits the object.
  ObjectHandle ownHandle() const { return ownHandle_; }
  ObjectHandle gameObjectHandle() const { return gameObjectHandle_; }
  static TransformPose& PoseAt(uint32_t slot) {
    return detail::g_poseChunks[slot >> detail::kPoseChunkShift]->poses[slot & detail::kPoseChunkMask];
  }
  // Writes by slot, as SetLocalPosition, SetLocalScale and SetPosition write.
  static void WriteLocalPosition(uint32_t slot, glm::vec3 p) {
    TransformPose& pose = PoseAt(slot);
    pose.position = p;
    Touch(pose, slot);
  }
  static void WriteLocalScale(uint32_t slot, glm::vec3 s) {
    TransformPose& pose = PoseAt(slot);
    pose.scale = s;
    Touch(pose, slot);
  }
  static void WritePosition(uint32_t slot, glm::vec3 p) {
    const Transform* parent = PoseAt(slot).parent;
    WriteLocalPosition(slot, parent ? parent->InverseTransformPoint(p) : p);
  }
  // The world position of the transform in `slot`.
  static glm::vec3 PositionOf(uint32_t slot) {
    const TransformPose& pose = PoseAt(slot);
    return pose.parent ? pose.parent->TransformPoint(pose.position) : pose.position;
  }
  // The same local writes for a caller that holds PoseAt(slot) already (the tween step).
  static void WriteLocalPosition(TransformPose& pose, uint32_t slot, glm::vec3 p) {
    pose.position = p;
    Touch(pose, slot);
  }
  static void WriteLocalScale(TransformPose& pose, uint32_t slot, glm::vec3 s) {
    pose.scale = s;
    Touch(pose, slot);
  }

  // The transform whose pose is in `slot`, or null for a free slot.
  static Transform* AtSlot(uint32_t slot) {
    return detail::g_poseChunks[slot >> detail::kPoseChunkShift]->owners[slot & detail::kPoseChunkMask];
  }

  // Watchers: a module that must learn which of its transforms moved registers each one here
  // (once per watcher) instead of polling them. Moves of a watched transform or of any of its
  // ancestors are then reported by TakeMoved.
  void AddWatcher();
  void RemoveWatcher();
  bool watched() const { return ownWatchers_ > 0; }
  // Calls fn(slot) with the pose slot of every watched transform that moved (or whose parent
  // chain did) since the last call, and empties the list. A transform may be reported more
  // than once when it and an ancestor both moved. One consumer: the physics world.
  template <class Fn>
  static void TakeMoved(Fn&& fn);

 private:
  friend class GameObject;
  friend class SceneManager;
  friend struct SceneAccess;
  static void Touch(TransformPose& pose, uint32_t slot) {
    const uint64_t stamp = ++clock_;
    pose.stamp = stamp;
    if (pose.hasChildren) hierarchyAt_ = stamp;
    if (pose.subtreeWatchers > 0 && pose.movedIndex < 0) MarkMoved(pose, slot);
  }
  static void MarkMoved(TransformPose& pose, uint32_t slot);
  // The slot is read only when the move is reported; it shares the pose pointer's line.
  void Touch() {
    TransformPose& pose = *pose_;
    const uint64_t stamp = ++clock_;
    pose.stamp = stamp;
    if (pose.hasChildren) hierarchyAt_ = stamp;
    if (pose.subtreeWatchers > 0 && pose.movedIndex < 0) MarkMoved(pose, slot_);
  }
  void AttachTo(Transform* newParent, int index = -1);
  void AddSubtreeWatchers(int delta);
  template <class Fn>
  void VisitWatched(Fn& fn);
  const glm::quat& WorldRotation() const;
  // Inline while the inverse stands: every world write under this transform reads it.
  const glm::mat4& WorldInverse() const {
    if (inverseAt_ == version()) return worldInverse_;
    return RecomputeInverse();
  }
  const glm::mat4& RecomputeInverse() const;
  uint64_t VersionAfterChange() const;

  static inline uint64_t clock_ = 1;  // stamps of every transform come from here
  // The clock's reading at the last write to a transform that may have children, or at the
  // last change of a parent: the parent chains' versions still stand if checked since.
  static inline uint64_t hierarchyAt_ = 1;
  static inline std::vector<uint32_t> moved_;  // pose slots; kNoSlot for one freed since it moved
  static constexpr uint32_t kNoSlot = ~uint32_t(0);

  // The object's second line (the first holds the bases' members) is what a write to the
  // transform and the start of a tween on it read: the slot (first, so that it fills the
  // space the base leaves at its end), the pose pointer, the parent and the handles.
  uint32_t slot_;
  TransformPose* pose_;  // PoseAt(slot_), kept for the getters and setters
  Transform* parent_ = nullptr;
  ObjectHandle ownHandle_;  // Handle()
  ObjectHandle gameObjectHandle_;  // set by the GameObject that owns this transform
  int ownWatchers_ = 0;
  // The third line is what a world write under this transform reads of it when its inverse
  // stands (the chain's version and the inverse's), and the inverse lies in the next.
  // The parent chain's version (the parent's version()), valid while no write to a
  // transform with children nor a change of parent came after checkedAt_.
  mutable uint64_t chainVersion_ = 0;
  mutable uint64_t checkedAt_ = 0;
  mutable uint64_t inverseAt_ = 0;  // the version worldInverse_ was computed for
  mutable uint64_t worldAt_ = 0;  // ... world_
  mutable uint64_t rotationAt_ = 0;  // ... worldRotation_
  std::vector<Transform*> children_;
  // The inverse of world_, kept while the pose stands: children placed in world space and
  // objects given back to a pool each need it, often several in one frame.
  alignas(64) mutable glm::mat4 worldInverse_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
};

template <class Fn>
void Transform::VisitWatched(Fn& fn) {
  for (Transform* c : children_) {
    const TransformPose& pose = *c->pose_;
    if (pose.ownWatched) fn(c->slot_);
    if (pose.watchedBelow) c->VisitWatched(fn);
  }
}

template <class Fn>
void Transform::TakeMoved(Fn&& fn) {
  // Swapped out first: a consumer may move transforms while it is told (bodies pulled back).
  std::vector<uint32_t> list;
  list.swap(moved_);
  // Off the list first, all of them: a consumer told of one may move another.
  for (const uint32_t slot : list)
    if (slot != kNoSlot) PoseAt(slot).movedIndex = -1;
  for (const uint32_t slot : list) {
    if (slot == kNoSlot) continue;  // freed since it moved
    const TransformPose& pose = PoseAt(slot);
    if (pose.ownWatched) fn(slot);
    if (pose.watchedBelow) AtSlot(slot)->VisitWatched(fn);
  }
  if (moved_.empty()) {
    list.clear();
    moved_.swap(list);  // keeps the capacity
  }
}

}  // namespace engine
