/*
 * Feeds SDL's mouse, touch and focus events to InputBackend as presses, moves and releases.
 * SetSizes has to be current before Handle runs, because positions are scaled by its sizes.
 * Touches go through a map from SDL's finger ids to small indices, filled on finger down and
 * emptied on finger up or loss of focus.
 */
#include "engine/window/SdlInput.h"

#include <algorithm>
#include <glm/vec2.hpp>

#include "engine/input/Input.h"

namespace engine::window {

void SdlInput::SetSizes(int windowW, int windowH, int pixelW, int pixelH) {
  // Sizes are held at 1 or more because PixelX and PixelY divide by the window's.
  windowW_ = std::max(windowW, 1);
  windowH_ = std::max(windowH, 1);
  pixelW_ = std::max(pixelW, 1);
  pixelH_ = std::max(pixelH, 1);
}

float SdlInput::PixelX(float pointX) const { return pointX * static_cast<float>(pixelW_) / static_cast<float>(windowW_); }
// In a window 600 points high with 1200 pixels, y = 150 from the top gives 1200 - 300 = 900 from
// the bottom.
float SdlInput::PixelY(float pointY) const {
  return static_cast<float>(pixelH_) - pointY * static_cast<float>(pixelH_) / static_cast<float>(windowH_);
}

// Without `allocate` an unknown finger gives -1, as for one whose touch-down the overlay took;
// Handle then drops its moves and lift.
int SdlInput::FingerIndex(SDL_FingerID id, bool allocate) {
  auto it = fingers_.find(id);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // Lowest free index, so the first finger down while no other is held is always finger 0.
  int index = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& kv) { return kv.second == index; })) ++index;
  // With 0 and 1 held and 0 lifted, the next finger gets 0 while the other keeps 1.
  fingers_[id] = index;
  return index;
}

void SdlInput::Handle(const SDL_Event& e) {
  auto button = [](uint8_t b) { return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : -1; };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;  // a touch SDL mirrored as a mouse: counted as a touch
      int b = button(e.button.button);
      if (b < 0) return;
      glm::vec2 p(PixelX(static_cast<float>(e.button.x)), PixelY(static_cast<float>(e.button.y)));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (captureByOverlay) return;
        InputBackend::Press(b, p);
      } else {
        InputBackend::Release(b, p);  // always: a press that began on the game ends on it
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      InputBackend::MoveTo({PixelX(static_cast<float>(e.motion.x)), PixelY(static_cast<float>(e.motion.y))});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      glm::vec2 p(e.tfinger.x * static_cast<float>(pixelW_), (1.0f - e.tfinger.y) * static_cast<float>(pixelH_));
      if (e.type == SDL_FINGERDOWN) {
        if (captureByOverlay) return;
        InputBackend::FingerDown(FingerIndex(e.tfinger.fingerId, true), p);
      } else if (e.type == SDL_FINGERMOTION) {
        int i = FingerIndex(e.tfinger.fingerId, false);
        if (i >= 0) InputBackend::FingerMove(i, p);
      } else {
        int i = FingerIndex(e.tfinger.fingerId, false);
        if (i >= 0) InputBackend::FingerUp(i, p);
        fingers_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // The lifts may never arrive once focus is gone, so everything held is let go now; with
        // the map cleared, late events of those fingers are ignored.
        InputBackend::ReleaseAll();
        fingers_.clear();
      }
      break;
    default: break;
  }
}

}  // namespace engine::window
