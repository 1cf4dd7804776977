/*
 * Applies the chosen depth-texture mode to a camera, looking one up on the same object when none
 * is assigned.
 */
#include "ui/CameraDepthMode.h"

namespace Quorvane::Utilities {

ENGINE_REGISTER_TYPE(CameraDepthMode)

void CameraDepthMode::FillCamera() {
  if (!targetCamera) targetCamera = GetComponent<engine::Camera>();
  if (targetCamera) targetCamera->depthTextureMode = depthTextureMode;
}

}  // namespace Quorvane::Utilities
