/*
 * Copies the drawn frame out of OpenGL into an image and saves such an image as a PNG. A width or
 * height of zero or less gives an empty image, which WritePng then reports as an error.
 */
#include "engine/window/Screenshot.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <cstring>

namespace engine::window {

Image ReadFramebuffer(int width, int height) {
  Image img;
  if (width <= 0 || height <= 0) return img;
  img.width = width;
  img.height = height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Must run before the swap, which leaves the back buffer's contents undefined.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  img.rgba.resize(raw.size());
  size_t row = static_cast<size_t>(width) * 4;
  // OpenGL delivers the bottom row first: at height 720, output row 0 comes from raw row 719.
  for (int y = 0; y < height; ++y)
    std::memcpy(img.rgba.data() + static_cast<size_t>(y) * row, raw.data() + static_cast<size_t>(height - 1 - y) * row, row);
  // The window has no use for alpha; a PNG with holes in it would look broken.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool WritePng(const Image& image, const std::filesystem::path& file, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "screenshot " + file.string() + ": nothing was rendered";
    return false;
  }
  std::error_code ec;
  // A failure here is not reported by itself; the PNG write below then fails and sets the error.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = "screenshot " + file.string() + ": cannot write the file";
    return false;
  }
  return true;
}

}  // namespace engine::window
