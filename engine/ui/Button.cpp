/*
 * Gates a button's clicks and picks its tint, both from the same interactability test.
 */
#include "engine/ui/Button.h"

#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

ENGINE_REGISTER_TYPE(Button)

bool Button::IsInteractable() const { return interactable && CanvasGroup::GroupsAllowInteraction(gameObject()); }

Color Button::CurrentTint() const {
  // Tested before the press, so a button made non-interactable while held shows disabledColor, not
  // pressedColor.
  if (!IsInteractable()) return colors.disabledColor;
  return pressed_ ? colors.pressedColor : colors.normalColor;
}

void Button::OnPointerClick() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  onClick.Invoke(this);
}

}  // namespace engine
