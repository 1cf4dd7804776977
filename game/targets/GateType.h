#pragma once
// What a gate changes when the runner passes it, and its sign.
namespace Project::Zarnick {

enum class GateType : int {
  FireRate = 0,
  Range = 1,
  SocketPower = 2,
};

enum class GatePositiveOrNegative : int {
  Positive = 0,
  Negative = 1,
};

}  // namespace Project::Zarnick

#include "engine/Reflection.h"
ENGINE_ENUM_NAMES(Project::Zarnick::GateType, FireRate, Range, SocketPower)
ENGINE_ENUM_NAMES(Project::Zarnick::GatePositiveOrNegative, Positive, Negative)
