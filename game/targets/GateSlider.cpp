/*
 * Adds pressed values into _totalValue and shows the sum, as text and as image fill, against the
 * maximum of the stage that index selects. SliderSetData loads a stage and opens it to values;
 * SliderIncrease closes it through isFull once the maximum is reached. The end of the fill
 * animation then calls StageFilled, which loads the next stage, if there is one, and so opens the
 * slider again.
 */
#include "targets/GateSlider.h"

#include "engine/Format.h"
#include "engine/tween/Tweens.h"
#include "targets/ButtonCustomize.h"
#include "targets/ExtensionMethods.h"
#include "targets/GateSockets.h"
#include "targets/MiddleAreaGate.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GateSlider)

const NumberPowerSliderData* GateSlider::Stage() const {
  // Null stands for no data or an index outside the list; the callers then change nothing, or
  // report 0.
  if (!_numberPowerSliderSO) return nullptr;
  const auto& stages = _numberPowerSliderSO->NumberPowerSliderDataList;
  if (index < 0 || index >= static_cast<int>(stages.size())) return nullptr;
  return &stages[static_cast<size_t>(index)];
}

bool GateSlider::HasNextStage() const {
  return _numberPowerSliderSO && index + 1 < static_cast<int>(_numberPowerSliderSO->NumberPowerSliderDataList.size());
}

// Showing the panel reloads the stage, so a partly filled total starts again from zero.
void GateSlider::SliderPanelIsActive(bool isActive) {
  if (SliderPanel) SliderPanel->SetActive(isActive);
  if (isActive) SliderSetData();
}

void GateSlider::SliderSetData() {
  const NumberPowerSliderData* stage = Stage();
  if (!stage) return;
  _totalValue = 0;
  // The current number is one below the stage's value: a ButtonBulletValue of 5 shows 4 and 5.
  if (FirstNumberText) FirstNumberText->text = engine::FormatInt(stage->ButtonBulletValue - 1);
  if (TargetNumberText) TargetNumberText->text = engine::FormatInt(stage->ButtonBulletValue);
  if (AmountText) AmountText->text = "0/" + engine::FormatFloat(stage->SliderMaxValue);
  FillTo(0.0f, {});
  if (_buttonModelCustomize) {
    _buttonModelCustomize->ButtonValue = stage->ButtonBulletValue - 1;
    _buttonModelCustomize->SetButtonValueOnText();
  }
  isFull = false;
}

void GateSlider::SliderIncrease(int increaseAmount) {
  if (isFull) return;
  const NumberPowerSliderData* stage = Stage();
  if (!stage) return;
  _totalValue += increaseAmount;
  if (AmountText) AmountText->text = engine::FormatInt(_totalValue) + "/" + engine::FormatFloat(stage->SliderMaxValue);
  // With a maximum of 40, a total of 30 fills three quarters, and 40 or more completes the stage.
  const float fill = ExtensionMethods::Remap(static_cast<float>(_totalValue), 0.0f, stage->SliderMaxValue, 0.0f, 1.0f);
  const bool filled = fill >= 1.0f;
  // Set here and not when the animation ends, so that a press during the fill cannot complete the
  // stage twice.
  if (filled) isFull = true;
  FillTo(fill, [self = engine::Ref<GateSlider>(this), filled] {
    if (self && filled) self->StageFilled();
  });
}

void GateSlider::StageFilled() {
  // The last stage stays full: isFull keeps every later value out.
  if (HasNextStage()) {
    index += 1;
    _totalValue = 0;
    SliderSetData();
  }
  // Outside the test above, so filling the last stage brings a socket too.
  if (_middleAreaGate && _middleAreaGate->GateSockets) _middleAreaGate->GateSockets->AddNewSocket();
}

int GateSlider::GetFirstNumber() const {
  const NumberPowerSliderData* stage = Stage();
  return stage ? stage->ButtonBulletValue - 1 : 0;
}

void GateSlider::ButtonModelValueUpdate(int value) {
  if (!_buttonModelCustomize) return;
  _buttonModelCustomize->ButtonValue = value;
  _buttonModelCustomize->SetButtonValueOnText();
}

void GateSlider::FillTo(float fill, std::function<void()> onComplete) {
  if (SliderFilledImage) {
    engine::Tween& t = engine::Tweens::DOFillAmount(SliderFilledImage.get(), fill, kFillTime).SetEase(engine::Ease::Linear);
    if (onComplete) t.OnComplete(std::move(onComplete));
  } else if (onComplete) {
    // Without an image the stage still advances after the same moment.
    engine::Tweens::DelayedCall(kFillTime, std::move(onComplete), false).SetTarget(this);
  }
}

}  // namespace Project::Zarnick
