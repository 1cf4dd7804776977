/*
 * Defines the accessors behind which the components reach their shared channels. Each accessor
 * holds its own function-local static, so a channel is built on the first call to that accessor,
 * whichever side calls first. Subscribers and raisers therefore meet on one object without
 * depending on the initialisation order of source files.
 */
#include "flow/Signals.h"

// The types after the name become the signal's arguments, so a trailing int yields Signal<int> and
// none yields Signal<>. They must match the header's declaration or the definition won't compile.
#define ZARNICK_CHANNEL(Hub, Name, ...)     \
  engine::Signal<__VA_ARGS__>& Hub::Name() { \
    static engine::Signal<__VA_ARGS__> s;    \
    return s;                                \
  }

namespace Signals {

ZARNICK_CHANNEL(GameSignal, StopOnFinish)
ZARNICK_CHANNEL(GameSignal, OnNextLevel)
ZARNICK_CHANNEL(GameSignal, OnLevelPlayClick_UpgradeButtonsDisable)
ZARNICK_CHANNEL(GameSignal, OnPlayerMoveStart_CollectableDistanceCalculate, Project::Zarnick::PlayerMovement*)
ZARNICK_CHANNEL(GameSignal, OnPlayerBounceBack)
ZARNICK_CHANNEL(GameSignal, OnTriggerSpeedBumpObstacle, bool, bool, float)
ZARNICK_CHANNEL(GameSignal, OnAllMoneyReturnToPool)
ZARNICK_CHANNEL(GameSignal, OnLevelLoadAndCalculateHighScore)
ZARNICK_CHANNEL(GameSignal, OnSetTriggerJackpotHandIndex, engine::Transform*, int)
ZARNICK_CHANNEL(GameSignal, OnLevelDone_AllClickAnimStop)
ZARNICK_CHANNEL(DataSignal, OnShowCurrency)
ZARNICK_CHANNEL(InputSignals, OnUpdate)
ZARNICK_CHANNEL(InputSignals, OnInputMouseDown, glm::vec3)
ZARNICK_CHANNEL(InputSignals, OnInputMouseHold, glm::vec3)
ZARNICK_CHANNEL(InputSignals, OnInputMouseUp, glm::vec3)
ZARNICK_CHANNEL(GateSignals, CollectableButtonClick_IncreaseSliderMiddleGate, int)
ZARNICK_CHANNEL(HapticSignals, OnSoftHaptic)
ZARNICK_CHANNEL(HapticSignals, OnMediumHaptic)
ZARNICK_CHANNEL(HapticSignals, OnHardHaptic)
ZARNICK_CHANNEL(GameAnalyticsSignals, OnRunnerLevelStartAnalytic)
ZARNICK_CHANNEL(GameAnalyticsSignals, OnRunnerLevelSuccessAnalytic)

}  // namespace Signals
