/*
 * Builds the primitive meshes, derives normals and bounds, and checks mesh data before use. A
 * primitive is made by a small builder that appends vertices and triangles to the mesh's arrays.
 * On enable, a mesh without vertices is generated from its primitive type, while one with its own
 * data is validated first and gets normals if it has none. Code that edits the arrays directly
 * must call MarkModified afterwards, so that the version and the bounds follow.
 */
#include "engine/render/Mesh.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine {

ENGINE_REGISTER_TYPE(Mesh)

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Indices are taken from the current array sizes, so several grids, revolved surfaces and caps can
// be appended to one mesh. The three vertex arrays must grow together, which is why vertices are
// added through Vertex.
struct Builder {
  Mesh& m;
  int Vertex(glm::vec3 p, glm::vec3 n, glm::vec2 t) {
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(t);
    return static_cast<int>(m.vertices.size()) - 1;
  }
  // Adds the triangle wound so that its front faces along the vertices' normals.
  void Triangle(int a, int b, int c) {
    glm::vec3 pa = m.vertices[a], pb = m.vertices[b], pc = m.vertices[c];
    glm::vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    // The cross product points to the side from which a, b, c run counter-clockwise. If that
    // opposes the summed normals, swapping two corners flips the face, so callers need not care
    // about corner order.
    if (glm::dot(glm::cross(pb - pa, pc - pa), n) < 0) std::swap(b, c);
    m.triangles.insert(m.triangles.end(), {a, b, c});
  }
  // A grid of quads spanning `u` and `v` around `center`, facing `n`.
  void Grid(glm::vec3 center, glm::vec3 u, glm::vec3 v, glm::vec3 n, int cells) {
    int base = static_cast<int>(m.vertices.size());
    for (int j = 0; j <= cells; ++j)
      for (int i = 0; i <= cells; ++i) {
        float s = static_cast<float>(i) / cells, t = static_cast<float>(j) / cells;
        Vertex(center + u * (s - 0.5f) + v * (t - 0.5f), n, {s, t});
      }
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        // Each row holds cells + 1 vertices. With one cell, a to d are 0, 1, 2, 3, giving the
        // triangles 0, 1, 3 and 0, 3, 2.
        int a = base + j * (cells + 1) + i, b = a + 1, c = a + cells + 1, d = c + 1;
        Triangle(a, b, d);
        Triangle(a, d, c);
      }
  }
  // Rings of a body of revolution around y: each ring is (y, radius, normal's y and radial
  // part); consecutive rings are joined by quads, a ring of radius 0 closes to a point.
  struct Ring {
    float y, r;
    glm::vec2 n;  // (radial, y) components of the normal
    float v;      // texture v
  };
  void Revolve(const std::vector<Ring>& rings, int segments) {
    std::vector<int> starts;
    for (const Ring& ring : rings) {
      starts.push_back(static_cast<int>(m.vertices.size()));
      // The last vertex repeats the first one's position with texture u = 1 instead of 0; sharing
      // one vertex would squeeze the whole texture backwards into the last segment.
      for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * s / segments;
        glm::vec3 radial(std::cos(a), 0, std::sin(a));
        glm::vec3 n = glm::normalize(radial * ring.n.x + glm::vec3(0, ring.n.y, 0));
        Vertex(radial * ring.r + glm::vec3(0, ring.y, 0), n, {static_cast<float>(s) / segments, ring.v});
      }
    }
    for (size_t k = 0; k + 1 < rings.size(); ++k)
      for (int s = 0; s < segments; ++s) {
        int a = starts[k] + s, b = a + 1, c = starts[k + 1] + s, d = c + 1;
        // On a ring of radius 0 its two corners coincide, so the triangle with an edge on that
        // ring would have no area and is left out. A band touching a pole thus yields one triangle
        // per segment instead of two.
        if (rings[k].r > 0) Triangle(a, b, d);
        if (rings[k + 1].r > 0) Triangle(a, d, c);
      }
  }
  // The cap has its own rim vertices with vertical normals, so the edge to the side stays sharp.
  // The texture is mapped as a disc around (0.5, 0.5).
  void Cap(float y, float r, float ny, int segments) {
    int centre = Vertex({0, y, 0}, {0, ny, 0}, {0.5f, 0.5f});
    int first = static_cast<int>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      Vertex({std::cos(a) * r, y, std::sin(a) * r}, {0, ny, 0}, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) Triangle(centre, first + s, first + s + 1);
  }
};

