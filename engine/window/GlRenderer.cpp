/*
 * Draws a prepared draw list with OpenGL 3.3: a shadow map from the light, then for each view the
 * sky, opaque meshes, see-through meshes, world-space interface and billboards. Init must succeed
 * first; until then Render returns without drawing. In a frame, Prepare resolves geometry and
 * textures and writes one instance array with batches that index into it, and the draw methods
 * then walk those batches. The passes share GL state, so each one restores the depth mask and the
 * other state that the next relies on. GPU copies of meshes are cached between frames and released
 * when they go unused.
 */
#include "engine/window/GlRenderer.h"

#include <epoxy/gl.h>

#include "engine/window/FrameCost.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>
#include <numeric>
#include <vector>

namespace engine::window {
namespace {

// The normal matrix arrives per instance and is not derived here, so the inverse is taken once per
// item on the CPU and not once per vertex. The locations must match the ones Upload enables and
// DrawBatches points.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;      // per instance: locations 3-6
layout(location = 7) in vec4 iColor;
layout(location = 8) in mat3 iNormalMat;  // locations 8-10
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
out vec2 vUv;
flat out vec4 vColor;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vUv = aUv;
  vColor = iColor;
  vWorld = w.xyz;
  vNormal = iNormalMat * aNormal;
  vLight = uLightViewProj * w;
  gl_Position = uViewProj * w;
}
)";

// Hemisphere ambient plus a key light, a touch of specular and rim so that saturated
// colours stay bright and shapes read at a glance; shadows filtered over a small disc.
const char* kMeshFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
in vec2 vUv;
flat in vec4 vColor;
uniform sampler2D uMainTex;  // white for untextured meshes
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform sampler2DShadow uShadow;
uniform float uShadowTexel;
uniform float uShadowFilter;  // the disc's radius, in shadow map coordinates
out vec4 fragColor;

const vec2 kDisc[12] = vec2[](
  vec2(-0.326, -0.406), vec2(-0.840, -0.074), vec2(-0.696, 0.457), vec2(-0.203, 0.621),
  vec2(0.962, -0.195), vec2(0.473, -0.480), vec2(0.519, 0.767), vec2(0.185, -0.893),
  vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933), vec2(-0.792, -0.598));

float Shadow(vec3 n) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float slope = 1.0 - max(dot(n, -uLightDir), 0.0);
  float bias = uShadowTexel * (1.5 + 3.0 * slope);
  float lit = 0.0;
  for (int i = 0; i < 12; ++i)
    lit += texture(uShadow, vec3(p.xy + kDisc[i] * uShadowFilter, p.z - bias));
  return lit / 12.0;
}

void main() {
  vec3 n = normalize(vNormal);
  vec3 l = -normalize(uLightDir);
  vec3 v = normalize(uCamPos - vWorld);
  float ndl = max(dot(n, l), 0.0);
  float sh = ndl > 0.0 ? Shadow(n) : 1.0;
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec4 albedo = vColor * texture(uMainTex, vUv);
  vec3 base = albedo.rgb;
  vec3 color = base * (ambient * 0.62 + uLightColor * ndl * mix(0.35, 1.0, sh) * 0.62);
  vec3 h = normalize(l + v);
  color += uLightColor * pow(max(dot(n, h), 0.0), 40.0) * 0.18 * ndl * sh;
  color += uSkyAmbient * pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
  float f = smoothstep(uFog.x, uFog.y, distance(uCamPos, vWorld));
  fragColor = vec4(mix(color, uFogColor, f), albedo.a);
}
)";

// Reads the same instance slot as the mesh shader's model matrix (locations 3-6), but Prepare has
// already multiplied the light's matrix into it for shadow instances. That lets both programs
// share one instance layout and DrawBatches.
const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iLightMvp;  // per instance: the light's view-projection times the model
void main() { gl_Position = iLightMvp * vec4(aPos, 1.0); }
)";
// Empty on purpose: the shadow framebuffer has no colour attachment, and depth is written without
// any shader output.
const char* kShadowFs = R"(#version 330 core
void main() {}
)";

