#pragma once
// Base of the textures: size, sampling and a version that changes whenever the pixels do.
// GPU copies are the renderer's: it keys them by the texture's handle and uploads again when
// the version changed; a handle that no longer resolves means the texture is gone.
#include <cstdint>

#include "engine/DataAsset.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror, MirrorOnce };

// One pixel as stored: 8 bits per channel.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  static Color32 From(const Color& c);
  Color ToColor() const { return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f); }
  friend bool operator==(const Color32&, const Color32&) = default;
};

class Texture : public DataAsset {
 public:
  ENGINE_DATA_ASSET(Texture, DataAsset, width, height, filterMode, wrapMode)

  int width = 0;
  int height = 0;
  FilterMode filterMode = FilterMode::Bilinear;
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;

  uint64_t version() const { return version_; }

 protected:
  void MarkModified() { ++version_; }

 private:
  uint64_t version_ = 1;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::FilterMode, Point, Bilinear, Trilinear)
ENGINE_ENUM_NAMES(engine::TextureWrapMode, Repeat, Clamp, Mirror, MirrorOnce)
