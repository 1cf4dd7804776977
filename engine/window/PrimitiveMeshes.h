#pragma once
// CPU-side geometry of the primitive shapes every renderer of the scene is drawn from. Sizes
// follow the usual engine primitives so that scene scales mean the same thing: cube 1 x 1 x 1,
// sphere diameter 1, cylinder and capsule diameter 1 and height 2, plane 10 x 10 on XZ facing
// +Y, quad 1 x 1 on XY facing -Z, hexagonal prism corner radius 0.5 and height 1. All are
// centred on the origin. Flat faces get their own vertices so that edges stay crisp. Each flat
// face maps the whole texture; round sides wrap it once around, caps map it from above.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

namespace engine::window {

enum class MeshShape { Cube, Sphere, Cylinder, Capsule, Plane, Quad, HexPrism, Count };

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv{0.0f};  // texture coordinates, (0, 0) at the texture's bottom-left
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
  glm::vec3 boundsMin{0};
  glm::vec3 boundsMax{0};
};

MeshData BuildPrimitive(MeshShape shape);
std::string_view ShapeName(MeshShape shape);
// "Cube", "cube", "HexagonalPrism", ... -> shape; false for an unknown name.
bool ShapeFromName(std::string_view name, MeshShape& out);

}  // namespace engine::window
