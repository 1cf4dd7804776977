#include "engine/window/FontAtlas.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_internal.h>  // ImFileLoadToMemory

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
  std::error_code ec;
  const bool haveFile = std::filesystem::is_regular_file(fontPath, ec);
  if (!haveFile) Log::Warning("font " + fontPath.string() + " not found; using the built-in font");
  atlas_ = owned_;
  // The file is read on the thread, once for every size (the first font frees it with the atlas).
  builder_ = std::thread([atlas = owned_, &fonts, path = haveFile ? fontPath : std::filesystem::path()] {
    size_t bytes = 0;
    void* file = path.empty() ? nullptr : ImFileLoadToMemory(path.c_str(), "rb", &bytes);
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0};  // Latin-1 and punctuation
    bool owner = true;  // the first font added frees the file's copy with the atlas
    for (float size : {16.0f, 24.0f, 36.0f, 54.0f, 80.0f, 120.0f}) {
      ImFontConfig config;
      // Sub-pixel placement helps small text only; a large glyph's edge is many pixels wide.
      config.OversampleH = size < 30.0f ? 2 : 1;
      config.FontDataOwnedByAtlas = owner;
      ImFont* font = file ? atlas->AddFontFromMemoryTTF(file, static_cast<int>(bytes), size, &config, ranges) : nullptr;
      if (font) owner = false;
      if (!font) {
        ImFontConfig fallback;
        fallback.SizePixels = size;
        font = atlas->AddFontDefault(&fallback);
      }
      fonts.sizes.push_back({size, font});
    }
    if (file && owner) IM_FREE(file);  // no font took it
    atlas->Build();
  });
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
