#pragma once
// A rectangle of a texture drawn as an image. Without a texture a sprite is solid white (the
// image's colour tints it).
//   {"type": "Sprite", "fields": {"texture": "Icons", "offset": [0, 0], "size": [64, 64]}}
#include <glm/vec2.hpp>
#include <memory>

#include "engine/Rect.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite : public DataAsset {
 public:
  ENGINE_DATA_ASSET(Sprite, DataAsset, texture, offset, size, pivot, pixelsPerUnit)

  Ref<Texture2D> texture;
  glm::vec2 offset{0.0f};   // bottom-left corner of the rectangle, in texture pixels
  glm::vec2 size{0.0f};     // size in texture pixels; zero means the whole texture
  glm::vec2 pivot{0.5f};    // normalised within the rectangle
  float pixelsPerUnit = 100.0f;

  // A sprite over `rect` of `texture` (owned by the caller).
  static std::unique_ptr<Sprite> Create(Texture2D* texture, Rect rect, glm::vec2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100.0f);

  Texture2D* textureOrWhite() const;  // what to draw: the texture, or the white one
  Rect rect() const;                  // in texture pixels
  Rect uvRect() const;                // the same, normalised to the texture (0..1)
};

}  // namespace engine
