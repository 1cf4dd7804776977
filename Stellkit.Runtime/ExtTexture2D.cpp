/*
 * Builds a sprite covering the full size of a texture; a null texture gives a null sprite.
 */
#include "ExtTexture2D.h"

namespace Stellkit {

std::unique_ptr<engine::Sprite> ExtTexture2D::ToSprite(engine::Texture2D* value) {
  if (!value) return nullptr;
  const engine::Rect whole(0, 0, static_cast<float>(value->width), static_cast<float>(value->height));
  return engine::Sprite::Create(value, whole, {0.5f, 0.5f});
}

}  // namespace Stellkit
