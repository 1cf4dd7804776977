#pragma once
// A texture whose pixels live on the CPU: RGBA, 8 bits per channel, rows from the bottom up
// (pixel (0, 0) is the bottom-left corner). Set pixels, then Apply() to hand them to the GPU.
// An asset either loads a PNG file below the asset root or is a solid colour:
//   {"type": "Texture2D", "fields": {"file": "textures/Checker.png", "filterMode": "Point"}}
//   {"type": "Texture2D", "fields": {"width": 4, "height": 4, "color": [1, 0.5, 0, 1]}}
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

class Texture2D : public Texture {
 public:
  ENGINE_DATA_ASSET(Texture2D, Texture, file, color, mipmap)

  Texture2D() = default;
  // A texture of that size, every pixel transparent black.
  Texture2D(int w, int h, bool mipChain = false);

  std::string file;              // PNG, relative to the asset root
  Color color = Color::white();  // fill of a texture without a file
  bool mipmap = false;           // the GPU copy gets a mipmap chain

  // A white 4 x 4 texture for sprites and materials without one. Lives for the process.
  static Texture2D* whiteTexture();

  void Reinitialize(int w, int h);  // new size, pixels transparent black
  Color GetPixel(int x, int y) const;  // outside the texture: wrapped or clamped by wrapMode
  void SetPixel(int x, int y, Color c);  // ignored outside the texture
  std::vector<Color> GetPixels() const;
  // Every pixel, rows from the bottom; logs an error and changes nothing when the count is not
  // width x height.
  bool SetPixels(const std::vector<Color>& pixels);
  std::vector<Color32> GetPixels32() const;
  bool SetPixels32(const std::vector<Color32>& pixels);
  const std::vector<uint8_t>& rawData() const { return pixels_; }  // width * height * 4 bytes

  // Copies `source` (pixels of the active render texture, or of the screen when none is active)
  // to (destX, destY) of this texture; what falls outside either is skipped. False, with an
  // error logged, when there is nothing to read from.
  bool ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps = true);
  // The pixels stay lossless RGBA: the renderer has no block-compressed formats, so this only
  // records the request.
  void Compress(bool highQuality);
  bool isCompressRequested() const { return compressRequested_; }
  // Hands the current pixels to the GPU copy (with a mipmap chain when asked).
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  bool isReadable() const { return readable_; }

  // Decodes a PNG into this texture (size taken from the image). False on bad data.
  bool LoadImage(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
  bool LoadFile(const std::filesystem::path& path, std::string* error = nullptr);

  void OnEnable() override;

 private:
  void Fill(Color c);
  size_t Index(int x, int y) const { return (static_cast<size_t>(y) * width + x) * 4; }
  std::vector<uint8_t> pixels_;
  bool compressRequested_ = false;
  bool readable_ = true;
  bool updateMipmaps_ = false;
};

}  // namespace engine
