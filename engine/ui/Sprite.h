#pragma once
// A sprite: a region of a texture file with a pivot. Sprites are assets, referenced by name
// from images. The texture is optional: without one, a renderer draws the region flat in `tint`,
// which is how interface art without image files stays distinguishable.
#include <string>

#include "engine/DataAsset.h"
#include "engine/Rect.h"
#include "engine/camera/RectField.h"

namespace engine {

class Sprite : public DataAsset {
 public:
  ENGINE_DATA_ASSET(Sprite, DataAsset, texture, rect, pivot, pixelsPerUnit, tint)

  std::string texture;           // image file under the asset root, may be empty
  Rect rect{0, 0, 0, 0};         // region of the texture in pixels; empty = the whole texture
  glm::vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
  Color tint = Color::white();   // multiplies the texture (or stands in for it)
};

}  // namespace engine
