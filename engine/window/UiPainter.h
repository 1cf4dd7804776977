#pragma once
// Draws the interface model with Dear ImGui draw lists, behind every ImGui window: images as
// filled quads in their colour (straight and radial fills included), texts in the DejaVu font
// at the element's size. World-space canvases go through their camera; overlay canvases are
// screen pixels already. Drawing order is the model's (sorting order, then hierarchy).
#include "engine/window/DrawList.h"
#include "engine/window/WindowHost.h"

namespace engine::window {

// Draws every element of the model into ImGui's background draw list. `pixelHeight` and
// `pixelsPerPoint` convert the model's pixels (origin bottom-left) to ImGui's points.
void PaintInterface(const UiFonts& fonts, int pixelHeight, float pixelsPerPoint);

// Particles of every enabled particle system, as billboards.
void CollectParticles(DrawList& list);

// The debug console: a window listing the registered option pages by category, one button per
// operation. F1 or the back-quote key toggles it.
class DebugConsole {
 public:
  void Handle(const SDL_Event& e);
  void Draw();
  bool visible = false;
};

}  // namespace engine::window