// Latitude rings of a sphere of radius r centred at y0, from `fromLat` to `toLat` (radians,
// -pi/2 = bottom pole), with texture v running over [v0, v1].
void SphereRings(std::vector<Builder::Ring>& out, float r, float y0, float fromLat, float toLat, int steps, float v0, float v1) {
  for (int i = 0; i <= steps; ++i) {
    float f = static_cast<float>(i) / steps;
    float lat = fromLat + (toLat - fromLat) * f;
    float c = std::cos(lat), s = std::sin(lat);
    // The float cosine at a pole is tiny but not exactly zero. Revolve tests the radius against 0
    // to close the ring, so it has to be exact here.
    if (std::fabs(c) < 1e-6f) c = 0;
    out.push_back({y0 + r * s, r * c, {c, s}, v0 + (v1 - v0) * f});
  }
}

const PrimitiveType kPrimitives[] = {PrimitiveType::Cube,    PrimitiveType::Sphere, PrimitiveType::Cylinder,
                                     PrimitiveType::Capsule, PrimitiveType::Plane,  PrimitiveType::Quad};

// Runs during static initialisation and only registers factories; a mesh is built when its factory
// is called, and release() hands ownership to that caller.
const bool kBuiltinsRegistered = [] {
  for (PrimitiveType t : kPrimitives)
    Assets::RegisterBuiltin(Mesh::PrimitiveName(t), [t] { return static_cast<DataAsset*>(Mesh::CreatePrimitive(t).release()); });
  return true;
}();

}  // namespace

// These strings are also the names the built-in meshes are registered and looked up under, so
// changing one breaks references by the old name.
const char* Mesh::PrimitiveName(PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return "Cube";
    case PrimitiveType::Sphere: return "Sphere";
    case PrimitiveType::Cylinder: return "Cylinder";
    case PrimitiveType::Capsule: return "Capsule";
    case PrimitiveType::Plane: return "Plane";
    case PrimitiveType::Quad: return "Quad";
    case PrimitiveType::None: break;
  }
  return "None";
}

std::unique_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
  auto m = std::make_unique<Mesh>();
  m->name = PrimitiveName(type);
  m->MakePrimitive(type);
  return m;
}

// Returns the mesh registered with the assets, whereas CreatePrimitive builds a new one that the
// caller owns.
Mesh* Mesh::GetPrimitive(PrimitiveType type) {
  (void)kBuiltinsRegistered;
  if (type == PrimitiveType::None) return nullptr;
  return Assets::Get<Mesh>(PrimitiveName(type));
}

void Mesh::Clear() {
  vertices.clear();
  normals.clear();
  uv.clear();
  triangles.clear();
  MarkModified();
}