// One triangle covering the screen, no vertex buffer.
const char* kSkyVs = R"(#version 330 core
out float vY;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  vY = p.y * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";
// The triangle's corners are (-1,-1), (3,-1) and (-1,3), so inside the viewport vY runs from 0 at
// the bottom edge to 1 at the top. The gradient follows the screen, not the camera's pitch.
const char* kSkyFs = R"(#version 330 core
in float vY;
uniform vec3 uTop;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() { fragColor = vec4(mix(uHorizon, uTop, smoothstep(0.0, 1.0, vY)), 1.0); }
)";

// The corner is added after the view transform, so the quad faces the camera whatever its
// direction. Vertex ids 0 to 3 give (-1,-1), (1,-1), (-1,1), (1,1), the order a triangle strip
// needs. aSize is the full width: a size of 2 reaches 1 unit to each side of the centre.
const char* kBillboardVs = R"(#version 330 core
layout(location = 0) in vec3 aCenter;
layout(location = 1) in float aSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec2 corner = vec2((gl_VertexID & 1) != 0 ? 1.0 : -1.0, (gl_VertexID & 2) != 0 ? 1.0 : -1.0);
  vec4 c = uView * vec4(aCenter, 1.0);
  c.xy += corner * aSize * 0.5;
  vUv = corner;
  vColor = aColor;
  gl_Position = uProj * c;
}
)";
// Cuts the quad to a disc and softens its rim: opacity is full up to 0.7 of the radius, half at
// 0.85 and zero at 1.
const char* kBillboardFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vUv);
  if (d > 1.0) discard;
  float edge = 1.0 - smoothstep(0.7, 1.0, d);
  fragColor = vec4(vColor.rgb * (1.05 - 0.25 * d), vColor.a * edge);
}
)";

// The soft edge of shadows as a share of the shadowed region (2.5 texels of a 2048 map), so that
// it stays as wide in the world whatever the map's size.
constexpr float kShadowFilter = 2.5f / 2048.0f;

// Interface elements of world-space canvases: textured, vertex-coloured, fogged like meshes,
// and faded out closer than a few units to the camera (world units).
constexpr float kWorldUiNearFadeStart = 2.5f;
// Between the two distances the fade is a smoothstep: at 3.75 units a text has half its opacity,
// and from 5 units on it is untouched.
constexpr float kWorldUiNearFadeEnd = 5.0f;
// Positions are already in world space, so there is no model matrix, and one draw can hold
// elements of several canvases.
const char* kWorldUiVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";
// Nearly transparent fragments are discarded before the fog is mixed in. Fog changes the colour
// and leaves alpha alone, so glyph edges keep their shape in the distance.
const char* kWorldUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec2 uNearFade;
out vec4 fragColor;
void main() {
  float d = distance(uCamPos, vWorld);
  // Texts the camera is about to pass through fade out instead of filling the view.
  vec4 c = vColor * texture(uTex, vUv) * vec4(1.0, 1.0, 1.0, smoothstep(uNearFade.x, uNearFade.y, d));
  if (c.a <= 0.004) discard;
  float f = smoothstep(uFog.x, uFog.y, d);
  fragColor = vec4(mix(c.rgb, uFogColor, f), c.a);
}
)";

// Returns 0 on failure, with the driver's log in `error` (cut to what fits in the buffer) and the
// shader object already deleted, so the caller has nothing to release.
uint32_t Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader compile failed: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns 0 with the reason in `error` when either stage or the link fails, and leaves no GL
// object behind in those cases.
uint32_t Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are merely marked for deletion here; GL frees them together with the program,
  // so the program handle is the one thing left to own.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Gives -1 for a name the program does not have or the linker removed as unused. GL ignores a
// write to location -1, so such a uniform is skipped without an error.
GLint U(uint32_t program, const char* name) { return glGetUniformLocation(program, name); }
// glUniform calls write to the program in use, not to `p`, so glUseProgram(p) must come before
// this and before SetVec3.
void SetMat4(uint32_t p, const char* n, const glm::mat4& m) { glUniformMatrix4fv(U(p, n), 1, GL_FALSE, glm::value_ptr(m)); }
void SetVec3(uint32_t p, const char* n, const glm::vec3& v) { glUniform3fv(U(p, n), 1, glm::value_ptr(v)); }

}  // namespace

// Deleting GL objects needs their context to be current. An owner that destroys the context
// earlier must call Shutdown before that; the handles are zero afterwards.
GlRenderer::~GlRenderer() { Shutdown(); }

