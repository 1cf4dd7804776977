#pragma once
// Draws the interface model with Dear ImGui draw lists, behind every ImGui window: images as
// quads of their sprite's part of its texture tinted by their colour (a plain colour without a
// sprite; straight and radial fills included), raw images as their whole named texture, texts
// in the DejaVu font at the element's size. Overlay canvases are screen pixels already;
// world-space canvases become world geometry that the renderer draws with the depth test. Drawing order is the model's (sorting
// order, then hierarchy).
#include <map>
#include <string>

#include "engine/window/DrawList.h"
#include "engine/window/FrameStats.h"
#include "engine/window/GlTextureCache.h"
#include "engine/window/WindowHost.h"

namespace engine::window {

// A rectangle in window points.
struct PointRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Draws every element of the overlay canvases into ImGui's background draw list. `pixelHeight`
// and `pixelsPerPoint` convert the model's pixels (origin bottom-left) to ImGui's points.
// Textures come from `textures` (the renderer's cache); without one every image is its plain colour.
void PaintInterface(const UiFonts& fonts, int pixelHeight, float pixelsPerPoint, GlTextureCache* textures);

// The elements of world-space canvases as world geometry for the 3D pass (DrawList::worldUi),
// drawn the way the overlay draws its own, but hidden behind nearer objects. Needs the ImGui
// context of the window host (its font atlas); before the first ImGui frame it adds nothing.
void CollectWorldInterface(DrawList& list, const UiFonts& fonts, GlTextureCache* textures);

// Particles of every enabled particle system, as billboards.
void CollectParticles(DrawList& list);

// The debug console: a window listing the registered option pages by category, one button per
// operation. F1, the back-quote key, or a click or tap on the small button in the bottom-left
// corner toggles it, so that it is reachable on a touch screen too.
class DebugConsole {
 public:
  void Handle(const SDL_Event& e);
  void Draw();
  // True when a pointer at (x, y) in window points (origin top-left) is on the corner button
  // or on the open console: the press is the console's, not the game's.
  bool Covers(float x, float y) const;
  // Where the last frame drew the corner button, in window points.
  const PointRect& toggleRect() const { return toggle_; }
  // Where the last frame drew the button of an operation (empty when it was not drawn).
  PointRect ActionRect(const std::string& category, const std::string& page, const std::string& label) const;

  bool visible = false;
  // Frame times seen by Draw, one per frame whether the console is open or not.
  const FrameStats& frameStats() const { return frames_; }

 private:
  FrameStats frames_;
  bool OnToggle(float x, float y) const { return toggle_.Contains(x, y); }
  PointRect toggle_;
  PointRect window_;
  float displayW_ = 0, displayH_ = 0;  // window points, for touches (given as fractions)
  bool pressOnToggle_ = false;
  std::map<std::string, PointRect> actions_;
};

}  // namespace engine::window
