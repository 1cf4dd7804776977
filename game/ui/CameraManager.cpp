/*
 * Switches between virtual cameras by rewriting their priorities, and slides the follow camera
 * along z with a half-second tween.
 */
#include "ui/CameraManager.h"

#include "engine/tween/Tweens.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(CameraManager)

void CameraManager::CameraTransition(CameraType cameraType) {
  // Each call sets all three priorities, so the previous live camera falls to 0 as the new one
  // gets 10. An unassigned camera is skipped.
  auto set = [](engine::VirtualCamera* cam, bool live) {
    if (cam) cam->Priority = live ? kLivePriority : 0;
  };
  set(PlayerFollow, cameraType == CameraType::PlayerFollow);
  set(JackpotFollow, cameraType == CameraType::JackpotFollow);
  set(JackpotEndFocus, cameraType == CameraType::JaackpotEnd);
}

void CameraManager::PlayerFollowCamera(bool isLevelStarted) {
  engine::VirtualCamera* cam = PlayerFollow;
  if (!cam) return;
  const float from = isLevelStarted ? kFollowFar : kFollowNear;
  const float to = isLevelStarted ? kFollowNear : kFollowFar;
  // Always from the fixed start: a reversal mid-way starts over, and the later tween wins.
  engine::Tweens::To([from] { return from; },
                     [ref = engine::Ref<engine::VirtualCamera>(cam)](float z) {
                       // The tween outlives this call, so it holds a Ref and checks it on each
                       // step. Only z changes, from -6.5 to -5.5 at a run's start and the reverse
                       // on reset.
                       if (ref) ref->GetFollowOffsetBody()->FollowOffset.z = z;
                     },
                     to, 0.5f)
      .SetEase(engine::Ease::Linear)
      .SetTarget(cam);
}

}  // namespace Project::Zarnick
