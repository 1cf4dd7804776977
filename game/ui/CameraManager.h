#pragma once
// Chooses the live virtual camera by priority (the rig blends with its default blend) and
// moves the follow camera in when a run starts and back out when the runner is reset.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/camera/CameraRig.h"
#include "ui/CameraType.h"

namespace Project::Zarnick {

class CameraManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(CameraManager, engine::MonoBehaviour, PlayerFollow, JackpotFollow, JackpotEndFocus)

  engine::Ref<engine::VirtualCamera> PlayerFollow;     // behind the runner, follow-offset body
  engine::Ref<engine::VirtualCamera> JackpotFollow;    // the approach to the jackpot row
  engine::Ref<engine::VirtualCamera> JackpotEndFocus;  // the end of the jackpot row

  static constexpr int kLivePriority = 10;
  static constexpr float kFollowFar = -6.5f;
  static constexpr float kFollowNear = -5.5f;

  void CameraTransition(CameraType cameraType);
  void PlayerFollowCamera(bool isLevelStarted);
};

}  // namespace Project::Zarnick
