/*
 * Turns engine textures into GL texture names, uploading pixels only when the stored copy no
 * longer matches. Get finds or creates the entry for a texture, then either uploads it again,
 * changes just its sampling, or returns the name untouched. Upload and ApplySampling work on the
 * texture currently bound to GL_TEXTURE_2D, so binding comes first. Get stamps entries with the
 * frame counter that EndFrame advances, and EndFrame uses the stamp to drop idle copies.
 */
#include "engine/window/GlTextureCache.h"

#include <epoxy/gl.h>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine::window {
namespace {

// Pixels of a texture as stored (RGBA8, rows from the bottom, which is GL's order too), or
// none when it has nothing to show.
const std::vector<uint8_t>* PixelsOf(Texture& texture) {
  if (texture.width <= 0 || texture.height <= 0) return nullptr;
  // Four bytes per pixel: a 64 x 32 texture must hold exactly 8192 bytes. The product is taken in
  // size_t so large sizes do not overflow int.
  const size_t bytes = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height) * 4;
  const std::vector<uint8_t>* data = nullptr;
  if (auto* t2d = dynamic_cast<Texture2D*>(&texture)) data = &t2d->rawData();
  else if (auto* rt = dynamic_cast<RenderTexture*>(&texture); rt && rt->IsCreated()) data = &rt->colorBuffer();
  // A buffer of any other size counts as no pixels, since glTexImage2D would read width * height *
  // 4 bytes from it regardless.
  return data && data->size() == bytes ? data : nullptr;
}

bool WantsMipmaps(const Texture& texture) {
  const auto* t2d = dynamic_cast<const Texture2D*>(&texture);
  // Trilinear filtering blends between mip levels, so it needs them even when the texture did not
  // ask for any.
  return (t2d && t2d->mipmap) || texture.filterMode == FilterMode::Trilinear;
}

GLint GlWrap(TextureWrapMode mode) {
  switch (mode) {
    case TextureWrapMode::Repeat: return GL_REPEAT;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    case TextureWrapMode::MirrorOnce:
      // Core only from 4.4; a 3.3 context without the extension clamps instead.
      if (epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge"))
        return GL_MIRROR_CLAMP_TO_EDGE;
      return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Clamp: break;
  }
  return GL_CLAMP_TO_EDGE;
}

}  // namespace

GlTextureCache::~GlTextureCache() { Shutdown(); }

uint32_t GlTextureCache::White() {
  if (!white_) {
    const uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return white_;
}

uint32_t GlTextureCache::Get(Texture* texture) {
  if (!texture) return 0;
  Texture& tex = *texture;
  auto it = entries_.find(&tex);
  // The address may belong to a new texture now: a copy whose texture is gone is never shown.
  if (it != entries_.end() && it->second.texture.get() != &tex) {
    Free(it->second);
    entries_.erase(it);
    it = entries_.end();
  }
  if (it == entries_.end()) {
    // Nothing is cached for a texture without pixels, so a later call simply tries again.
    if (!PixelsOf(tex)) return 0;
    it = entries_.emplace(&tex, Entry{}).first;
    it->second.texture = &tex;
  }
  Entry& e = it->second;
  e.lastUsed = frame_;
  // A filter change to or from Trilinear can flip the mipmap need, which takes this path because
  // the levels must be built from the pixels.
  if (!e.name || e.version != tex.version() || e.width != tex.width || e.height != tex.height || e.mipmaps != WantsMipmaps(tex)) {
    Upload(e, tex);
  } else if (e.filter != tex.filterMode || e.wrap != tex.wrapMode) {
    // Sampling is plain fields on the texture: changing them bumps no version.
    e.filter = tex.filterMode;
    e.wrap = tex.wrapMode;
    glBindTexture(GL_TEXTURE_2D, e.name);
    ApplySampling(e);
  }
  return e.name;
}

void GlTextureCache::Upload(Entry& e, Texture& texture) {
  const std::vector<uint8_t>* pixels = PixelsOf(texture);
  if (!pixels) {
    // Emptied since the last upload: keep showing nothing rather than the old pixels.
    Free(e);
    return;
  }
  if (!e.name) glGenTextures(1, &e.name);
  e.version = texture.version();
  e.width = texture.width;
  e.height = texture.height;
  e.filter = texture.filterMode;
  e.wrap = texture.wrapMode;
  e.mipmaps = WantsMipmaps(texture);
  glBindTexture(GL_TEXTURE_2D, e.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Pixel store settings belong to the context and may be left over from other uploads; 0 means
  // rows are packed at the texture's width.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
  if (e.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  ApplySampling(e);
  ++uploads_;
}

void GlTextureCache::ApplySampling(const Entry& e) {
  GLint mag = e.filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // Without mip levels the minifying filter must not be a mipmap one, or GL treats a texture
  // larger than one pixel as incomplete.
  GLint min = mag;
  if (e.mipmaps) {
    switch (e.filter) {
      case FilterMode::Point: min = GL_NEAREST_MIPMAP_NEAREST; break;
      case FilterMode::Bilinear: min = GL_LINEAR_MIPMAP_NEAREST; break;
      case FilterMode::Trilinear: min = GL_LINEAR_MIPMAP_LINEAR; break;
    }
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GlWrap(e.wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GlWrap(e.wrap));
}

void GlTextureCache::Free(Entry& e) {
  if (e.name) glDeleteTextures(1, &e.name);
  // A zero name makes Get upload again if the entry is still there, and EndFrame erase it
  // otherwise.
  e.name = 0;
  e.version = 0;
}

void GlTextureCache::EndFrame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    Entry& e = it->second;
    // With a limit of 300, a copy last used in frame 10 survives when the counter reaches 310 and
    // goes at 311.
    if (!e.texture || !e.name || frame_ - e.lastUsed > kKeepFrames) {
      Free(e);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

// Leaves the map empty and the white name zero, so the destructor can run it again without
// deleting anything twice.
void GlTextureCache::Shutdown() {
  for (auto& [key, e] : entries_) Free(e);
  entries_.clear();
  if (white_) glDeleteTextures(1, &white_);
  white_ = 0;
}

}  // namespace engine::window
