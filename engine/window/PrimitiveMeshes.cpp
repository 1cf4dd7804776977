/*
 * Builds the vertex and index lists of the primitive shapes and translates between shapes and
 * their names. Each shape function fills a local Builder, which appends flat quads, disc caps or
 * surfaces of revolution to one mesh. BuildPrimitive picks the function, then measures the bounds
 * from the finished vertices. Name lookup goes through ShapeName, so a spelling changed there also
 * changes what ShapeFromName accepts.
 */
#include "engine/window/PrimitiveMeshes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/vec4.hpp>
#include <string>

namespace engine::window {
namespace {

// Parts can be combined on one mesh in any order, since Cap and Lathe take the current vertex
// count as the base of their indices.
struct Builder {
  MeshData mesh;
  // The normal may have any length except zero, which cannot be normalised.
  uint32_t Add(glm::vec3 p, glm::vec3 n, glm::vec2 uv = glm::vec2(0.0f)) {
    mesh.vertices.push_back({p, glm::normalize(n), uv});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { mesh.indices.insert(mesh.indices.end(), {a, b, c}); }
  void QuadFace(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  // Flat quad from four corners in order around the face; normal given. The texture's corners
  // land on a, b, c, d in the order of `uv` (by default a is its bottom-left, b its bottom-right).
  void FlatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n, const glm::vec2 (&uv)[4] = kFaceUv) {
    // The four Add calls may run in any order, so the corners' places in the vertex list are not
    // fixed; the returned indices still tie each corner to its role.
    QuadFace(Add(a, n, uv[0]), Add(b, n, uv[1]), Add(c, n, uv[2]), Add(d, n, uv[3]));
  }
  static inline const glm::vec2 kFaceUv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  static inline const glm::vec2 kFaceUvUpFirst[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // a -> b goes up
  // A disc cap at height y facing `up` (+1 or -1).
  void Cap(float y, float radius, int segments, float up, float phase = 0.0f) {
    uint32_t centre = Add({0, y, 0}, {0, up, 0}, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i < segments; ++i) {
      float a = phase + glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
      Add({radius * std::cos(a), y, radius * std::sin(a)}, {0, up, 0}, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // The modulo closes the fan onto the first rim vertex: with 6 segments the last triangle is
    // centre, first + 5, first + 0.
    for (int i = 0; i < segments; ++i)
      Tri(centre, first + static_cast<uint32_t>(i), first + static_cast<uint32_t>((i + 1) % segments));
  }
  // Rings of a surface of revolution: `profile` gives (radius, y, normal radial part, normal y).
  void Lathe(const std::vector<glm::vec4>& profile, int segments) {
    uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t r = 0; r < profile.size(); ++r) {
      const auto& p = profile[r];
      float v = profile.size() > 1 ? static_cast<float>(r) / static_cast<float>(profile.size() - 1) : 0.0f;
      // One vertex more than there are segments: the last lies where the first does but has u = 1
      // instead of 0, so the texture does not run backwards across the final segment.
      for (int i = 0; i <= segments; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(segments);
        float a = glm::two_pi<float>() * u;
        float c = std::cos(a), s = std::sin(a);
        Add({p.x * c, p.y, p.x * s}, {p.z * c, p.w, p.z * s}, {u, v});
      }
    }
    uint32_t stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r + 1 < profile.size(); ++r)
      for (uint32_t i = 0; i < stride - 1; ++i) {
        // With 32 segments the stride is 33, so vertex 2 of ring 1 is first + 35 and its neighbour
        // in ring 2 is first + 68.
        uint32_t a = first + r * stride + i, b = a + stride;
        QuadFace(a, b, b + 1, a + 1);
      }
  }
};

MeshData Cube() {
  Builder b;
  const float h = 0.5f;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 n(0), u(0), v(0);
      n[axis] = sign;
      // The two axes after the normal's span the face. For axis 1 and sign +1, u is half a unit
      // along Z, v half a unit along X, and the first corner is (-0.5, 0.5, -0.5).
      u[(axis + 1) % 3] = h;
      v[(axis + 2) % 3] = h;
      glm::vec3 c = n * h;
      b.FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
    }
  return b.mesh;
}

MeshData Sphere(int segments = 32, int rings = 16) {
  std::vector<glm::vec4> profile;
  for (int r = 0; r <= rings; ++r) {
    float t = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the bottom pole
    float rad = std::sin(t), y = -std::cos(t);
    profile.push_back({0.5f * rad, 0.5f * y, rad, y});
  }
  Builder b;
  b.Lathe(profile, segments);
  return b.mesh;
}

MeshData Cylinder(int segments = 32) {
  Builder b;
  // The wall needs just two rings with horizontal normals; the caps bring their own rim vertices
  // facing up and down, which keeps the edge hard.
  b.Lathe({{0.5f, -1.0f, 1, 0}, {0.5f, 1.0f, 1, 0}}, segments);
  b.Cap(1.0f, 0.5f, segments, 1.0f);
  b.Cap(-1.0f, 0.5f, segments, -1.0f);
  return b.mesh;
}

MeshData Capsule(int segments = 32, int capRings = 8) {
  // Two hemispheres of radius 0.5 joined by a cylinder of height 1: total height 2.
  std::vector<glm::vec4> profile;
  for (int r = 0; r <= capRings; ++r) {
    float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    float rad = std::sin(t), y = -std::cos(t);
    profile.push_back({0.5f * rad, -0.5f + 0.5f * y, rad, y});
  }
  // Starts with a full-width ring at y = 0.5, where the lower half ended with one at y = -0.5; the
  // strip Lathe lays between these two is the cylinder. It takes one of the 17 steps of v that the
  // 18 rings give.
  for (int r = 0; r <= capRings; ++r) {
    float t = glm::half_pi<float>() * static_cast<float>(r) / static_cast<float>(capRings);
    float rad = std::cos(t), y = std::sin(t);
    profile.push_back({0.5f * rad, 0.5f + 0.5f * y, rad, y});
  }
  Builder b;
  b.Lathe(profile, segments);
  return b.mesh;
}

MeshData Plane() {
  Builder b;
  b.FlatQuad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0}, Builder::kFaceUvUpFirst);
  return b.mesh;
}

MeshData Quad() {
  Builder b;
  b.FlatQuad({-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1}, Builder::kFaceUvUpFirst);
  return b.mesh;
}

MeshData HexPrism() {
  Builder b;
  const float r = 0.5f, h = 0.5f;
  // Corners on +-X, flat sides facing +-Z (towards the camera down the road).
  const float phase = 0.0f;
  for (int i = 0; i < 6; ++i) {
    float a0 = phase + glm::two_pi<float>() * static_cast<float>(i) / 6.0f;
    float a1 = phase + glm::two_pi<float>() * static_cast<float>(i + 1) / 6.0f;
    glm::vec3 p0(r * std::cos(a0), 0, r * std::sin(a0)), p1(r * std::cos(a1), 0, r * std::sin(a1));
    // The normal points along the middle angle of the side: 30 degrees for the first, 90 for the
    // second, which therefore faces +Z.
    glm::vec3 n = glm::normalize(glm::vec3(std::cos((a0 + a1) * 0.5f), 0, std::sin((a0 + a1) * 0.5f)));
    b.FlatQuad(p0 + glm::vec3(0, -h, 0), p0 + glm::vec3(0, h, 0), p1 + glm::vec3(0, h, 0), p1 + glm::vec3(0, -h, 0), n,
               Builder::kFaceUvUpFirst);
  }
  b.Cap(h, r, 6, 1.0f, phase);
  b.Cap(-h, r, 6, -1.0f, phase);
  return b.mesh;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for most negative values, which a plain char can hold for non-ASCII
  // bytes; hence the unsigned char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

MeshData BuildPrimitive(MeshShape shape) {
  MeshData m;
  switch (shape) {
    case MeshShape::Cube: m = Cube(); break;
    case MeshShape::Sphere: m = Sphere(); break;
    case MeshShape::Cylinder: m = Cylinder(); break;
    case MeshShape::Capsule: m = Capsule(); break;
    case MeshShape::Plane: m = Plane(); break;
    case MeshShape::Quad: m = Quad(); break;
    case MeshShape::HexPrism: m = HexPrism(); break;
    case MeshShape::Count: break;
  }
  if (!m.vertices.empty()) {
    // Starting from a real vertex keeps the box tight; Count leaves the mesh empty and its bounds
    // at zero.
    m.boundsMin = m.boundsMax = m.vertices.front().position;
    for (const auto& v : m.vertices) {
      m.boundsMin = glm::min(m.boundsMin, v.position);
      m.boundsMax = glm::max(m.boundsMax, v.position);
    }
  }
  return m;
}

std::string_view ShapeName(MeshShape shape) {
  switch (shape) {
    case MeshShape::Cube: return "Cube";
    case MeshShape::Sphere: return "Sphere";
    case MeshShape::Cylinder: return "Cylinder";
    case MeshShape::Capsule: return "Capsule";
    case MeshShape::Plane: return "Plane";
    case MeshShape::Quad: return "Quad";
    case MeshShape::HexPrism: return "HexPrism";
    case MeshShape::Count: break;
  }
  return "";
}

// Ignores case, underscores, spaces and hyphens: "Hexagonal-Prism" becomes "hexagonalprism", then
// "hexprism", and matches the lowered "HexPrism". Only the input loses its separators, so the
// names in ShapeName must have none. An unknown name leaves `out` untouched.
bool ShapeFromName(std::string_view name, MeshShape& out) {
  std::string n = Lower(name);
  std::erase_if(n, [](char c) { return c == '_' || c == ' ' || c == '-'; });
  if (n == "hexagonalprism" || n == "hexagon" || n == "hex") n = "hexprism";
  for (int i = 0; i < static_cast<int>(MeshShape::Count); ++i)
    if (Lower(ShapeName(static_cast<MeshShape>(i))) == n) {
      out = static_cast<MeshShape>(i);
      return true;
    }
  return false;
}

}  // namespace engine::window