// Calling it again after success does nothing. On failure it releases what was created so far and
// leaves the reason in error_. A current GL context is required.
bool GlRenderer::Init() {
  if (ready_) return true;
  // Each program is linked only if the one before it succeeded, so error_ keeps the first failure
  // and a non-zero worldUiProgram_ at the end proves that all of them linked.
  meshProgram_ = Link(kMeshVs, kMeshFs, error_);
  if (meshProgram_) shadowProgram_ = Link(kShadowVs, kShadowFs, error_);
  if (shadowProgram_) skyProgram_ = Link(kSkyVs, kSkyFs, error_);
  if (skyProgram_) billboardProgram_ = Link(kBillboardVs, kBillboardFs, error_);
  if (billboardProgram_) worldUiProgram_ = Link(kWorldUiVs, kWorldUiFs, error_);
  if (!worldUiProgram_) {
    Shutdown();
    return false;
  }

  // The array is indexed by the shape's enum value, which is how MeshFor looks a built-in shape
  // up.
  for (int i = 0; i < static_cast<int>(MeshShape::Count); ++i)
    Upload(meshes_[static_cast<size_t>(i)], BuildPrimitive(static_cast<MeshShape>(i)));

  // The core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes, as the sky's does.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceVbo_);

  // Billboards: one instance per particle, four strip corners generated from gl_VertexID.
  glGenVertexArrays(1, &billboardVao_);
  glGenBuffers(1, &billboardVbo_);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(DrawBillboard),
                        reinterpret_cast<void*>(offsetof(DrawBillboard, position)));
  // A divisor of 1 advances the attribute once per instance, so the four corners of a billboard
  // share one centre, size and colour.
  glVertexAttribDivisor(0, 1);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, sizeof(DrawBillboard), reinterpret_cast<void*>(offsetof(DrawBillboard, size)));
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(DrawBillboard), reinterpret_cast<void*>(offsetof(DrawBillboard, color)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);

  glGenVertexArrays(1, &worldUiVao_);
  glGenBuffers(1, &worldUiVbo_);
  glGenBuffers(1, &worldUiIbo_);
  glBindVertexArray(worldUiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, worldUiVbo_);
  // The element buffer binding is stored in the vertex array, so it has to be made while
  // worldUiVao_ is bound. The array buffer is instead captured by each glVertexAttribPointer call
  // below.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, worldUiIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldUiVertex),
                        reinterpret_cast<void*>(offsetof(WorldUiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldUiVertex), reinterpret_cast<void*>(offsetof(WorldUiVertex, u)));
  glEnableVertexAttribArray(2);
  // Four bytes per colour, normalised: 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(WorldUiVertex),
                        reinterpret_cast<void*>(offsetof(WorldUiVertex, color)));
  glBindVertexArray(0);

  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
  // One depth comparison per tap, not a bilinear four: the twelve taps of the disc already smooth
  // the edge (it looks the same at 2048 texels), and the shadow lookups are most of what a
  // software rasterizer spends on the scene, so the main pass costs about half as much.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // The shader tests only the centre of its filter disc against the map's border, so outer taps
  // can fall just outside; clamping makes them read the edge texel instead of wrapping to the
  // opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a sampler2DShadow lookup returns 1 when the fragment's depth is less than
  // or equal to the stored depth, that is, when it is lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // There is no colour attachment, so colour drawing and reading are turned off; otherwise GL 3.3
  // may report the framebuffer as incomplete.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error_ = "shadow framebuffer incomplete";
    Shutdown();
    return false;
  }
  ready_ = true;
  return true;
}

// Creates the GL objects the first time and afterwards refills the same ones, so a mesh whose
// content changes keeps its handles and batches can go on pointing at its GpuMesh.
void GlRenderer::Upload(GpuMesh& m, const MeshData& data) {
  if (!m.vao) {
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
  }
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
  // The per-instance attributes; DrawBatches points them at each batch's instances.
  for (GLuint loc = 3; loc <= 10; ++loc) {
    glEnableVertexAttribArray(loc);
    glVertexAttribDivisor(loc, 1);
  }
  // Unbinding matters: a later GL_ELEMENT_ARRAY_BUFFER bind would otherwise replace this mesh's
  // index buffer in its vertex array.
  glBindVertexArray(0);
  m.indexCount = static_cast<int>(data.indices.size());
}

