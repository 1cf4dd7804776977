/*
 * Raises a virtual camera within its priority group and then waits out the blend. Both checks run
 * before the brain is touched, so a failed call changes nothing.
 */
#include "ExtCameraRig.h"

#include <stdexcept>

#include "ExtTask.h"

namespace Stellkit {

engine::Task<void> ExtCameraRig::MoveToTopOfPrioritySubqueue(engine::VirtualCamera* virtualCamera, float blendTime,
                                                             bool unscaled) {
  engine::CameraBrain* brain = engine::CameraBrain::Active();
  if (!brain) throw std::runtime_error("ExtCameraRig.MoveToTopOfPrioritySubqueue: no active camera brain");
  if (!virtualCamera) throw std::invalid_argument("ExtCameraRig.MoveToTopOfPrioritySubqueue: no virtual camera");
  // This overwrites the brain's own default, so later blends use it too; a cut leaves the default
  // as it was.
  if (blendTime > 0) brain->DefaultBlend.Time = blendTime;
  virtualCamera->MoveToTopOfPrioritySubqueue();
  if (blendTime <= 0) {
    // Off and on again: the brain cuts to the live camera.
    brain->SetEnabled(false);
    brain->SetEnabled(true);
  }
  co_await Quorvane::ExtTask::WaitSeconds(blendTime, unscaled);
}

}  // namespace Stellkit
