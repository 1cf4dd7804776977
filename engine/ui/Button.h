#pragma once
// A clickable control. A click is a press and a release of the primary pointer over the same
// button (the topmost hit element or one of its ancestors); it reaches onClick only while the
// button is active, enabled and interactable, and its groups allow interaction, at the moment
// of the release. A button that ignores clicks still blocks the pointer through its graphics.
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/ClickEvent.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Graphic;

struct ColorBlock {
  ENGINE_RECORD(ColorBlock, normalColor, pressedColor, disabledColor)
  Color normalColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
};

class Button : public Behaviour {
 public:
  ENGINE_COMPONENT(Button, Behaviour, interactable, targetGraphic, colors, onClick)

  bool interactable = true;
  Ref<Graphic> targetGraphic;  // the graphic the renderer tints with `colors`
  ColorBlock colors;
  ClickEvent onClick;

  bool IsInteractable() const;
  // Held down by the pointer right now (for the pressed tint).
  bool IsPressed() const { return pressed_; }
  // The tint a renderer applies to targetGraphic for the current state.
  Color CurrentTint() const;

  // The event system's entry points.
  void OnPointerDown() { pressed_ = true; }
  void OnPointerUp() { pressed_ = false; }
  void OnPointerClick();

  void OnDisable() override { pressed_ = false; }

 private:
  bool pressed_ = false;
};

}  // namespace engine
