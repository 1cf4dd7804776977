#pragma once
// The stages of a gate slider: each stage's target number and the total of pressed values
// that fills it. Stage 0 first.
#include <vector>

#include "engine/DataAsset.h"

namespace Project::Zarnick {

struct NumberPowerSliderData {
  ENGINE_RECORD(NumberPowerSliderData, ButtonBulletValue, SliderMaxValue)
  int ButtonBulletValue = 2;     // the stage's target; its current number is one less
  float SliderMaxValue = 10.0f;  // pressed total that fills the stage
};

class NumberPowerSO : public engine::DataAsset {
  ENGINE_DATA_ASSET(NumberPowerSO, engine::DataAsset, NumberPowerSliderDataList)
  std::vector<NumberPowerSliderData> NumberPowerSliderDataList;
};

}  // namespace Project::Zarnick
