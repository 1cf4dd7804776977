#pragma once
// What a plain obstacle does to the runner that runs into it.
namespace Project::Zarnick {

enum class ObstacleType : int {
  BackBounceObstacle = 0,
  SlowDownObstacle = 1,
  FastObstacle = 2,
};

}  // namespace Project::Zarnick

#include "engine/Reflection.h"
ENGINE_ENUM_NAMES(Project::Zarnick::ObstacleType, BackBounceObstacle, SlowDownObstacle, FastObstacle)
