/*
 * Overwrites the slider's texts and bar in each LateUpdate while it stands on its last stage,
 * leaving its index and data alone.
 */
#include "ui/SliderFinalStage.h"

#include "engine/GameObject.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(SliderFinalStage)

bool SliderFinalStage::AtFinalStage() const {
  if (!slider || !slider->_numberPowerSliderSO) return false;
  const auto stages = static_cast<int>(slider->_numberPowerSliderSO->NumberPowerSliderDataList.size());
  // index counts from zero, so with 4 stages the last is 3. A single stage never counts as final,
  // or the maximum would show from the start.
  return stages > 1 && slider->index == stages - 1;
}

void SliderFinalStage::LateUpdate() {
  if (!AtFinalStage()) return;
  if (slider->AmountText && slider->AmountText->text != MaxText) slider->AmountText->text = MaxText;
  if (slider->TargetNumberText && slider->TargetNumberText->gameObject()->activeSelf())
    slider->TargetNumberText->gameObject()->SetActive(false);
  if (slider->SliderFilledImage) slider->SliderFilledImage->fillAmount = 1.0f;
}

}  // namespace Project::Zarnick
