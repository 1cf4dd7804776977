/*
 * Turns the runner's trigger contacts into game signals. A bounce-back obstacle raises its signal
 * on entry and counts down, while a zone raises a paired enter and leave signal guarded by
 * isTrigger.
 */
#include "targets/Obstacle.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(Obstacle)

using Signals::GameSignal;

bool Obstacle::IsZone() const {
  return ObstacleType == Project::Zarnick::ObstacleType::SlowDownObstacle ||
         ObstacleType == Project::Zarnick::ObstacleType::FastObstacle;
}

void Obstacle::OnTriggerEnter(engine::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (ObstacleType == Project::Zarnick::ObstacleType::BackBounceObstacle) {
    GameSignal::OnPlayerBounceBack().Raise();
    // The signal has already gone out, so the last bounce still throws the runner back. With Count
    // 2, the first contact leaves 1 and the second reaches 0 and may hide the object. A Count that
    // starts at 0 drops to -1 and is set back to 0, so the first contact already counts as the
    // last.
    Count -= 1;
    if (Count <= 0) {
      Count = 0;
      if (WillItDisappear) gameObject()->SetActive(false);
    }
    return;
  }
  // A second contact while inside (another collider of the runner) changes nothing.
  if (!IsZone() || isTrigger) return;
  isTrigger = true;
  GameSignal::OnTriggerSpeedBumpObstacle().Raise(true, ObstacleType == Project::Zarnick::ObstacleType::SlowDownObstacle,
                                                 Multiplay);
}

void Obstacle::OnTriggerExit(engine::Collider& other) {
  if (!other.gameObject()->CompareTag("Player")) return;
  if (!IsZone() || !isTrigger) return;
  // Cleared before the signal, so a later entry is reported again.
  isTrigger = false;
  GameSignal::OnTriggerSpeedBumpObstacle().Raise(false, false, Multiplay);
}

}  // namespace Project::Zarnick