// Resetting the struct to zero makes a second Free harmless and makes a later Upload create new
// objects.
void GlRenderer::Free(GpuMesh& m) {
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  m = {};
}

// Finds the GPU geometry of an item: a built-in shape when it names no mesh, else the cached copy,
// uploaded again if the mesh's version has moved on. Returns null when there is nothing to draw,
// and Prepare then leaves the item out of all batches.
const GlRenderer::GpuMesh* GlRenderer::MeshFor(const DrawItem& item) {
  if (!item.mesh) return &meshes_[static_cast<size_t>(item.shape)];
  auto it = meshCache_.find(item.mesh);
  // A dead reference means the address now belongs to another mesh: never draw stale geometry.
  if (it != meshCache_.end() && it->second.mesh.get() != item.mesh) {
    Free(it->second.gpu);
    meshCache_.erase(it);
    it = meshCache_.end();
  }
  if (it == meshCache_.end()) it = meshCache_.emplace(item.mesh, CachedMesh{}).first;
  CachedMesh& c = it->second;
  // Stamped on each lookup, not just on upload, since CollectUnusedMeshes judges age by it.
  c.lastUsed = frame_;
  if (!c.gpu.vao || c.version != item.mesh->version()) {
    c.mesh = const_cast<Mesh*>(item.mesh);
    c.version = item.mesh->version();
    MeshData data;
    const Mesh& src = *item.mesh;
    // Normals and texture coordinates are used only when there is one per vertex. Otherwise the
    // whole mesh gets an upward normal or the coordinate (0,0), which avoids reading past the
    // shorter array.
    bool haveNormals = src.normals.size() == src.vertices.size();
    bool haveUv = src.uv.size() == src.vertices.size();
    for (size_t i = 0; i < src.vertices.size(); ++i)
      data.vertices.push_back(
          {src.vertices[i], haveNormals ? src.normals[i] : glm::vec3(0, 1, 0), haveUv ? src.uv[i] : glm::vec2(0.0f)});
    for (int index : src.triangles)
      if (index >= 0 && static_cast<size_t>(index) < src.vertices.size()) data.indices.push_back(static_cast<uint32_t>(index));
    // Trims to whole triangles: 8 indices become 6.
    data.indices.resize(data.indices.size() / 3 * 3);
    Upload(c.gpu, data);
  }
  return c.gpu.indexCount > 0 ? &c.gpu : nullptr;
}

// Drops meshes that are gone or have not been looked up for more than 300 frames: one last used in
// frame 100 survives frame 400 and is freed in frame 401. Batches hold pointers into the cache, so
// this must run after the frame's last draw.
void GlRenderer::CollectUnusedMeshes() {
  for (auto it = meshCache_.begin(); it != meshCache_.end();) {
    if (!it->second.mesh || frame_ - it->second.lastUsed > 300) {
      Free(it->second.gpu);
      it = meshCache_.erase(it);
    } else {
      ++it;
    }
  }
}

