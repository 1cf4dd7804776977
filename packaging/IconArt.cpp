// Draws the program's desktop icon at build time: the road running into the distance, a finish
// band across it, the blue runner and the yellow button it shoots. Every shape is a hard-edged
// test on a point; each pixel averages 8 x 8 samples, so the small sizes stay smooth without an
// outline renderer. Output: <dir>/<N>x<N>/apps/zarnick.png for every size asked for, the layout
// of the freedesktop icon theme folders.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

struct Rgba {
  float r, g, b, a;
};

constexpr Rgba Hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
          static_cast<float>(rgb & 0xff) / 255.0f, 1.0f};
}

Rgba Mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// The tile: a rounded square; everything else is drawn inside it.
bool InTile(float x, float y) {
  constexpr float kInset = 0.03f, kRadius = 0.2f;
  const float cx = std::clamp(x, kInset + kRadius, 1.0f - kInset - kRadius);
  const float cy = std::clamp(y, kInset + kRadius, 1.0f - kInset - kRadius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
}

// Half the road's width at height y (0 at the top), widening towards the viewer.
float RoadHalfWidth(float y, float extra) { return 0.07f + 0.42f * (y - 0.1f) / 0.9f + extra; }

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0f;
}

// A vertical capsule from y0 to y1 (centres of its round ends).
bool InCapsule(float x, float y, float cx, float y0, float y1, float radius) {
  const float cy = std::clamp(y, y0, y1);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// The colour at one sample point; x right, y down, both 0..1 over the whole icon.
Rgba Sample(float x, float y) {
  if (!InTile(x, y)) return {0, 0, 0, 0};
  Rgba c = Mix(Hex(0xcdeeff), Hex(0x6ebde9), y);  // sky
  if (y >= 0.1f) {
    const float dx = std::fabs(x - 0.5f);
    if (dx <= RoadHalfWidth(y, 0.03f)) c = Hex(0xe9eff5);  // kerb
    if (dx <= RoadHalfWidth(y, 0.0f)) {
      c = Mix(Hex(0x5a5e69), Hex(0x3a3d46), y);
      if (y >= 0.50f && y <= 0.56f) c = Hex(0x2ebf55);  // finish band
    }
  }
  // The far button, then the near one: a dark rim under a yellow face.
  if (InEllipse(x, y, 0.5f, 0.265f, 0.075f, 0.035f)) c = Hex(0x2b2d33);
  if (InEllipse(x, y, 0.5f, 0.245f, 0.075f, 0.035f)) c = Hex(0xe8c814);
  if (InEllipse(x, y, 0.5f, 0.435f, 0.125f, 0.055f)) c = Hex(0x2b2d33);
  if (InEllipse(x, y, 0.5f, 0.405f, 0.125f, 0.055f)) c = Hex(0xf4d81c);
  if (InEllipse(x, y, 0.5f, 0.405f, 0.07f, 0.028f)) c = Hex(0xfbe96a);
  // The runner, lit from the left.
  if (InCapsule(x, y, 0.5f, 0.64f, 0.84f, 0.13f)) {
    c = Hex(0x2450c8);
    if (InCapsule(x, y, 0.455f, 0.63f, 0.8f, 0.05f)) c = Hex(0x4a78e6);
  }
  return c;
}

std::vector<uint8_t> Draw(int size) {
  constexpr int kSamples = 8;
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      // Colours are averaged weighted by coverage, so the tile's edge fades without darkening.
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(size);
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSamples) / static_cast<float>(size);
          const Rgba c = Sample(x, y);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      uint8_t* out = &rgba[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4];
      auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      out[0] = a > 0 ? byte(r / a) : 0;
      out[1] = a > 0 ? byte(g / a) : 0;
      out[2] = a > 0 ? byte(b / a) : 0;
      out[3] = byte(a / (kSamples * kSamples));
    }
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR SIZE...\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    int size = 0;
    auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), size);
    if (ec != std::errc() || end != arg.data() + arg.size() || size < 8 || size > 1024) {
      std::fprintf(stderr, "%s: icon size \"%s\" is not a number of pixels from 8 to 1024\n", argv[0], arg.c_str());
      return 2;
    }
    const fs::path dir = root / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code fsError;
    fs::create_directories(dir, fsError);
    const fs::path file = dir / "zarnick.png";
    const std::vector<uint8_t> pixels = Draw(size);
    if (fsError || !stbi_write_png(file.c_str(), size, size, 4, pixels.data(), size * 4)) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
      return 1;
    }
  }
  return 0;
}
