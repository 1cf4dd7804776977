#pragma once
// Fits an interface rectangle's anchors to the screen's safe area while registered. Each
// weight of `scale` moves one edge from the canvas edge (0) to the safe area's edge (1).
#include "BaseM.h"
#include "engine/Rect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Stellkit {

class CanvasSafeArea : public BaseM {
  ENGINE_COMPONENT(CanvasSafeArea, BaseM, canvas, safeAreaTransform, scale)

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::RectTransform> safeAreaTransform;
  engine::Rect scale{1, 1, 1, 1};  // x: left edge, y: bottom edge, width: right edge, height: top edge

  bool TryRegister(bool doRegister) override;
  void ApplySafeNow();
  void OnValidate() override;

 private:
  bool applyingRegistration_ = false;
};

}  // namespace Stellkit
