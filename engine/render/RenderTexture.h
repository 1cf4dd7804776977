#pragma once
// A render target: the camera or the renderer draws into it while it is active. Its colour
// buffer is kept on the CPU too (RGBA, 8 bits, rows from the bottom), so that ReadPixels works
// the same with and without a window: the windowed renderer reads its drawing back into it,
// the headless host draws nothing and it holds what was cleared or written.
#include <functional>
#include <vector>

#include "engine/Ref.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderTexture : public Texture {
 public:
  ENGINE_DATA_ASSET(RenderTexture, Texture, depth)

  RenderTexture() = default;
  RenderTexture(int w, int h, int depthBits = 24);
  ~RenderTexture() override;

  int depth = 24;  // bits of the depth buffer; 0 for none

  // Allocates the buffers (cleared to transparent black); done on first use too.
  bool Create();
  // Frees the buffers; the texture can be created again. Releasing the active target makes
  // the screen the target again.
  void Release();
  bool IsCreated() const { return created_; }

  // The current render target; none means the screen.
  static RenderTexture* active();
  static void SetActive(RenderTexture* target);

  void Clear(Color c);
  std::vector<uint8_t>& colorBuffer();  // width * height * 4 bytes; creates the buffers if needed
  // Marks the colour buffer as changed after the renderer wrote into it.
  void MarkDrawn() { MarkModified(); }

  // Reads a rectangle of the screen into RGBA rows from the bottom; set by the windowed host.
  // Without it (headless) there is no screen to read.
  static inline std::function<bool(int x, int y, int w, int h, std::vector<uint8_t>& rgba)> screenReader;

  void OnDisable() override { Release(); }

 private:
  std::vector<uint8_t> color_;
  bool created_ = false;
  static inline Ref<RenderTexture> active_;
};

}  // namespace engine
