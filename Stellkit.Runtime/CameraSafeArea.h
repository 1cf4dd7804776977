#pragma once
// Fits a camera's pixel rectangle to the screen's safe area while registered. Each weight of
// `scale` (clamped to 0..1) blends one edge between the full screen (0) and the safe area (1).
#include "BaseM.h"
#include "engine/Rect.h"
#include "engine/camera/Camera.h"

namespace Stellkit {

class CameraSafeArea : public BaseM {
  ENGINE_COMPONENT(CameraSafeArea, BaseM, cam, scale)

  engine::Ref<engine::Camera> cam;
  engine::Rect scale{1, 1, 1, 1};  // x: left offset, y: bottom offset, width, height

  bool TryRegister(bool doRegister) override;
  void ApplySafeNow();
  void OnValidate() override;

 private:
  bool applyingRegistration_ = false;
};

}  // namespace Stellkit
