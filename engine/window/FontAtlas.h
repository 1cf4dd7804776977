#pragma once
// The interface fonts: DejaVu at a few sizes in one atlas. Rasterizing them is most of what
// the first frame's interface costs, and needs no GL, so it runs on a thread of its own while
// the game starts; the first frame takes the atlas up as a one-channel texture (a quarter of
// the RGBA texture ImGui's backend would make, and no RGBA copy on the CPU side).
#include <filesystem>
#include <thread>

#include "engine/window/UiFonts.h"

struct ImFontAtlas;

namespace engine::window {

class FontAtlas {
 public:
  FontAtlas() = default;
  ~FontAtlas();  // waits for the rasterizing
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Reads the font and rasterizes its sizes into an atlas of its own on another thread (a
  // missing font file falls back on ImGui's built-in font, with a warning); that thread fills
  // `fonts`, which is read after Upload. Needs no ImGui context, and is best started before one
  // exists: until Upload nothing may touch the atlas or `fonts`, nor allocate through an ImGui
  // context (its allocation counter is not shared between threads).
  void Start(const std::filesystem::path& fontPath, UiFonts& fonts);
  // The atlas the ImGui context is to use (owned here; it outlives the context).
  ImFontAtlas* atlas() const { return owned_; }
  bool pending() const { return atlas_ != nullptr; }
  // On the GL thread: waits for the rasterizing, makes the texture and hands it to the atlas
  // (TexID). Does nothing when nothing is pending.
  void Upload();
  // Deletes the texture (GL thread; the context must still be current).
  void Release();
  // Frees the atlas, once the ImGui context that used it is gone.
  void Discard();
  uint32_t texture() const { return texture_; }

 private:
  ImFontAtlas* owned_ = nullptr;  // freed by Discard (the header does not know its type)
  ImFontAtlas* atlas_ = nullptr;
  std::thread builder_;
  uint32_t texture_ = 0;
};

}  // namespace engine::window