// Also serves as the clean-up of a half-finished Init, hence the check on each handle. All handles
// return to zero, so it can run twice and Init can start afresh after it.
void GlRenderer::Shutdown() {
  textures_.Shutdown();
  for (auto& m : meshes_) Free(m);
  for (auto& [key, c] : meshCache_) Free(c.gpu);
  meshCache_.clear();
  for (uint32_t* p : {&meshProgram_, &shadowProgram_, &skyProgram_, &billboardProgram_, &worldUiProgram_})
    if (*p) {
      glDeleteProgram(*p);
      *p = 0;
    }
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  instanceVbo_ = 0;
  if (billboardVao_) glDeleteVertexArrays(1, &billboardVao_);
  if (billboardVbo_) glDeleteBuffers(1, &billboardVbo_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (worldUiVao_) glDeleteVertexArrays(1, &worldUiVao_);
  if (worldUiVbo_) glDeleteBuffers(1, &worldUiVbo_);
  if (worldUiIbo_) glDeleteBuffers(1, &worldUiIbo_);
  emptyVao_ = billboardVao_ = billboardVbo_ = shadowFbo_ = shadowTex_ = 0;
  worldUiVao_ = worldUiVbo_ = worldUiIbo_ = 0;
  ready_ = false;
}

// An orthographic box along the light around a point ahead of the first camera: the region
// the player looks at gets the whole shadow map, wherever the level has got to.
glm::mat4 GlRenderer::LightViewProjection(const DrawList& list) const {
  const DrawLight& light = list.light;
  // With no view the box stays around the world origin.
  glm::vec3 focus(0.0f);
  if (!list.views.empty()) {
    const auto& v = list.views.front();
    focus = v.position + glm::normalize(v.forward) * light.shadowFocusDistance;
    // The focus is dropped to ground height, so looking up or down does not lift the shadowed
    // region off the level.
    focus.y = 0.0f;
  }
  float r = light.shadowRadius;
  glm::vec3 dir = glm::normalize(light.direction);
  // Snap the focus to shadow texels so that shadows do not shimmer while the camera moves.
  float texel = 2.0f * r / static_cast<float>(shadowSize_);
  // lookAt degenerates when the up vector is parallel to the direction, so a nearly vertical light
  // uses the z axis instead.
  glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::mat4 rot = glm::lookAtLH(glm::vec3(0.0f), dir, up);
  glm::vec3 f = glm::vec3(rot * glm::vec4(focus, 1.0f));
  // The snapping is done in light space, where texels are axis-aligned. With a radius of 20 and a
  // 2048 map a texel is 40 / 2048 = 0.0195 units, so an x of 1.0 becomes 51 texels, 0.9961. Depth
  // needs no snapping because it does not move the texel grid.
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  glm::mat4 view = glm::translate(glm::mat4(1.0f), -f) * rot;
  // The depth range reaches three radii either way along the light, so tall or distant casters
  // outside the focus area can still throw shadows into it.
  glm::mat4 proj = glm::orthoLH_NO(-r, r, -r, r, -3.0f * r, 3.0f * r);
  return proj * view;
}

// Expects the instance buffer to be filled already, and leaves the default framebuffer bound for
// the views.
void GlRenderer::DrawShadowMap() {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, which together with the shader's bias
  // keeps lit faces from shadowing themselves.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram_);
  DrawBatches(shadowBatches_, false);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Covers every pixel of the current viewport, so it doubles as the colour clear.
void GlRenderer::DrawSky(const DrawLight& light) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  SetVec3(skyProgram_, "uTop", light.skyTop);
  SetVec3(skyProgram_, "uHorizon", light.skyHorizon);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  // Must be restored before the caller's depth clear, since glClear leaves the depth buffer alone
  // while the depth mask is off.
  glDepthMask(GL_TRUE);
}

// Draws one camera into its rectangle. It relies on Prepare having built the batch lists for this
// `viewIndex` and on the shadow map being finished.
void GlRenderer::DrawView(const DrawList& list, size_t viewIndex, const glm::mat4& lightViewProj, int width, int height) {
  const engine::window::DrawView& view = list.views[viewIndex];
  Rect r = view.pixelRect;
  // An empty rectangle stands for the whole window.
  if (r.width <= 0 || r.height <= 0) r = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
  GLint x = static_cast<GLint>(r.x), y = static_cast<GLint>(r.y);
  GLsizei w = static_cast<GLsizei>(r.width), h = static_cast<GLsizei>(r.height);
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor, so this keeps the depth clear below from
  // wiping other views.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  // A view without clearSky draws over the colours already there, but still starts with fresh
  // depth, so its objects are not hidden by those of an earlier view.
  if (view.clearSky) DrawSky(list.light);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);

  const DrawLight& light = list.light;
  glm::mat4 viewProj = view.projection * view.view;
  glUseProgram(meshProgram_);
  SetMat4(meshProgram_, "uViewProj", viewProj);
  SetMat4(meshProgram_, "uLightViewProj", lightViewProj);
  SetVec3(meshProgram_, "uLightDir", glm::normalize(light.direction));
  SetVec3(meshProgram_, "uLightColor", light.color);
  SetVec3(meshProgram_, "uSkyAmbient", light.skyAmbient);
  SetVec3(meshProgram_, "uGroundAmbient", light.groundAmbient);
  SetVec3(meshProgram_, "uCamPos", view.position);
  SetVec3(meshProgram_, "uFogColor", light.fogColor);
  glUniform2f(U(meshProgram_, "uFog"), light.fogStart, light.fogEnd);
  glUniform1f(U(meshProgram_, "uShadowTexel"), 1.0f / static_cast<float>(shadowSize_));
  glUniform1f(U(meshProgram_, "uShadowFilter"), kShadowFilter);
  // Unit 0 holds the shadow map and unit 1 the surface texture. They need separate units, because
  // GL rejects a draw in which samplers of different types share one.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glUniform1i(U(meshProgram_, "uShadow"), 0);
  glUniform1i(U(meshProgram_, "uMainTex"), 1);

  // Opaque first, then see-through meshes far to near without writing depth.
  glDisable(GL_BLEND);
  DrawBatches(opaqueBatches_, true);
  if (!blendedBatches_[viewIndex].empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawBatches(blendedBatches_[viewIndex], true);
    glDepthMask(GL_TRUE);
  }
  DrawWorldUi(list, view);
  DrawBillboards(billboardsByView_[viewIndex], view);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

// Runs after the meshes so that their depth can hide it. It tests depth without writing any, and
// puts the depth function, mask and polygon offset back for what follows.
void GlRenderer::DrawWorldUi(const DrawList& list, const engine::window::DrawView& view) {
  const WorldUi& ui = list.worldUi;
  if (ui.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  // Texts lie on the faces of their gates and cubes: pulled a little towards the eye so that
  // they win against the face they sit on, never against a wall in front of them.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glUseProgram(worldUiProgram_);
  SetMat4(worldUiProgram_, "uViewProj", view.projection * view.view);
  SetVec3(worldUiProgram_, "uCamPos", view.position);
  SetVec3(worldUiProgram_, "uFogColor", list.light.fogColor);
  glUniform2f(U(worldUiProgram_, "uFog"), list.light.fogStart, list.light.fogEnd);
  glUniform2f(U(worldUiProgram_, "uNearFade"), kWorldUiNearFadeStart, kWorldUiNearFadeEnd);
  glUniform1i(U(worldUiProgram_, "uTex"), 1);
  glBindVertexArray(worldUiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, worldUiVbo_);
  // The same vertices are uploaded again for each view that draws them; GL_STREAM_DRAW tells the
  // driver that they are short-lived.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.vertices.size() * sizeof(WorldUiVertex)), ui.vertices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, worldUiIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ui.indices.size() * sizeof(uint32_t)), ui.indices.data(),
               GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE1);
  for (const WorldUiBatch& b : ui.batches) {
    // Batches without a texture sample plain white, so the vertex colour comes through unchanged
    // and one shader serves both kinds.
    glBindTexture(GL_TEXTURE_2D, b.texture ? b.texture : textures_.White());
    // With an index buffer bound the pointer argument is a byte offset: a firstIndex of 6 becomes
    // 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
    ++stats_.worldUiBatchesDrawn;
    ++stats_.drawCalls;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
}

// `sorted` must run far to near for this view, since blending depends on order and no depth is
// written. The depth test itself is the one DrawView left enabled.
void GlRenderer::DrawBillboards(const std::vector<DrawBillboard>& sorted, const engine::window::DrawView& view) {
  if (sorted.empty()) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glUseProgram(billboardProgram_);
  SetMat4(billboardProgram_, "uView", view.view);
  SetMat4(billboardProgram_, "uProj", view.projection);
  glBindVertexArray(billboardVao_);
  glBindBuffer(GL_ARRAY_BUFFER, billboardVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sorted.size() * sizeof(DrawBillboard)), sorted.data(), GL_STREAM_DRAW);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(sorted.size()));
  stats_.billboardsDrawn += static_cast<int>(sorted.size());
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
}

