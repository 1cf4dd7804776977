/*
 * Copies a render target into a new texture by making it the active target for the length of the
 * read.
 */
#include "ExtRenderTexture.h"

#include "engine/Log.h"

namespace Stellkit {

std::unique_ptr<engine::Texture2D> ExtRenderTexture::ToTexture2D(engine::RenderTexture* renderTexture, bool compress) {
  if (!renderTexture) {
    engine::Log::Error("ExtRenderTexture.ToTexture2D:null");
    return nullptr;
  }
  // ReadPixels takes its pixels from the active target, so the current one is remembered here and
  // put back once the copy is finished.
  engine::RenderTexture* previous = engine::RenderTexture::active();
  engine::RenderTexture::SetActive(renderTexture);
  auto texture = std::make_unique<engine::Texture2D>(renderTexture->width, renderTexture->height, true);
  texture->ReadPixels(engine::Rect(0, 0, static_cast<float>(renderTexture->width), static_cast<float>(renderTexture->height)), 0,
                      0);
  if (compress) texture->Compress(true);
  texture->Apply(true);
  engine::RenderTexture::SetActive(previous);
  return texture;
}

}  // namespace Stellkit
