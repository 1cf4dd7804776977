#pragma once
// A plain obstacle on the track, seen by the runner through its trigger. A bounce-back
// obstacle throws the runner back (and may wear out); slow-down and fast zones change its
// speed while it is inside, with one signal when it enters and one when it leaves.
#include "engine/Component.h"
#include "targets/ObstacleType.h"

namespace Project::Zarnick {

class Obstacle : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Obstacle, engine::MonoBehaviour, ObstacleType, Multiplay, WillItDisappear, Count, isTrigger)

  Project::Zarnick::ObstacleType ObstacleType = Project::Zarnick::ObstacleType::BackBounceObstacle;
  float Multiplay = 1.0f;        // speed factor of a zone
  bool WillItDisappear = false;  // a bounce-back obstacle goes when its count runs out
  int Count = 0;                 // bounce-backs left
  bool isTrigger = false;        // the runner is inside this zone

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  bool IsZone() const;
};

}  // namespace Project::Zarnick
