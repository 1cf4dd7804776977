#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <new>

#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/StructureVersion.h"

namespace engine {

ENGINE_REGISTER_TYPE(Transform)

namespace {
Transform*& OwnerAt(uint32_t slot) {
  return detail::g_poseChunks[slot >> detail::kPoseChunkShift]->owners[slot & detail::kPoseChunkMask];
}
}  // namespace

namespace {
// World matrices are products of translations, rotations and scales: their last row is
// (0, 0, 0, 1), so products need only the upper 3x4 part.
glm::mat4 AffineProduct(const glm::mat4& a, const glm::mat4& b) {
  glm::mat4 m;
  for (int c = 0; c < 3; ++c) m[c] = a[0] * b[c].x + a[1] * b[c].y + a[2] * b[c].z;
  m[3] = a[0] * b[3].x + a[1] * b[3].y + a[2] * b[3].z + a[3];
  return m;
}

constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float Wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

glm::quat QuatFromEuler(glm::vec3 e) {
  glm::quat qx = glm::angleAxis(e.x * kDeg, glm::vec3(1, 0, 0));
  glm::quat qy = glm::angleAxis(e.y * kDeg, glm::vec3(0, 1, 0));
  glm::quat qz = glm::angleAxis(e.z * kDeg, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  // R = Ry * Rx * Rz; with m[col][row]: R12 = -sin(x), R02/R22 give y, R10/R11 give z.
  glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  float sx = -m[2][1];
  float x, y, z;
  if (sx >= 0.99999f || sx <= -0.99999f) {
    x = sx > 0 ? 90.0f : -90.0f;
    y = std::atan2(-m[0][2], m[0][0]) / kDeg;
    z = 0.0f;
  } else {
    x = std::asin(std::clamp(sx, -1.0f, 1.0f)) / kDeg;
    y = std::atan2(m[2][0], m[2][2]) / kDeg;
    z = std::atan2(m[0][1], m[1][1]) / kDeg;
  }
  return {Wrap360(x), Wrap360(y), Wrap360(z)};
}

namespace {
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TRANSFORM_PLAIN_ALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TRANSFORM_PLAIN_ALLOC 1
#endif
#endif

// Fixed-size slots in chunks that are kept for the life of the process (never destroyed, so
// that transforms freed by static teardown still have somewhere to go).
struct TransformBlocks {
  struct Free {
    Free* next;
  };
  static constexpr std::size_t kSlot = (sizeof(Transform) + 63) / 64 * 64;
  static constexpr std::size_t kPerChunk = 256;
  Free* free = nullptr;
  char* cursor = nullptr;
  char* end = nullptr;
  std::vector<char*> chunks;

  void* Take() {
    if (Free* f = free) {
      free = f->next;
      return f;
    }
    if (cursor == end) {
      cursor = static_cast<char*>(::operator new(kSlot * kPerChunk, std::align_val_t{64}));
      end = cursor + kSlot * kPerChunk;
      chunks.push_back(cursor);
    }
    void* p = cursor;
    cursor += kSlot;
    return p;
  }
  void Give(void* p) {
    auto* f = static_cast<Free*>(p);
    f->next = free;
    free = f;
  }
};

[[maybe_unused]] TransformBlocks& Blocks() {
  static auto* blocks = new TransformBlocks();
  return *blocks;
}

// The pose table: chunks of 1024 poses, each allocated once and kept for the life of the
// process (transforms freed by static teardown still give their slot back), and the slots
// given back, reused latest first.
struct PoseTable {
  static constexpr uint32_t kPerChunk = detail::kPosesPerChunk;
  std::vector<detail::PoseChunk*> chunks;
  std::vector<uint32_t> free;
  uint32_t next = 0;  // slots below have been handed out at least once

  uint32_t Take() {
    if (!free.empty()) {
      const uint32_t slot = free.back();
      free.pop_back();
      return slot;
    }
    if (next / kPerChunk == chunks.size()) {
      chunks.push_back(new detail::PoseChunk());
      detail::g_poseChunks = chunks.data();
    }
    return next++;
  }
  void Give(uint32_t slot) { free.push_back(slot); }
};

PoseTable& Poses() {
  static auto* table = new PoseTable();
  return *table;
}
}  // namespace

// NOLINTNEXTLINE(misc-new-delete-overloads): the sized delete below is the class's usual delete
void* Transform::operator new(std::size_t size) {
#ifndef ENGINE_TRANSFORM_PLAIN_ALLOC
  if (size == sizeof(Transform)) return Blocks().Take();
#endif
  return ::operator new(size, std::align_val_t{alignof(Transform)});
}

void Transform::operator delete(void* p, [[maybe_unused]] std::size_t size) {
  if (!p) return;
#ifndef ENGINE_TRANSFORM_PLAIN_ALLOC
  if (size == sizeof(Transform)) {
    Blocks().Give(p);
    return;
  }
#endif
  ::operator delete(p, std::align_val_t{alignof(Transform)});
}

Transform::Transform() : slot_(Poses().Take()), pose_(nullptr), ownHandle_(Handle()) {
  pose_ = &PoseAt(slot_);
  *pose_ = TransformPose{};
  pose_->stamp = clock_;
  OwnerAt(slot_) = this;
}

Transform::~Transform() {
  // Parents may be gone already (a whole scene freed at once): touch only the moved list.
  const int moved = pose_->movedIndex;
  if (moved >= 0 && static_cast<size_t>(moved) < moved_.size() && moved_[static_cast<size_t>(moved)] == slot_)
    moved_[static_cast<size_t>(moved)] = kNoSlot;
  *pose_ = TransformPose{};
  OwnerAt(slot_) = nullptr;
  Poses().Give(slot_);
}

void Transform::MarkMoved(TransformPose& pose, uint32_t slot) {
  pose.movedIndex = static_cast<int>(moved_.size());
  moved_.push_back(slot);
}

void Transform::AddSubtreeWatchers(int delta) {
  for (Transform* t = this; t; t = t->parent_) {
    TransformPose& pose = *t->pose_;
    pose.subtreeWatchers += delta;
    pose.ownWatched = t->ownWatchers_ > 0;
    pose.watchedBelow = pose.subtreeWatchers > t->ownWatchers_;
  }
}

void Transform::AddWatcher() {
  ++ownWatchers_;
  AddSubtreeWatchers(1);
}

void Transform::RemoveWatcher() {
  if (ownWatchers_ <= 0) return;
  --ownWatchers_;
  AddSubtreeWatchers(-1);
}

uint64_t Transform::VersionAfterChange() const {
  chainVersion_ = parent_->version();
  checkedAt_ = clock_;
  return std::max(pose_->stamp, chainVersion_);
}

const glm::mat4& Transform::localToWorldMatrix() const {
  const uint64_t v = version();
  if (worldAt_ != v) {
    const glm::mat4 local = LocalMatrix(*pose_);
    world_ = parent_ ? AffineProduct(parent_->localToWorldMatrix(), local) : local;
    worldAt_ = v;
  }
  return world_;
}

// The inverse of translate * rotate * scale is scale^-1 * rotate^T * translate^-1, and the
// world inverse is that times the parent's: no world matrix is built (a parent whose children
// are placed in world space while it moves needs only this) and nothing is inverted.
const glm::mat4& Transform::RecomputeInverse() const {
  const uint64_t v = version();
  const TransformPose& pose = *pose_;
  const glm::mat3 r = glm::mat3_cast(pose.rotation);
  const glm::vec3 inv = 1.0f / pose.scale;
  glm::mat4 local;
  for (int c = 0; c < 3; ++c) local[c] = glm::vec4(r[0][c] * inv.x, r[1][c] * inv.y, r[2][c] * inv.z, 0.0f);
  local[3] = glm::vec4(
      -(glm::vec3(local[0]) * pose.position.x + glm::vec3(local[1]) * pose.position.y + glm::vec3(local[2]) * pose.position.z),
      1.0f);
  worldInverse_ = parent_ ? AffineProduct(local, parent_->WorldInverse()) : local;
  inverseAt_ = v;
  return worldInverse_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return WorldInverse(); }

glm::mat4 Transform::LocalMatrix(const TransformPose& pose) {
  // translate * rotate * scale, built directly: the rotation's columns scaled, the position as
  // the last column.
  const glm::mat3 r = glm::mat3_cast(pose.rotation);
  return glm::mat4(glm::vec4(r[0] * pose.scale.x, 0.0f), glm::vec4(r[1] * pose.scale.y, 0.0f),
                   glm::vec4(r[2] * pose.scale.z, 0.0f), glm::vec4(pose.position, 1.0f));
}

// Without a parent the world position and rotation are the local ones: read from the pose,
// without building (and caching) the world matrix.
glm::vec3 Transform::position() const { return parent_ ? glm::vec3(localToWorldMatrix()[3]) : pose_->position; }

const glm::quat& Transform::WorldRotation() const {
  const uint64_t v = version();
  if (rotationAt_ != v) {
    worldRotation_ = parent_ ? parent_->WorldRotation() * pose_->rotation : pose_->rotation;
    rotationAt_ = v;
  }
  return worldRotation_;
}

glm::quat Transform::rotation() const { return parent_ ? WorldRotation() : pose_->rotation; }

glm::vec3 Transform::lossyScale() const {
  glm::vec3 s = pose_->scale;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->pose_->scale;
  return s;
}

void Transform::SetPosition(glm::vec3 p) {
  SetLocalPosition(parent_ ? glm::vec3(parent_->WorldInverse() * glm::vec4(p, 1.0f)) : p);
}

void Transform::SetRotation(glm::quat q) { SetLocalRotation(parent_ ? glm::inverse(parent_->WorldRotation()) * q : q); }

void Transform::SetPositionAndRotation(glm::vec3 p, glm::quat q) {
  SetPosition(p);
  SetRotation(q);
}

glm::vec3 Transform::TransformPoint(glm::vec3 p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::TransformVector(glm::vec3 v) const { return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f)); }

void Transform::Translate(glm::vec3 d, bool relativeToSelf) {
  SetPosition(position() + (relativeToSelf ? TransformDirection(d) : d));
}

void Transform::Rotate(glm::vec3 e, bool relativeToSelf) {
  glm::quat r = QuatFromEuler(e);
  if (relativeToSelf) SetLocalRotation(pose_->rotation * r);
  else SetRotation(r * rotation());
}

void Transform::LookAt(glm::vec3 worldPoint, glm::vec3 worldUp) {
  glm::vec3 dir = worldPoint - position();
  if (glm::dot(dir, dir) < 1e-12f) return;
  dir = glm::normalize(dir);
  // quatLookAtLH builds the rotation whose +Z points along dir.
  SetRotation(glm::quatLookAtLH(dir, worldUp));
}

void Transform::AttachTo(Transform* newParent, int index) {
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    if (pose_->subtreeWatchers > 0) parent_->AddSubtreeWatchers(-pose_->subtreeWatchers);
    if (sib.empty()) parent_->pose_->hasChildren = 0;
  }
  parent_ = newParent;
  pose_->parent = newParent;
  if (parent_) {
    auto& sib = parent_->children_;
    if (index < 0 || index > static_cast<int>(sib.size())) sib.push_back(this);
    else sib.insert(sib.begin() + index, this);
    if (pose_->subtreeWatchers > 0) parent_->AddSubtreeWatchers(pose_->subtreeWatchers);
    parent_->pose_->hasChildren = 1;
  }
  StructureVersion::Bump();
  Touch();
  hierarchyAt_ = clock_;  // every chain through this transform changed
  for (const auto& c : gameObject()->components_) c->OnTransformParentChanged();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && (newParent == this || newParent->IsChildOf(this))) return;  // no cycles
  if (worldPositionStays) {
    const glm::vec3 wp = position();
    const glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    AttachTo(newParent);
    glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    pose_->scale = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
    pose_->rotation = newParent ? glm::inverse(newParent->WorldRotation()) * wr : wr;
    pose_->position = newParent ? glm::vec3(newParent->WorldInverse() * glm::vec4(wp, 1.0f)) : wp;
    Touch();
  } else {
    AttachTo(newParent);
  }
  SceneManager::OnParentChanged(gameObject());
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

void Transform::DetachChildren() {
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

}  // namespace engine
