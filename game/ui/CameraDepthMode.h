#pragma once
// Sets the depth-texture mode of a camera (its own one unless another is given).
#include "engine/GameObject.h"
#include "engine/camera/Camera.h"

namespace Quorvane::Utilities {

class CameraDepthMode : public engine::MonoBehaviour {
  ENGINE_COMPONENT(CameraDepthMode, engine::MonoBehaviour, targetCamera, depthTextureMode)

  engine::Ref<engine::Camera> targetCamera;
  engine::DepthTextureMode depthTextureMode = engine::DepthTextureMode::Depth;

  void OnEnable() override { FillCamera(); }
  void Start() override { FillCamera(); }
  void FillCamera();
};

}  // namespace Quorvane::Utilities
