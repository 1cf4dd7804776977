#pragma once
// Snapshots of render targets as textures the caller owns.
#include <memory>

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace Stellkit {

struct ExtRenderTexture {
  // A copy of every pixel of `renderTexture`, with a mipmap chain; none (with an error line)
  // for none. The active render target is the same afterwards.
  static std::unique_ptr<engine::Texture2D> ToTexture2D(engine::RenderTexture* renderTexture, bool compress = true);
};

}  // namespace Stellkit
