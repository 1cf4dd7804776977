#pragma once
// Turns SDL's mouse and touch events into pointer events for the input backend: the left
// button and the first finger are the primary pointer, the right button the secondary.
// Positions become pixels with the origin at the bottom-left of the drawable (high-DPI
// windows report mouse positions in points, touches as fractions of the window).
#include <SDL.h>

#include <map>

namespace engine::window {

class SdlInput {
 public:
  // Window size in points and drawable size in pixels, as of this frame.
  void SetSizes(int windowW, int windowH, int pixelW, int pixelH);
  void Handle(const SDL_Event& e);
  // True when ImGui wants the pointer (a debug window is under it); such events then go to
  // ImGui only, so a click on the console does not also steer the game.
  bool captureByOverlay = false;

 private:
  float PixelX(float pointX) const;
  float PixelY(float pointY) const;
  int FingerIndex(SDL_FingerID id, bool allocate);

  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace engine::window
