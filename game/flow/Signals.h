#pragma once
// The game's static event channels, grouped in six hubs. Every channel exists once for the
// process, created on first use of its hub and never replaced. Components subscribe in their
// enabling step and unsubscribe the same (object, handler) pairs in their disabling step.
#include <glm/vec3.hpp>

#include "engine/Signal.h"
#include "engine/Transform.h"

namespace Project::Zarnick {
class PlayerMovement;
}

namespace Signals {

using engine::Signal;

struct GameSignal {
  static Signal<>& StopOnFinish();
  static Signal<>& OnNextLevel();
  static Signal<>& OnLevelPlayClick_UpgradeButtonsDisable();
  static Signal<Project::Zarnick::PlayerMovement*>& OnPlayerMoveStart_CollectableDistanceCalculate();
  static Signal<>& OnPlayerBounceBack();
  static Signal<bool, bool, float>& OnTriggerSpeedBumpObstacle();  // isTriggerEnter, isSlow, multiplay
  static Signal<>& OnAllMoneyReturnToPool();
  static Signal<>& OnLevelLoadAndCalculateHighScore();
  static Signal<engine::Transform*, int>& OnSetTriggerJackpotHandIndex();  // jackpotTargetTransform, index
  static Signal<>& OnLevelDone_AllClickAnimStop();
};

struct DataSignal {
  static Signal<>& OnShowCurrency();
};

struct InputSignals {
  static Signal<>& OnUpdate();
  static Signal<glm::vec3>& OnInputMouseDown();
  static Signal<glm::vec3>& OnInputMouseHold();
  static Signal<glm::vec3>& OnInputMouseUp();
};

struct GateSignals {
  static Signal<int>& CollectableButtonClick_IncreaseSliderMiddleGate();
};

struct HapticSignals {
  static Signal<>& OnSoftHaptic();
  static Signal<>& OnMediumHaptic();
  static Signal<>& OnHardHaptic();
};

struct GameAnalyticsSignals {
  static Signal<>& OnRunnerLevelStartAnalytic();
  static Signal<>& OnRunnerLevelSuccessAnalytic();
};

}  // namespace Signals
