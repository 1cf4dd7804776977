#include "engine/physics/Overlap.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace engine::overlap {
namespace {

using Kind = Collider::Kind;

glm::vec3 HalfExtents(const Collider::WorldShape& ws) { return glm::max(ws.halfExtents, glm::vec3(kMinExtent)); }
float Radius(const Collider::WorldShape& ws) { return std::max(ws.radius, kMinExtent); }

bool SphereSphere(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  const glm::vec3 d = b.center - a.center;
  const float r = Radius(a) + Radius(b);
  return glm::dot(d, d) <= r * r;
}

bool SphereBox(const Collider::WorldShape& s, const Collider::WorldShape& box) {
  const glm::vec3 he = HalfExtents(box);
  const glm::vec3 local = glm::inverse(box.rotation) * (s.center - box.center);
  const glm::vec3 d = local - glm::clamp(local, -he, he);
  const float r = Radius(s);
  return glm::dot(d, d) <= r * r;
}

// Separating axes of two oriented boxes: three face normals of each and their nine cross products.
bool BoxBox(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  const glm::mat3 A = glm::mat3_cast(a.rotation), B = glm::mat3_cast(b.rotation);
  const glm::vec3 ea = HalfExtents(a), eb = HalfExtents(b);
  float R[3][3], AR[3][3];
  // A tolerance keeps near-parallel edges from producing a bogus axis of length zero.
  constexpr float kEps = 1e-6f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = glm::dot(A[i], B[j]);
      AR[i][j] = std::fabs(R[i][j]) + kEps;
    }
  const glm::vec3 d = b.center - a.center;
  const float t[3] = {glm::dot(d, A[0]), glm::dot(d, A[1]), glm::dot(d, A[2])};
  for (int i = 0; i < 3; ++i)
    if (std::fabs(t[i]) > ea[i] + eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >
        ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j] + eb[j])
      return false;
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
      const float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
      if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

// A box translated along d sweeps the convex volume box + segment, whose projection on any
// axis is the box's widened by |d.L| / 2 about the middle of the path. Separating axes: the
// face normals of both boxes, d crossed with the mover's edges, and the cross products of the
// other box's edges with the mover's edges and with d.
bool SweptBoxBox(const Collider::WorldShape& a, glm::vec3 d, const Collider::WorldShape& b) {
  const glm::mat3 A = glm::mat3_cast(a.rotation), B = glm::mat3_cast(b.rotation);
  const glm::vec3 ea = HalfExtents(a), eb = HalfExtents(b);
  const glm::vec3 between = b.center - (a.center + 0.5f * d);
  auto separates = [&](glm::vec3 axis) {
    const float len2 = glm::dot(axis, axis);
    if (len2 < 1e-12f) return false;  // parallel edges: covered by the other axes
    const float ra = ea.x * std::fabs(glm::dot(A[0], axis)) + ea.y * std::fabs(glm::dot(A[1], axis)) +
                     ea.z * std::fabs(glm::dot(A[2], axis)) + 0.5f * std::fabs(glm::dot(d, axis));
    const float rb =
        eb.x * std::fabs(glm::dot(B[0], axis)) + eb.y * std::fabs(glm::dot(B[1], axis)) + eb.z * std::fabs(glm::dot(B[2], axis));
    // A small tolerance, relative to the lengths involved, for axes built from cross products.
    return std::fabs(glm::dot(between, axis)) > ra + rb + 1e-6f * std::sqrt(len2);
  };
  for (int i = 0; i < 3; ++i)
    if (separates(A[i]) || separates(B[i]) || separates(glm::cross(d, A[i])) || separates(glm::cross(d, B[i]))) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(glm::cross(A[i], B[j]))) return false;
  return true;
}

bool SweptSphereSphere(const Collider::WorldShape& a, glm::vec3 d, const Collider::WorldShape& b) {
  const float len2 = glm::dot(d, d);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(b.center - a.center, d) / len2, 0.0f, 1.0f) : 0.0f;
  const glm::vec3 off = b.center - (a.center + d * t);
  const float r = Radius(a) + Radius(b);
  return glm::dot(off, off) <= r * r;
}

}  // namespace

btDbvtVolume BoxOf(const Collider::WorldShape& ws) {
  glm::vec3 e(0.0f);
  switch (ws.kind) {
    case Kind::Box: {
      const glm::mat3 m = glm::mat3_cast(ws.rotation);
      const glm::vec3 he = HalfExtents(ws);
      e = glm::abs(m[0]) * he.x + glm::abs(m[1]) * he.y + glm::abs(m[2]) * he.z;
      break;
    }
    case Kind::Sphere: e = glm::vec3(Radius(ws)); break;
    case Kind::Capsule: {
      glm::vec3 axis(0.0f);
      axis[ws.axis] = 1.0f;
      e = glm::abs(ws.rotation * axis) * ws.halfSegment + glm::vec3(Radius(ws));
      break;
    }
  }
  return btDbvtVolume::FromCE(btVector3(ws.center.x, ws.center.y, ws.center.z), btVector3(e.x, e.y, e.z));
}

float SmallestExtent(const Collider::WorldShape& ws) {
  if (ws.kind == Kind::Box) {
    const glm::vec3 he = HalfExtents(ws);
    return std::min({he.x, he.y, he.z});
  }
  return Radius(ws);
}

std::optional<bool> Touching(const Collider::WorldShape& a, const Collider::WorldShape& b) {
  if (a.kind == Kind::Sphere && b.kind == Kind::Sphere) return SphereSphere(a, b);
  if (a.kind == Kind::Sphere && b.kind == Kind::Box) return SphereBox(a, b);
  if (a.kind == Kind::Box && b.kind == Kind::Sphere) return SphereBox(b, a);
  if (a.kind == Kind::Box && b.kind == Kind::Box) return BoxBox(a, b);
  return std::nullopt;
}

std::optional<bool> SweptTouching(const Collider::WorldShape& mover, glm::vec3 delta, const Collider::WorldShape& other) {
  if (mover.kind == Kind::Sphere && other.kind == Kind::Sphere) return SweptSphereSphere(mover, delta, other);
  if (mover.kind == Kind::Box && other.kind == Kind::Box) return SweptBoxBox(mover, delta, other);
  return std::nullopt;
}

}  // namespace engine::overlap
