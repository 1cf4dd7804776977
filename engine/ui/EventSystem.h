#pragma once
// Pointer events for the interface: the hit test at a screen point, and click delivery.
//
// Each frame, right after input is sampled and the canvases are laid out, the primary pointer's
// press picks the topmost element under it and the button it belongs to; the release clicks
// that button if the topmost element under the pointer then still belongs to it.
#include <glm/vec2.hpp>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Button;
class Canvas;
class GameObject;
class Graphic;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  int sortingOrder = 0;
  int depth = 0;
  bool worldSpace = false;
  glm::vec2 screenPosition{0.0f};
};

class EventSystem {
 public:
  // Every element under `point` (pixels, origin bottom-left) that blocks the pointer:
  // active and enabled, raycastTarget set, on a canvas with a GraphicRaycaster, not inside a
  // group that lets the pointer through. Topmost first. Lays out the canvases first.
  static std::vector<RaycastResult> RaycastAll(glm::vec2 point);
  // True when the pointer (mouse, or the first touch) is over at least one such element.
  static bool IsPointerOverGameObject();

  // Frame hook (after input sampling and layout); public for hosts with their own loop.
  static void Process();
  // Drops the pressed button (tests, scene restarts).
  static void Reset();

  // Switches click delivery off (the hit test still answers).
  static inline bool clicksEnabled = true;

 private:
  static inline Ref<Button> pressed_;
};

}  // namespace engine
