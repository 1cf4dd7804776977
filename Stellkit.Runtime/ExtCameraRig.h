#pragma once
// Switching the rig to a virtual camera with a chosen blend time.
#include "engine/async/Task.h"
#include "engine/camera/CameraRig.h"

namespace Stellkit {

struct ExtCameraRig {
  // Makes `virtualCamera` the live one of its priority group, blending over `blendTime`
  // seconds (a cut when it is 0 or less), and completes when that time has passed.
  static engine::Task<void> MoveToTopOfPrioritySubqueue(engine::VirtualCamera* virtualCamera, float blendTime, bool unscaled);
};

}  // namespace Stellkit
