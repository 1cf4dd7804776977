#pragma once
// The button's number and its look: the value text, and the coloured model of that value.
//
// The model is one mesh slot (ModelSlot) that takes the look listed for the value, so that a
// button is a handful of objects rather than one inactive child per possible value, which
// every walk of the hierarchy (activation, dirty marks, pooling) would have to step over.
// Entries that name a scene object instead (ButtonModel) show and hide that object, as older
// templates and hand-built buttons do.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

// The model shown for one button value.
struct ButtonColorData {
  ENGINE_RECORD(ButtonColorData, Value, ButtonModel, ModelMaterial, ModelMesh)
  int Value = 0;
  engine::Ref<engine::GameObject> ButtonModel;   // a scene object shown for this value, or
  engine::Ref<engine::Material> ModelMaterial;   // the look ModelSlot takes for it
  engine::Ref<engine::Mesh> ModelMesh;           // (the slot's own mesh when unset)
};

class ButtonCustomize : public engine::MonoBehaviour {
  ENGINE_COMPONENT(ButtonCustomize, engine::MonoBehaviour, ButtonColorDatas, ButtonValue, ButtonValueText, ModelSlot)

  std::vector<ButtonColorData> ButtonColorDatas;
  int ButtonValue = 0;  // what every press applies and every merge adds to
  engine::Ref<engine::Text> ButtonValueText;
  engine::Ref<engine::MeshRenderer> ModelSlot;  // shows the look of the value; hidden without one

  void SetButtonValueOnText();
  void SetColor();
  // Adds to the value; it does not replace it.
  void ButtonSetValue(int newValue);
};

}  // namespace Project::Zarnick
