#pragma once
// Moves the runner: it waits for the first touch of a level, then runs along its forward axis;
// horizontal drags steer it within the lane. Steering is relative: a drag across the whole
// screen width moves it `sensivity` world units, whatever the resolution.
#include "engine/Component.h"
#include "engine/Container.h"
#include "ui/CameraManager.h"

namespace Project::Zarnick {

class PlayerSpawner;

class PlayerMovement : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerMovement, engine::MonoBehaviour, DefaultXMin, DefaultStartSpeed, defaultSensivity, BounceBackSpeed)

  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<CameraManager> _cameraManager;

  float firstPos = 0.0f;     // pointer x at the last press or drag step, pixels
  float result = 0.0f;       // the last sideways step, world units
  float screenWidth = 0.0f;
  float DefaultXMin = 2.0f;  // lane half-width
  float DefaultStartSpeed = 8.0f;
  float defaultSensivity = 6.0f;
  float BounceBackSpeed = -15.0f;
  float sensivity = 0.0f;
  float speed = 0.0f;        // other components stop and restart the runner through it
  float xMin = 0.0f;
  bool firstTouch = true;    // this level's run has not started yet
  bool canControl = false;

  void InjectFields(engine::Container& c) override;
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnUpdate();
  void OnInputMouseDown(glm::vec3 mousePos);
  void OnInputMouseHold(glm::vec3 mousePos);
  void OnInputMouseUp(glm::vec3 mousePos);
  void BounceBack();
  void OnTriggerSpeedBumpObstacle(bool isTriggerEnter, bool isSlow, float multiplay);

  void PlayerMovementReset();
  void SetSpeed(float val, bool rightLeftMoveActive);
  // Stops the runner where it is (the middle gate, the jackpot). Only SetSpeed or the next
  // level's start lets it run again: a bounce or a speed zone timed before the stop does not.
  void Stop();
  bool IsStopped() const { return stopped; }
  void SetXMinValue(float newXValue) { xMin = newXValue; }

 private:
  bool stopped = false;
  int stops = 0;  // counts stops, so a restart scheduled before one can tell
};

}  // namespace Project::Zarnick
