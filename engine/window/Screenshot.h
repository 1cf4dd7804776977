#pragma once
// Reads back the frame just drawn and writes it as a PNG.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::window {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
  // Pixel at (x, y) counted from the top-left corner, as image viewers show it.
  const uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  }
};

// The current framebuffer (back buffer, before the swap), rows flipped to top-down.
Image ReadFramebuffer(int width, int height);
// False with `error` naming the file when it cannot be written.
bool WritePng(const Image& image, const std::filesystem::path& file, std::string& error);

}  // namespace engine::window