void Mesh::MakePrimitive(PrimitiveType type) {
  primitive = type;
  // The arrays are emptied here rather than through Clear(), so a rebuild raises the version once,
  // at the end.
  vertices.clear();
  normals.clear();
  uv.clear();
  triangles.clear();
  Builder b{*this};
  const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  constexpr int kSegments = 24;
  switch (type) {
    case PrimitiveType::Cube:
      // Each face gets its own four vertices, 24 in all, because corners shared between faces
      // would need one normal for three directions.
      b.Grid(X * 0.5f, Z, Y, X, 1);
      b.Grid(-X * 0.5f, -Z, Y, -X, 1);
      b.Grid(Y * 0.5f, X, Z, Y, 1);
      b.Grid(-Y * 0.5f, X, -Z, -Y, 1);
      b.Grid(Z * 0.5f, -X, Y, Z, 1);
      b.Grid(-Z * 0.5f, X, Y, -Z, 1);
      break;
    case PrimitiveType::Sphere: {
      std::vector<Builder::Ring> rings;
      // 17 rings of 25 vertices make 425 vertices; 16 bands give 720 triangles, the two at the
      // poles having half as many.
      SphereRings(rings, 0.5f, 0, -kPi / 2, kPi / 2, 16, 0, 1);
      b.Revolve(rings, kSegments);
      break;
    }
    case PrimitiveType::Cylinder:
      b.Revolve({{-1, 0.5f, {1, 0}, 0}, {1, 0.5f, {1, 0}, 1}}, kSegments);
      b.Cap(1, 0.5f, 1, kSegments);
      b.Cap(-1, 0.5f, -1, kSegments);
      break;
    case PrimitiveType::Capsule: {
      // Two half spheres 1 unit apart; the band between the two equator rings is the side.
      std::vector<Builder::Ring> rings;
      // The lower half spans y from -1 to -0.5 and the upper from 0.5 to 1. Texture v jumps from
      // 0.25 to 0.75 between them, so the side takes the middle half of the texture.
      SphereRings(rings, 0.5f, -0.5f, -kPi / 2, 0, 8, 0, 0.25f);
      SphereRings(rings, 0.5f, 0.5f, 0, kPi / 2, 8, 0.75f, 1);
      b.Revolve(rings, kSegments);
      break;
    }
    case PrimitiveType::Plane: b.Grid({0, 0, 0}, X * 10.0f, Z * 10.0f, Y, 10); break;
    case PrimitiveType::Quad: b.Grid({0, 0, 0}, X, Y, -Z, 1); break;
    case PrimitiveType::None: break;
  }
  RecalculateBounds();
  MarkModified();
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), glm::vec3(0.0f));
  const int n = static_cast<int>(vertices.size());
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
    // This can run on data that Validate has not seen, so triangles with indices out of range are
    // skipped.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
    // The cross product is left unnormalised: its length is twice the triangle's area, so larger
    // faces weigh more in a shared vertex's normal.
    glm::vec3 face = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += face;
    normals[b] += face;
    normals[c] += face;
  }
  for (glm::vec3& v : normals) {
    float len = glm::length(v);
    // Vertices used by no triangle, or whose faces cancel out, get an up vector instead of a
    // division by zero.
    v = len > 0 ? v / len : glm::vec3(0, 1, 0);
  }
  MarkModified();
}

void Mesh::RecalculateBounds() {
  // Starting from an empty box means a mesh without vertices ends with empty bounds.
  bounds_ = Bounds{};
  for (const glm::vec3& v : vertices) bounds_.Encapsulate(v);
}

// Stops at the first problem, and `problem` may be null. Normals and uv may be missing altogether,
// but a partial array fails.
bool Mesh::Validate(std::string* problem) const {
  auto fail = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  if (triangles.size() % 3 != 0)
    return fail("triangles: " + std::to_string(triangles.size()) + " indices is not a whole number of triangles");
  for (size_t i = 0; i < triangles.size(); ++i)
    if (triangles[i] < 0 || triangles[i] >= static_cast<int>(vertices.size()))
      return fail("triangles[" + std::to_string(i) + "]: index " + std::to_string(triangles[i]) + " outside the " +
                  std::to_string(vertices.size()) + " vertices");
  if (!normals.empty() && normals.size() != vertices.size()) return fail("normals: expected one per vertex");
  if (!uv.empty() && uv.size() != vertices.size()) return fail("uv: expected one per vertex");
  return true;
}

void Mesh::MarkModified() {
  ++version_;
  RecalculateBounds();
}

void Mesh::OnEnable() {
  // Generated meshes return early because MakePrimitive already supplies normals and bounds.
  if (vertices.empty() && primitive != PrimitiveType::None) {
    MakePrimitive(primitive);
    return;
  }
  std::string problem;
  if (!Validate(&problem)) {
    // A mesh that cannot be drawn safely is emptied rather than handed to the renderer.
    Log::Error("Mesh \"" + name + "\": " + problem);
    // Clear keeps the primitive type, so a rejected mesh that names one is generated afresh if it
    // is enabled again.
    Clear();
    return;
  }
  if (normals.empty()) RecalculateNormals();
  RecalculateBounds();
}

}  // namespace engine
