#include "targets/ButtonCustomize.h"

#include <string>

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(ButtonCustomize)

void ButtonCustomize::SetButtonValueOnText() {
  if (ButtonValueText) ButtonValueText->text = std::to_string(ButtonValue);
  SetColor();
}

void ButtonCustomize::SetColor() {
  for (const auto& entry : ButtonColorDatas)
    if (entry.ButtonModel) entry.ButtonModel->SetActive(false);
  // A value without an entry shows only its number.
  for (const auto& entry : ButtonColorDatas)
    if (entry.Value == ButtonValue && entry.ButtonModel) entry.ButtonModel->SetActive(true);
}

void ButtonCustomize::ButtonSetValue(int newValue) {
  ButtonValue += newValue;
  SetButtonValueOnText();
}

}  // namespace Project::Zarnick
