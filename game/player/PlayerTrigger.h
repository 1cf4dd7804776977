#pragma once
// What the runner's trigger touches, by the other collider's tag: gates, the middle area (its
// start, its gate, its end), money and the jackpot markers.
//
// After any gate contact gates are ignored for half a second of real time, so of two gates
// side by side only the first counts, and a locked gate blocks its neighbour as well.
#include "engine/Component.h"
#include "engine/async/Task.h"

namespace Project::Zarnick {

class CameraManager;
class MiddleAreaGate;
class PlayerMovement;
class PlayerSpawner;
class PlayerUpgrade;

class JackpotCube;

class PlayerTrigger : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PlayerTrigger, engine::MonoBehaviour)

  engine::Ref<CameraManager> _cameraManager;
  engine::Ref<PlayerUpgrade> _playerUpgrade;
  engine::Ref<PlayerSpawner> _playerSpawner;
  engine::Ref<PlayerMovement> _playerMovement;
  bool gateTriggerActive = true;
  engine::Ref<MiddleAreaGate> _middleAreaGate;  // the one the runner has entered

  static constexpr double kGateBlockSeconds = 0.5;
  static constexpr float kWinPanelDelaySeconds = 3.0f;  // real time, after the runner stops at the jackpot

  void InjectFields(engine::Container& c) override;
  void OnTriggerEnter(engine::Collider& other) override;

  void PlayerTriggerReset();
  // Ends the run at `cube`, as touching an intact cube does: also called by the jackpot row
  // when the runner passes its end with every cube broken. Once per level.
  void EndRun(JackpotCube* cube);
  engine::Task<void> DisableThePlayerCollider();

 private:
  bool runEnded = false;
  void GateContact(engine::Collider& other);
  void MiddleAreaGateContact(engine::Collider& other);
  void JackpotCubeContact(engine::Collider& other);
  void StopRunner();
  void StopShooting();
};

}  // namespace Project::Zarnick
