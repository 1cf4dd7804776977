/*
 * Converts float colours to stored bytes: each channel is clamped, scaled and rounded, so 0.5
 * becomes 128.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_REGISTER_TYPE(Texture)

Color32 Color32::From(const Color& c) {
  auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

}  // namespace engine
