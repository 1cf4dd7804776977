/*
 * Sorts the runner's contacts by the touched object's tag and passes them to the spawner, the
 * upgrades, the camera or the touched object itself. The middle area works as a sequence: its
 * start stops the shooting, its gate stops the runner and lets the spawner build the second row,
 * and its end closes the gate and shoots again. Two flags filter contacts, one shut for a moment
 * after a gate and one set when the run ends; PlayerTriggerReset restores both for another run.
 */
#include "player/PlayerTrigger.h"

#include "ExtTask.h"
#include "engine/Container.h"
#include "engine/GameObject.h"
#include "engine/async/Delay.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tweens.h"
#include "flow/Signals.h"
#include "jackpot/JackpotCube.h"
#include "jackpot/Money.h"
#include "player/PlayerMovement.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerUpgrade.h"
#include "targets/Gate.h"
#include "targets/GateSlider.h"
#include "targets/MiddleAreaGate.h"
#include "ui/CameraManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(PlayerTrigger)

void PlayerTrigger::InjectFields(engine::Container& c) {
  engine::InjectInto(c, _cameraManager);
  engine::InjectInto(c, _playerUpgrade);
  engine::InjectInto(c, _playerSpawner);
  engine::InjectInto(c, _playerMovement);
}

void PlayerTrigger::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject* touched = other.gameObject();
  if (touched->CompareTag("Gate")) {
    GateContact(other);
  } else if (touched->CompareTag("MiddleAreaStarterObj")) {
    // The marker is switched off at its first contact, so it cannot stop the shooting a second
    // time.
    touched->SetActive(false);
    StopShooting();
  } else if (touched->CompareTag("MiddleAreaGate")) {
    MiddleAreaGateContact(other);
  } else if (touched->CompareTag("MiddleAreaEndObj")) {
    touched->SetActive(false);
    if (_middleAreaGate) _middleAreaGate->CloseGate();
    if (_playerSpawner) _playerSpawner->StartShoot();
  } else if (touched->CompareTag("Money")) {
    if (auto* money = other.GetComponent<Money>()) money->Collect();
  } else if (touched->CompareTag("JackpotStartCameraChangeTrigger")) {
    touched->SetActive(false);
    if (_cameraManager) _cameraManager->CameraTransition(CameraType::JackpotFollow);
  } else if (touched->CompareTag("JackpotCube")) {
    JackpotCubeContact(other);
  }
}

// A tagged object without the component gives null: the run still ends, but no cube is stopped and
// no hand index is sent.
void PlayerTrigger::JackpotCubeContact(engine::Collider& other) {
  // The first intact cube the runner reaches ends the run (broken ones have no collider).
  EndRun(other.GetComponent<JackpotCube>());
}

void PlayerTrigger::EndRun(JackpotCube* cube) {
  if (runEnded) return;
  // Set before the signals are raised, so a listener that leads back into EndRun returns at once.
  runEnded = true;
  Signals::GameSignal::OnLevelDone_AllClickAnimStop().Raise();
  if (cube) cube->StopAction();
  StopRunner();
  StopShooting();
  if (cube) Signals::GameSignal::OnSetTriggerJackpotHandIndex().Raise(cube->transform(), cube->Index);
  if (_cameraManager) _cameraManager->CameraTransition(CameraType::JaackpotEnd);
  // The callback captures nothing, so it does not depend on this object still being there.
  engine::Tweens::DelayedCall(kWinPanelDelaySeconds, [] { Signals::GameSignal::StopOnFinish().Raise(); });
}

void PlayerTrigger::GateContact(engine::Collider& other) {
  if (!gateTriggerActive) return;
  // Started before the gate is examined, so even a tagged collider without a Gate begins the
  // pause.
  Quorvane::ExtTask::NoWait(DisableThePlayerCollider());
  Gate* gate = other.GetComponent<Gate>();
  if (!gate) return;
  if (gate->IsLock) {
    // Neither applied nor closed: the runner only breaks the boards away.
    gate->LockBreak();
    return;
  }
  if (gate->type == GateType::SocketPower) {
    if (gate->_gateSlider && _playerSpawner) _playerSpawner->PlayerTriggerWithSocketGate(gate->_gateSlider->GetFirstNumber());
  } else {
    if (_playerUpgrade) _playerUpgrade->PlayerTriggerWithGate(gate);
    // Hides everything under the collider's parent. A socket-power gate skips this and is only
    // closed.
    if (engine::Transform* holder = other.transform()->parent()) holder->gameObject()->SetActive(false);
  }
  gate->Close();
}

// A gate without a slider counts as 0, for which the spawner adds no sockets and restarts the
// runner immediately.
void PlayerTrigger::MiddleAreaGateContact(engine::Collider& other) {
  MiddleAreaGate* gate = other.GetComponent<MiddleAreaGate>();
  // Without its gate nothing would restart the runner: leave it running.
  if (!gate) return;
  _middleAreaGate = gate;
  StopRunner();
  gate->ColliderDeactive();
  // The spawner restarts the runner once the second row's sockets are in place.
  if (_playerSpawner)
    _playerSpawner->SpawnMiddleSocket(gate->GateSlider ? gate->GateSlider->GetFirstNumber() : 0, gate->transform());
}

void PlayerTrigger::StopRunner() {
  if (_playerMovement) _playerMovement->Stop();
}

// Writes the same two fields as the spawner's StopShoot, so a change to what stopping means has to
// be made in both places.
void PlayerTrigger::StopShooting() {
  if (!_playerSpawner) return;
  _playerSpawner->runtimeShooterTime = 0.0f;
  _playerSpawner->NumberShootStart = false;
}

void PlayerTrigger::PlayerTriggerReset() {
  gateTriggerActive = true;
  runEnded = false;
  _middleAreaGate = nullptr;
}

// A gate touched 0.3 s after the first is dropped and does not lengthen the wait, because
// GateContact returns before starting another; one touched after 0.6 s counts.
engine::Task<void> PlayerTrigger::DisableThePlayerCollider() {
  gateTriggerActive = false;
  // The frame outlives nothing: after the wait only the weak link is touched.
  engine::Ref<PlayerTrigger> self(this);
  co_await engine::Delay(kGateBlockSeconds);
  if (self) self->gateTriggerActive = true;
}

}  // namespace Project::Zarnick
