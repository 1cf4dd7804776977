/*
 * Allocates, clears and frees a colour buffer sized from the width and height fields, and tracks
 * the active target. Create is the gate: activating, clearing or fetching the buffer runs it
 * first, so none of them needs an earlier call.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace engine {

ENGINE_REGISTER_TYPE(RenderTexture)

RenderTexture::RenderTexture(int w, int h, int depthBits) : depth(depthBits) {
  width = std::max(w, 0);
  height = std::max(h, 0);
}

RenderTexture::~RenderTexture() {
  if (active_.get() == this) active_.reset();
}

bool RenderTexture::Create() {
  if (width <= 0 || height <= 0) return false;
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  // A buffer that already has the right length keeps its pixels, so the repeated calls from the
  // other methods do not erase a drawing.
  if (created_ && color_.size() == bytes) return true;
  color_.assign(bytes, 0);  // also after the size fields changed
  created_ = true;
  MarkModified();
  return true;
}

void RenderTexture::Release() {
  // Comes before the early return, so a target that never got a buffer also stops being the active
  // one.
  if (active_.get() == this) active_.reset();
  if (!created_) return;
  color_.clear();
  color_.shrink_to_fit();
  created_ = false;
  MarkModified();
}

RenderTexture* RenderTexture::active() { return active_.get(); }

void RenderTexture::SetActive(RenderTexture* target) {
  if (target) target->Create();
  active_ = target;
}

void RenderTexture::Clear(Color c) {
  if (!Create()) return;
  Color32 p = Color32::From(c);
  for (size_t i = 0; i < color_.size(); i += 4) {
    color_[i] = p.r;
    color_[i + 1] = p.g;
    color_[i + 2] = p.b;
    color_[i + 3] = p.a;
  }
  MarkModified();
}

std::vector<uint8_t>& RenderTexture::colorBuffer() {
  Create();
  return color_;
}

}  // namespace engine
