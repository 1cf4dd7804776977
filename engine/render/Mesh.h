#pragma once
// Triangle meshes: CPU geometry that the renderer uploads and draws. A mesh asset either lists
// its geometry or names a primitive:
//   {"type": "Mesh", "fields": {"primitive": "Sphere"}}
//   {"type": "Mesh", "fields": {"vertices": [[0,0,0], ...], "uv": [...], "triangles": [0, 1, 2]}}
// The primitives are also built-in assets named "Cube", "Sphere", "Cylinder", "Capsule",
// "Plane" and "Quad", so a mesh filter can name them without a file.
//
// Sizes follow the usual primitive conventions: the cube is 1 unit on each side, the sphere 1
// unit across, the cylinder and capsule 2 high and 1 across (along y), the plane 10 x 10 in the
// xz plane facing +y, the quad 1 x 1 in the xy plane facing -z (towards a camera looking +z).
// Winding: for a triangle (a, b, c), cross(b - a, c - a) points out of its front face, which is
// clockwise as seen from the front in this left-handed space.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/DataAsset.h"
#include "engine/render/Bounds.h"

namespace engine {

enum class PrimitiveType { None, Cube, Sphere, Cylinder, Capsule, Plane, Quad };

class Mesh : public DataAsset {
 public:
  ENGINE_DATA_ASSET(Mesh, DataAsset, primitive, vertices, normals, uv, triangles)

  PrimitiveType primitive = PrimitiveType::None;
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;  // one per vertex; recalculated when absent
  std::vector<glm::vec2> uv;       // one per vertex, or none
  std::vector<int> triangles;      // three vertex indices per triangle

  // A new mesh of the primitive's geometry (owned by the caller).
  static std::unique_ptr<Mesh> CreatePrimitive(PrimitiveType type);
  // The shared built-in asset of that primitive ("Cube", ...), made on first use.
  static Mesh* GetPrimitive(PrimitiveType type);
  static const char* PrimitiveName(PrimitiveType type);

  // Replaces the geometry with the primitive's.
  void MakePrimitive(PrimitiveType type);
  void Clear();
  // Smooth normals: each vertex gets the normalised sum of its triangles' area-weighted normals.
  void RecalculateNormals();
  void RecalculateBounds();
  // False (with the reason) when the arrays do not fit together.
  bool Validate(std::string* problem = nullptr) const;

  const Bounds& bounds() const { return bounds_; }
  int vertexCount() const { return static_cast<int>(vertices.size()); }
  // Changes whenever the geometry changed through this interface (or MarkModified), so that
  // the renderer knows when to upload it again.
  uint64_t version() const { return version_; }
  void MarkModified();

  void OnEnable() override;

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::PrimitiveType, None, Cube, Sphere, Cylinder, Capsule, Plane, Quad)
