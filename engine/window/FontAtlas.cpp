#include "engine/window/FontAtlas.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include "engine/Log.h"

namespace engine::window {

ImFont* UiFonts::ForSize(float pixels) const {
  for (const auto& [size, font] : sizes)
    if (size >= pixels) return font;
  return sizes.empty() ? nullptr : sizes.back().second;
}

FontAtlas::~FontAtlas() { Discard(); }

void FontAtlas::Discard() {
  if (builder_.joinable()) builder_.join();
  atlas_ = nullptr;
  delete owned_;
  owned_ = nullptr;
}

void FontAtlas::Start(const std::filesystem::path& fontPath, UiFonts& fonts) {
  Discard();
  owned_ = new ImFontAtlas();
  ImFontAtlas& atlas = *owned_;
  std::error_code ec;
  const bool haveFile = std::filesystem::is_regular_file(fontPath, ec);
  if (!haveFile) Log::Warning("font " + fontPath.string() + " not found; using the built-in font");
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};  // Latin-1 and punctuation
  for (float size : {16.0f, 24.0f, 36.0f, 54.0f, 80.0f, 120.0f}) {
    ImFontConfig config;
    // Sub-pixel placement helps small text only; a large glyph's edge is many pixels wide.
    config.OversampleH = size < 30.0f ? 2 : 1;
    ImFont* font = haveFile ? atlas.AddFontFromFileTTF(fontPath.c_str(), size, &config, ranges) : nullptr;
    if (!font) {
      ImFontConfig fallback;
      fallback.SizePixels = size;
      font = atlas.AddFontDefault(&fallback);
    }
    fonts.sizes.push_back({size, font});
  }
  atlas_ = &atlas;
  builder_ = std::thread([&atlas] { atlas.Build(); });
}

void FontAtlas::Upload() {
  if (!atlas_) return;
  builder_.join();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  atlas_->GetTexDataAsAlpha8(&pixels, &width, &height);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Sampled as ImGui's RGBA atlas is: white, with the coverage as alpha.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  atlas_->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture_)));
  atlas_->ClearTexData();  // the glyphs stay; the pixels live on in the texture
  atlas_ = nullptr;
}

void FontAtlas::Release() {
  if (builder_.joinable()) builder_.join();
  atlas_ = nullptr;
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
}

}  // namespace engine::window
