/*
 * Orders the log severities from DEBUG to FATAL and names them for reflection.
 */
#pragma once
#include "engine/Reflection.h"

namespace Quorvane {

enum class LogLevel { DEBUG = 0, WARNING = 1, ERROR = 2, FATAL = 3 };

}  // namespace Quorvane

ENGINE_ENUM_NAMES(Quorvane::LogLevel, DEBUG, WARNING, ERROR, FATAL)
