#pragma once
// The button's number and its look: the value text, and the coloured model of that value.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

// The model shown for one button value.
struct ButtonColorData {
  ENGINE_RECORD(ButtonColorData, Value, ButtonModel)
  int Value = 0;
  engine::Ref<engine::GameObject> ButtonModel;
};

class ButtonCustomize : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonCustomize, engine::MonoBehaviour, ButtonColorDatas, ButtonValue, ButtonValueText)

  std::vector<ButtonColorData> ButtonColorDatas;
  int ButtonValue = 0;  // what every press applies and every merge adds to
  engine::Ref<engine::Text> ButtonValueText;

  void SetButtonValueOnText();
  void SetColor();
  // Adds to the value; it does not replace it.
  void ButtonSetValue(int newValue);
};

}  // namespace Project::Zarnick
