/*
 * Builds sprites over a texture rectangle and works out the pixels and texture coordinates they
 * cover, falling back to the shared white texture when none is set.
 */
#include "engine/render/Sprite.h"

#include "engine/GameObject.h"  // reference codecs

namespace engine {

ENGINE_REGISTER_TYPE(Sprite)

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, Rect rect, glm::vec2 pivot, float pixelsPerUnit) {
  auto s = std::make_unique<Sprite>();
  s->texture = texture;
  s->name = texture ? texture->name : "Sprite";
  s->offset = {rect.x, rect.y};
  s->size = {rect.width, rect.height};
  s->pivot = pivot;
  s->pixelsPerUnit = pixelsPerUnit;
  return s;
}

Texture2D* Sprite::textureOrWhite() const {
  Texture2D* t = texture.get();
  return t ? t : Texture2D::whiteTexture();
}

Rect Sprite::rect() const {
  const Texture2D* t = textureOrWhite();
  // One side at zero or below is enough to select the whole texture, and the offset is then
  // ignored.
  if (size.x <= 0 || size.y <= 0) return Rect(0, 0, static_cast<float>(t->width), static_cast<float>(t->height));
  return Rect(offset.x, offset.y, size.x, size.y);
}

Rect Sprite::uvRect() const {
  if (!texture) return Rect(0, 0, 1, 1);
  const Texture2D* t = texture.get();
  if (t->width <= 0 || t->height <= 0) return Rect(0, 0, 1, 1);
  Rect r = rect();
  float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
  // In a 256 x 128 texture, a 64 x 64 rectangle at (128, 0) gives (0.5, 0, 0.25, 0.5).
  return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

}  // namespace engine
