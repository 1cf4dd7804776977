#include "player/PlayerMovement.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "player/PlayerSpawner.h"
#include "targets/ExtensionMethods.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerMovement)

using Signals::GameSignal;
using Signals::InputSignals;

void PlayerMovement::InjectFields(engine::Container& c) {
  engine::InjectInto(c, _playerSpawner);
  engine::InjectInto(c, _cameraManager);
}

void PlayerMovement::Awake() {
  xMin = DefaultXMin;
  sensivity = defaultSensivity;
}

void PlayerMovement::Start() {
  screenWidth = static_cast<float>(engine::Screen::width);
  sensivity = defaultSensivity;
  speed = 0.0f;
}

void PlayerMovement::OnEnable() {
  InputSignals::OnUpdate().AddListener(this, &PlayerMovement::OnUpdate);
  InputSignals::OnInputMouseDown().AddListener(this, &PlayerMovement::OnInputMouseDown);
  InputSignals::OnInputMouseHold().AddListener(this, &PlayerMovement::OnInputMouseHold);
  InputSignals::OnInputMouseUp().AddListener(this, &PlayerMovement::OnInputMouseUp);
  GameSignal::OnPlayerBounceBack().AddListener(this, &PlayerMovement::BounceBack);
  GameSignal::OnTriggerSpeedBumpObstacle().AddListener(this, &PlayerMovement::OnTriggerSpeedBumpObstacle);
}

void PlayerMovement::OnDisable() {
  InputSignals::OnUpdate().RemoveListener(this, &PlayerMovement::OnUpdate);
  InputSignals::OnInputMouseDown().RemoveListener(this, &PlayerMovement::OnInputMouseDown);
  InputSignals::OnInputMouseHold().RemoveListener(this, &PlayerMovement::OnInputMouseHold);
  InputSignals::OnInputMouseUp().RemoveListener(this, &PlayerMovement::OnInputMouseUp);
  GameSignal::OnPlayerBounceBack().RemoveListener(this, &PlayerMovement::BounceBack);
  GameSignal::OnTriggerSpeedBumpObstacle().RemoveListener(this, &PlayerMovement::OnTriggerSpeedBumpObstacle);
}

void PlayerMovement::OnUpdate() {
  engine::Transform* t = transform();
  t->SetPosition(t->position() + t->forward() * (speed * engine::Time::deltaTime));
}

void PlayerMovement::OnInputMouseDown(glm::vec3 mousePos) {
  firstPos = mousePos.x;
  if (!firstTouch) return;
  // A press on a menu button does not start the run.
  if (ExtensionMethods::IsPointerOverUIObject()) return;

  SetSpeed(DefaultStartSpeed, true);
  firstTouch = false;
  Signals::GameAnalyticsSignals::OnRunnerLevelStartAnalytic().Raise();
  GameSignal::OnLevelPlayClick_UpgradeButtonsDisable().Raise();
  GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().Raise(this);
  if (_cameraManager) _cameraManager->PlayerFollowCamera(true);
  if (_playerSpawner) _playerSpawner->StartShoot();
}

void PlayerMovement::OnInputMouseHold(glm::vec3 mousePos) {
  if (!canControl) {
    // The finger's reference follows it while steering is off, so the drag made during a
    // stop is not applied all at once when control comes back.
    firstPos = mousePos.x;
    return;
  }
  // A zero width would divide by zero; such a screen has nothing to drag across.
  result = screenWidth > 0.0f ? (mousePos.x - firstPos) / screenWidth * sensivity : 0.0f;
  firstPos = mousePos.x;
  engine::Transform* t = transform();
  glm::vec3 p = t->position();
  p.x = std::clamp(p.x + result, -xMin, xMin);
  t->SetPosition(p);
}

void PlayerMovement::OnInputMouseUp(glm::vec3) {
  if (!canControl) return;
  result = 0.0f;
  firstPos = 0.0f;
}

void PlayerMovement::BounceBack() {
  if (stopped) return;
  // Both steps belong to the run as it was when the bounce began: a stop in between ends them.
  const int at = stops;
  engine::Tweens::To([this] { return speed; },
                     [this, at](float v) {
                       if (at == stops) speed = v;
                     },
                     BounceBackSpeed, 0.2f)
      .SetEase(engine::Ease::Linear)
      .SetTarget(this);
  // The restart runs on real time, so the secondary button's double speed does not shorten it.
  engine::Tweens::DelayedCall(
      0.35f,
      [this, at] {
        if (at != stops) return;
        canControl = true;
        speed = DefaultStartSpeed;
      },
      true)
      .SetTarget(this);
}

void PlayerMovement::OnTriggerSpeedBumpObstacle(bool isTriggerEnter, bool isSlow, float multiplay) {
  if (stopped) return;
  if (!isTriggerEnter) {
    speed = DefaultStartSpeed;
    return;
  }
  if (isSlow) speed /= multiplay;
  else speed *= multiplay;
}

void PlayerMovement::PlayerMovementReset() {
  xMin = DefaultXMin;
  transform()->SetPositionAndRotation(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  firstTouch = true;
  canControl = false;
  sensivity = defaultSensivity;
  // A new level: whatever was scheduled for the last run is over.
  stopped = false;
  ++stops;
}

void PlayerMovement::SetSpeed(float val, bool rightLeftMoveActive) {
  canControl = rightLeftMoveActive;
  speed = val;
  stopped = false;
}

void PlayerMovement::Stop() {
  speed = 0.0f;
  canControl = false;
  stopped = true;
  ++stops;
}

}  // namespace Project::Zarnick
