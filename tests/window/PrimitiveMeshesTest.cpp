/*
 * Builds primitive meshes and checks their bounds, indices and normals against a table of expected
 * sizes, then checks that shape names and enum values map onto each other. It works on the mesh
 * data alone, so no window is opened.
 */
#include "engine/window/PrimitiveMeshes.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

using namespace engine::window;

namespace {

// Sizes the scene's scales rely on, and sound geometry: every index in range, unit normals
// pointing away from the centre (lighting and shadows read wrong otherwise).
TEST(PrimitiveMeshes, SizesAndOutwardUnitNormals) {
  struct Case {
    MeshShape shape;
    glm::vec3 min, max;
  };
  // A new shape is checked here only once it has a row. The prism's 0.433 follows from its
  // hexagon: corners 0.5 from the axis along X put the flat sides at 0.5 * cos(30°) = 0.433 along
  // Z.
  const Case cases[] = {
      {MeshShape::Cube, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshShape::Cylinder, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {MeshShape::Capsule, {-0.5f, -1.0f, -0.5f}, {0.5f, 1.0f, 0.5f}},
      {MeshShape::Plane, {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}},
      {MeshShape::Quad, {-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
      {MeshShape::HexPrism, {-0.5f, -0.5f, -0.433f}, {0.5f, 0.5f, 0.433f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ShapeName(c.shape)));
    MeshData m = BuildPrimitive(c.shape);
    ASSERT_FALSE(m.indices.empty());
    EXPECT_EQ(m.indices.size() % 3, 0u);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(m.boundsMin[a], c.min[a], 1e-3f);
      EXPECT_NEAR(m.boundsMax[a], c.max[a], 1e-3f);
    }
    for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
    for (const auto& v : m.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      // The flat shapes pass through the origin, so normal and position give a dot product of 0
      // whichever way they face. Their facing is checked directly instead: up for the plane, -Z
      // for the quad.
      if (c.shape == MeshShape::Plane) EXPECT_GT(v.normal.y, 0.99f);
      else if (c.shape == MeshShape::Quad) EXPECT_LT(v.normal.z, -0.99f);
      else EXPECT_GE(glm::dot(v.normal, v.position), -1e-4f) << "inward normal";
    }
  }
}

TEST(PrimitiveMeshes, NamesRoundTripAndAcceptCommonSpellings) {
  for (int i = 0; i < static_cast<int>(MeshShape::Count); ++i) {
    MeshShape s{};
    ASSERT_TRUE(ShapeFromName(ShapeName(static_cast<MeshShape>(i)), s));
    EXPECT_EQ(s, static_cast<MeshShape>(i));
  }
  MeshShape s{};
  EXPECT_TRUE(ShapeFromName("hexagonal_prism", s));
  EXPECT_EQ(s, MeshShape::HexPrism);
  EXPECT_TRUE(ShapeFromName("cube", s));
  EXPECT_EQ(s, MeshShape::Cube);
  EXPECT_FALSE(ShapeFromName("teapot", s));
}

}  // namespace