// Issues one instanced draw per batch from the shared instance buffer. The shadow pass sets
// `textured` to false, which leaves the texture units alone and keeps its casters out of
// meshesDrawn.
void GlRenderer::DrawBatches(const std::vector<Batch>& batches, bool textured) {
  for (const Batch& b : batches) {
    glBindVertexArray(b.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // GL 3.3 has no base-instance draw, so the batch's first instance is chosen by moving the
    // attribute pointers: each one starts `first` instances into the buffer. The mesh's vertex
    // array keeps these pointers, so they are set again for every batch.
    const uintptr_t base = static_cast<uintptr_t>(b.first) * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
      glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, model) + c * sizeof(glm::vec4)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offsetof(Instance, color)));
    for (GLuint c = 0; c < 3; ++c)
      glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, normalMat) + c * sizeof(glm::vec3)));
    if (textured) {
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      glActiveTexture(GL_TEXTURE0);
    }
    glDrawElementsInstanced(GL_TRIANGLES, b.mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
    ++stats_.drawCalls;
    if (textured) stats_.meshesDrawn += static_cast<int>(b.count);
  }
}

// Does the frame's CPU work before anything is drawn: resolves items, sorts them into passes and
// fills instances_ with the instances of all passes, so that one upload is enough. Batches refer
// to instances by index, because the vector may move while it grows.
void GlRenderer::Prepare(const DrawList& list, const glm::mat4& lightViewProj) {
  instances_.clear();
  shadowBatches_.clear();
  opaqueBatches_.clear();
  blendedBatches_.assign(list.views.size(), {});
  billboardsByView_.assign(list.views.size(), {});

  // Each item's geometry and texture, resolved once for every pass that draws it.
  struct Resolved {
    const GpuMesh* mesh = nullptr;
    uint32_t texture = 0;
    int normal = -1;  // index into `normals`, once computed
  };
  const size_t n = list.items.size();
  std::vector<Resolved> res(n);
  for (size_t i = 0; i < n; ++i) {
    const DrawItem& item = list.items[i];
    const bool lit = item.color.a > 0.0f;
    const bool casts = item.castShadow && item.color.a >= 0.5f;
    // A fully transparent item is skipped before MeshFor, so it neither uploads its mesh nor
    // counts as a use of it.
    if (!lit && !casts) continue;
    res[i].mesh = MeshFor(item);
    if (res[i].mesh && lit) {
      const uint32_t tex = textures_.Get(item.texture);
      // Missing textures fall back to white, which leaves the item's own colour.
      res[i].texture = tex ? tex : textures_.White();
    }
  }
  std::vector<glm::mat3> normals;
  // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2,1,1)
  // scales normals by (0.5,1,1). It is computed on first need and reused in later views. The
  // returned reference lasts only until the next call, which may grow the vector, so callers copy
  // it at once.
  auto normalOf = [&](size_t i) -> const glm::mat3& {
    if (res[i].normal < 0) {
      res[i].normal = static_cast<int>(normals.size());
      normals.push_back(glm::transpose(glm::inverse(glm::mat3(list.items[i].model))));
    }
    return normals[static_cast<size_t>(res[i].normal)];
  };

  // Items of one key together, the keys in the order their first item appears.
  struct Key {
    const GpuMesh* mesh;
    uint32_t texture;
    bool operator==(const Key&) const = default;
  };
  // A counting sort that appends to instances_ and adds one batch per key. For keys A, B, A
  // starting at 10 the counts are 2 and 1, so A gets slots 10-11 and B gets slot 12, and the items
  // land in 10, 12, 11. Within a key the incoming order is kept.
  auto group = [&](const std::vector<size_t>& items, auto keyOf, auto write, std::vector<Batch>& out) {
    std::vector<Key> keys;
    std::vector<uint32_t> groupOf(items.size());
    for (size_t k = 0; k < items.size(); ++k) {
      const Key key = keyOf(items[k]);
      // A linear search, so the cost grows with the number of different keys, not just with the
      // items.
      auto found = std::find(keys.begin(), keys.end(), key);
      groupOf[k] = static_cast<uint32_t>(found - keys.begin());
      if (found == keys.end()) keys.push_back(key);
    }
    const uint32_t start = static_cast<uint32_t>(instances_.size());
    std::vector<uint32_t> next(keys.size(), 0);
    for (uint32_t g : groupOf) ++next[g];
    uint32_t at = start;
    for (size_t g = 0; g < keys.size(); ++g) {
      out.push_back({keys[g].mesh, keys[g].texture, at, next[g]});
      const uint32_t count = next[g];
      // From here `next` no longer holds the group's size but the slot its next instance goes to.
      next[g] = at;
      at += count;
    }
    instances_.resize(at);
    for (size_t k = 0; k < items.size(); ++k) write(instances_[next[groupOf[k]]++], items[k]);
  };

  // An item can be in two lists: at an alpha of 0.7 it casts a shadow and is blended, while at 0.3
  // it is only blended.
  std::vector<size_t> casters, opaque, blended;
  for (size_t i = 0; i < n; ++i) {
    if (!res[i].mesh) continue;
    const DrawItem& item = list.items[i];
    if (item.castShadow && item.color.a >= 0.5f) casters.push_back(i);
    if (item.color.a <= 0.0f) continue;
    (item.color.a < 0.999f ? blended : opaque).push_back(i);
  }
  group(
      casters, [&](size_t i) { return Key{res[i].mesh, 0}; },
      [&](Instance& out, size_t i) { out.model = lightViewProj * list.items[i].model; }, shadowBatches_);
  auto lit = [&](Instance& out, size_t i) {
    out.model = list.items[i].model;
    out.color = list.items[i].color;
    out.normalMat = normalOf(i);
  };
  // Near to far for the first camera, so that the depth test rejects hidden fragments before
  // they are shaded; the depth test alone decides what shows.
  if (!list.views.empty()) {
    // Distance is measured to the item's origin, the translation column of its model matrix, not
    // to its nearest surface.
    const glm::vec3 eye = list.views.front().position;
    std::vector<float> d(n, 0.0f);
    for (size_t i : opaque) d[i] = glm::distance(glm::vec3(list.items[i].model[3]), eye);
    std::stable_sort(opaque.begin(), opaque.end(), [&](size_t a, size_t b) { return d[a] < d[b]; });
  }
  // Grouping after the sort puts the batch with the nearest item first. An item further back may
  // be drawn early with its batch, which costs some shading but does not change the picture.
  group(opaque, [&](size_t i) { return Key{res[i].mesh, res[i].texture}; }, lit, opaqueBatches_);

  for (size_t v = 0; v < list.views.size(); ++v) {
    const engine::window::DrawView& view = list.views[v];
    if (!blended.empty()) {
      // Each view sorts a copy of its own, because the far-to-near order depends on where that
      // camera stands.
      std::vector<size_t> order = blended;
      auto depth = [&](size_t i) { return glm::distance(glm::vec3(list.items[i].model[3]), view.position); };
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return depth(a) > depth(b); });
      std::vector<Batch>& out = blendedBatches_[v];
      for (size_t i : order) {
        const Key key{res[i].mesh, res[i].texture};
        // Only neighbours are merged, since gathering equal keys from further away would break the
        // far-to-near order: A, A, B, A becomes three batches.
        if (out.empty() || out.back().mesh != key.mesh || out.back().texture != key.texture)
          out.push_back({key.mesh, key.texture, static_cast<uint32_t>(instances_.size()), 0});
        ++out.back().count;
        instances_.emplace_back();
        lit(instances_.back(), i);
      }
    }
    if (!list.billboards.empty()) {
      std::vector<DrawBillboard>& sorted = billboardsByView_[v];
      sorted = list.billboards;
      std::stable_sort(sorted.begin(), sorted.end(), [&](const DrawBillboard& a, const DrawBillboard& b) {
        return glm::distance(a.position, view.position) > glm::distance(b.position, view.position);
      });
    }
  }
}

