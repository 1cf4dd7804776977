#pragma once
// A slider that fills in stages from pressed values. Each stage shows its current number and
// its target (one more); when the pressed total reaches the stage's maximum the slider shows
// full for a moment, then loads the next stage, whose current number is the old target. On
// the middle area gate each filled stage also moves one reserve socket into the gate's row.
//
// Values pressed while a full stage is showing are lost, and so is the excess of the value
// that filled it. The last stage of the list, once full, stays full and takes no more.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"
#include "targets/NumberPowerSO.h"

namespace Project::Zarnick {

class ButtonCustomize;
class MiddleAreaGate;

class GateSlider : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GateSlider, engine::MonoBehaviour, _numberPowerSliderSO, FirstNumberText, TargetNumberText, SliderFilledImage,
                   index, SliderPanel, _buttonModelCustomize, _middleAreaGate, AmountText)

  engine::Ref<NumberPowerSO> _numberPowerSliderSO;
  engine::Ref<engine::Text> FirstNumberText;
  engine::Ref<engine::Text> TargetNumberText;
  engine::Ref<engine::Image> SliderFilledImage;
  int index = 0;  // current stage
  int _totalValue = 0;
  engine::Ref<engine::GameObject> SliderPanel;
  engine::Ref<ButtonCustomize> _buttonModelCustomize;  // shows the current number, optional
  engine::Ref<MiddleAreaGate> _middleAreaGate;         // set on the middle area gate only
  engine::Ref<engine::Text> AmountText;                // "total/max"
  bool isFull = false;

  static constexpr float kFillTime = 0.1f;

  void SliderPanelIsActive(bool isActive);
  void SliderSetData();
  void SliderIncrease(int increaseAmount);
  int GetFirstNumber() const;
  void ButtonModelValueUpdate(int value);

 private:
  const NumberPowerSliderData* Stage() const;
  bool HasNextStage() const;
  void StageFilled();
  void FillTo(float fill, std::function<void()> onComplete);
};

}  // namespace Project::Zarnick

// The slider and the middle area gate hold each other.
#include "targets/ButtonCustomize.h"
#include "targets/MiddleAreaGate.h"
