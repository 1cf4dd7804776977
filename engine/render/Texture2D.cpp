/*
 * Holds RGBA pixels on the CPU, rows from the bottom, and fills them from colours, a render
 * target, the screen or a PNG. Fill and the SetPixel methods change only the array; Apply then
 * raises the version, which tells the renderer to upload again, so a batch of edits ends with one
 * Apply. The size fields can change without the array, so pixel access compares the two first.
 * OnEnable prepares an asset: it tries the named file, then falls back to a solid colour.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/Assets.h"
#include "engine/Log.h"
#include "engine/render/RenderTexture.h"

// Private copy of the PNG decoder: static functions only, so no symbol can clash with another
// user of the same header.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace engine {

ENGINE_REGISTER_TYPE(Texture2D)

Texture2D::Texture2D(int w, int h, bool mipChain) : mipmap(mipChain) { Reinitialize(w, h); }

Texture2D* Texture2D::whiteTexture() {
  // Built on the first call and shared by all callers, so drawing into it would change every user
  // of the white texture.
  static Texture2D* white = [] {
    auto* t = new Texture2D(4, 4);  // never freed: it outlives every scene and asset store
    t->name = "White";
    t->Fill(Color::white());
    t->Apply(false);
    return t;
  }();
  return white;
}

void Texture2D::Reinitialize(int w, int h) {
  width = std::max(w, 0);
  height = std::max(h, 0);
  // Old pixels are not carried over, even when the size stays the same: all start as transparent
  // black.
  pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
  MarkModified();
}

void Texture2D::Fill(Color c) {
  Color32 p = Color32::From(c);
  for (size_t i = 0; i + 3 < pixels_.size(); i += 4) {
    pixels_[i] = p.r;
    pixels_[i + 1] = p.g;
    pixels_[i + 2] = p.b;
    pixels_[i + 3] = p.a;
  }
}

namespace {
int WrapCoord(int v, int size, TextureWrapMode mode) {
  if (v >= 0 && v < size) return v;
  switch (mode) {
    // In C++ the remainder keeps the sign of v: with size 4, -1 % 4 is -1, and adding 4 before the
    // second remainder gives 3.
    case TextureWrapMode::Repeat: return ((v % size) + size) % size;
    case TextureWrapMode::Mirror: {
      int period = size * 2;
      // A period is one forward run and one reversed run. With size 4, v = 5 gives m = 5 and pixel
      // 8 - 1 - 5 = 2, while v = -1 gives m = 7 and pixel 0.
      int m = ((v % period) + period) % period;
      return m < size ? m : period - 1 - m;
    }
    case TextureWrapMode::MirrorOnce: {
      // Reflects below zero only, then clamps: with size 4, -3 becomes 2, and -9 becomes 8, which
      // is clamped to 3.
      int m = v < 0 ? -v - 1 : v;
      return std::clamp(m, 0, size - 1);
    }
    case TextureWrapMode::Clamp: break;
  }
  return std::clamp(v, 0, size - 1);
}
}  // namespace

Color Texture2D::GetPixel(int x, int y) const {
  // Keeps the index inside the array when the size fields were changed on their own, and keeps
  // WrapCoord from dividing by a zero size.
  if (width <= 0 || height <= 0 || pixels_.size() != static_cast<size_t>(width) * height * 4) return Color::clear();
  x = WrapCoord(x, width, wrapMode);
  y = WrapCoord(y, height, wrapMode);
  size_t i = Index(x, y);
  return Color32{pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]}.ToColor();
}

void Texture2D::SetPixel(int x, int y, Color c) {
  // Unlike GetPixel, coordinates outside the texture are ignored instead of wrapped.
  if (x < 0 || y < 0 || x >= width || y >= height || pixels_.size() != static_cast<size_t>(width) * height * 4) return;
  Color32 p = Color32::From(c);
  size_t i = Index(x, y);
  pixels_[i] = p.r;
  pixels_[i + 1] = p.g;
  pixels_[i + 2] = p.b;
  pixels_[i + 3] = p.a;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out(pixels_.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) out[i] = {pixels_[i * 4], pixels_[i * 4 + 1], pixels_[i * 4 + 2], pixels_[i * 4 + 3]};
  return out;
}

std::vector<Color> Texture2D::GetPixels() const {
  std::vector<Color> out;
  out.reserve(pixels_.size() / 4);
  for (const Color32& p : GetPixels32()) out.push_back(p.ToColor());
  return out;
}

bool Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
  const size_t expected = static_cast<size_t>(width) * height;
  if (pixels.size() != expected) {
    Log::Error("Texture2D.SetPixels: " + std::to_string(pixels.size()) + " pixels given for a " + std::to_string(width) + "x" +
                   std::to_string(height) + " texture",
               this);
    return false;
  }
  // The count was checked against the size fields, so this brings the array into line if those
  // changed since it was made.
  pixels_.resize(expected * 4);
  for (size_t i = 0; i < expected; ++i) {
    pixels_[i * 4] = pixels[i].r;
    pixels_[i * 4 + 1] = pixels[i].g;
    pixels_[i * 4 + 2] = pixels[i].b;
    pixels_[i * 4 + 3] = pixels[i].a;
  }
  return true;
}

bool Texture2D::SetPixels(const std::vector<Color>& pixels) {
  std::vector<Color32> p;
  p.reserve(pixels.size());
  for (const Color& c : pixels) p.push_back(Color32::From(c));
  return SetPixels32(p);
}

bool Texture2D::ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps) {
  const int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
  const int sw = static_cast<int>(source.width), sh = static_cast<int>(source.height);
  // An empty rectangle counts as success, even when there is nothing to read from.
  if (sw <= 0 || sh <= 0) return true;
  if (pixels_.size() != static_cast<size_t>(width) * height * 4) Reinitialize(width, height);  // size fields changed
  // The source, as rows from the bottom, sw x sh; pixels outside the target read as absent.
  std::vector<uint8_t> rows;
  // Marks which source pixels exist, so that the destination keeps its old pixels where the
  // rectangle hangs over the target's edge.
  std::vector<bool> present;
  if (RenderTexture* target = RenderTexture::active()) {
    // Fetching the buffer also fits it to the target's current size fields, which the index below
    // relies on.
    const std::vector<uint8_t>& buf = target->colorBuffer();
    rows.assign(static_cast<size_t>(sw) * sh * 4, 0);
    present.assign(static_cast<size_t>(sw) * sh, false);
    for (int y = 0; y < sh; ++y)
      for (int x = 0; x < sw; ++x) {
        int tx = sx + x, ty = sy + y;
        if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height) continue;
        size_t from = (static_cast<size_t>(ty) * target->width + tx) * 4, to = (static_cast<size_t>(y) * sw + x) * 4;
        std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(from), 4, rows.begin() + static_cast<std::ptrdiff_t>(to));
        present[static_cast<size_t>(y) * sw + x] = true;
      }
  } else if (RenderTexture::screenReader && RenderTexture::screenReader(sx, sy, sw, sh, rows) &&
             rows.size() == static_cast<size_t>(sw) * sh * 4) {
    present.assign(static_cast<size_t>(sw) * sh, true);
  } else {
    // Also reached when the screen reader fails or delivers the wrong number of bytes.
    Log::Error("Texture2D.ReadPixels: no render target to read from", this);
    return false;
  }
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      int dx = destX + x, dy = destY + y;
      // Clips to the destination: with destX = -2 the first two source columns are dropped and the
      // third lands in column 0.
      if (dx < 0 || dy < 0 || dx >= width || dy >= height || !present[static_cast<size_t>(y) * sw + x]) continue;
      std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(y) * sw + x) * 4), 4,
                  pixels_.begin() + static_cast<std::ptrdiff_t>(Index(dx, dy)));
    }
  if (recalculateMipMaps) updateMipmaps_ = true;
  return true;
}

void Texture2D::Compress(bool highQuality) {
  (void)highQuality;
  compressRequested_ = true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  updateMipmaps_ = updateMipmaps;
  // A later Apply does not make the texture readable again.
  if (makeNoLongerReadable) readable_ = false;
  MarkModified();
}

bool Texture2D::LoadImage(const std::vector<uint8_t>& bytes, std::string* error) {
  int w = 0, h = 0, channels = 0;
  // The decoder takes the length as an int, so longer data has to be refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = "no image data";
    return false;
  }
  // The final 4 requests RGBA whatever channels the PNG has, so the row size below holds for every
  // image.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = std::string("not a readable PNG (") + stbi_failure_reason() + ")";
    return false;
  }
  // The fields are touched only after decoding has succeeded, so a failed load leaves the previous
  // image in place.
  width = w;
  height = h;
  pixels_.resize(static_cast<size_t>(w) * h * 4);
  // PNG rows run from the top; ours from the bottom.
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 3, row 0 here is filled from PNG row 2.
  for (int y = 0; y < h; ++y)
    std::copy_n(data + static_cast<size_t>(h - 1 - y) * row, row, pixels_.begin() + static_cast<std::ptrdiff_t>(y * row));
  stbi_image_free(data);
  Apply(mipmap);
  return true;
}

bool Texture2D::LoadFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "file not found";
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LoadImage(bytes, error);
}

void Texture2D::OnEnable() {
  if (!file.empty()) {
    std::filesystem::path rel(file);
    bool inside = !rel.is_absolute();
    // Whole path parts are compared: "a..b" is accepted, while "a/../b" is refused although it
    // would end up inside.
    for (const auto& part : rel)
      if (part == "..") inside = false;
    // Stands as the reason only when LoadFile is not tried; a failed load replaces it with its
    // own.
    std::string error = "the file must lie inside the asset folder";
    // Image files are named relative to the asset root and never reach outside it.
    if (inside && LoadFile(Assets::Root() / rel, &error)) return;
    Log::Error("Texture2D \"" + name + "\": " + file + ": " + error);
  }
  // A solid texture (or the stand-in for an image that could not be read).
  if (width <= 0 || height <= 0) width = height = 1;
  // Has to come before Fill, which writes only to pixels that already exist.
  Reinitialize(width, height);
  Fill(color);
  Apply(mipmap);
}

}  // namespace engine