// Draws one frame. Statistics are reset before the early return, so a skipped frame reports zeros
// instead of the previous frame's numbers.
void GlRenderer::Render(const DrawList& list, int width, int height) {
  stats_ = {};
  if (!ready_ || width <= 0 || height <= 0) return;
  // Advanced before Prepare, because MeshFor stamps the meshes it looks up with this number.
  ++frame_;
  glm::mat4 lightViewProj = LightViewProjection(list);
  Prepare(list, lightViewProj);
  // From here on the work is the driver's: submitting what was prepared.
  const double cpuStart = ThreadCpuMs();
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Every mesh pass, shadows included, reads from this buffer, so it has to be filled before the
  // first draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(), GL_STREAM_DRAW);
  DrawShadowMap();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  if (list.views.empty()) {
    DrawSky(list.light);  // no camera: at least a clean background for the interface
  }
  for (size_t v = 0; v < list.views.size(); ++v) DrawView(list, v, lightViewProj, width, height);
  glBindVertexArray(0);
  glUseProgram(0);
  // Safe for this frame's live meshes, which were stamped with the current frame number; the
  // batches are not drawn again before Prepare rebuilds them.
  CollectUnusedMeshes();
  textures_.EndFrame();
  stats_.submitCpuMs = ThreadCpuMs() - cpuStart;
}

}  // namespace engine::window
