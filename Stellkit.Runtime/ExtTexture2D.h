#pragma once
#include <memory>

#include "engine/render/Sprite.h"

namespace Stellkit {

struct ExtTexture2D {
  // A sprite over the whole texture, pivot in the centre, default pixels per unit. The caller
  // owns the sprite; the texture must outlive it.
  static std::unique_ptr<engine::Sprite> ToSprite(engine::Texture2D* value);
};

}  // namespace Stellkit
