#pragma once
// GPU copies of the engine's textures. The engine keeps every texture's pixels on the CPU and
// bumps its version when they change (Texture2D::Apply, a render texture drawn into); the
// cache keys copies by the texture, uploads again when the version or the sampling settings
// changed, and frees copies whose texture is gone or that nothing drew for a while. Both the
// mesh renderer and the interface drawing take their texture names from here, so a texture
// shown in both is uploaded once. Needs the GL context current for every call.
#include <cstdint>
#include <map>

#include "engine/Ref.h"
#include "engine/render/Texture.h"

namespace engine::window {

class GlTextureCache {
 public:
  GlTextureCache() = default;
  ~GlTextureCache();
  GlTextureCache(const GlTextureCache&) = delete;
  GlTextureCache& operator=(const GlTextureCache&) = delete;

  // The GL texture holding `texture`'s current pixels; 0 for no texture or one without pixels
  // (callers then draw untextured).
  uint32_t Get(Texture* texture);
  // A 1 x 1 white texture for untextured meshes, so one shader serves both.
  uint32_t White();

  // Frees the copies that are stale: texture destroyed, or unused for `kKeepFrames` frames.
  void EndFrame();
  void Shutdown();

  size_t size() const { return entries_.size(); }
  uint64_t uploads() const { return uploads_; }

  static constexpr uint64_t kKeepFrames = 300;

 private:
  struct Entry {
    Ref<Texture> texture;
    uint64_t version = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
    bool mipmaps = false;
    int width = 0, height = 0;
    uint32_t name = 0;
    uint64_t lastUsed = 0;
  };
  void Upload(Entry& e, Texture& texture);
  void ApplySampling(const Entry& e);
  void Free(Entry& e);

  std::map<const Texture*, Entry> entries_;
  uint32_t white_ = 0;
  uint64_t frame_ = 0;
  uint64_t uploads_ = 0;
};

}  // namespace engine::window
