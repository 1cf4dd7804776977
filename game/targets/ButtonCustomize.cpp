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
  // A value without an entry shows only its number. One slot shows one look: the first listed.
  const ButtonColorData* look = nullptr;
  for (const auto& entry : ButtonColorDatas) {
    if (entry.Value != ButtonValue) continue;
    if (entry.ButtonModel) entry.ButtonModel->SetActive(true);
    if (!look && (entry.ModelMaterial || entry.ModelMesh)) look = &entry;
  }
  if (engine::MeshRenderer* slot = ModelSlot.get())
    slot->ShowLook(look ? look->ModelMesh.get() : nullptr, look ? look->ModelMaterial.get() : nullptr);
}

void ButtonCustomize::ButtonSetValue(int newValue) {
  ButtonValue += newValue;
  SetButtonValueOnText();
}

}  // namespace Project::Zarnick
