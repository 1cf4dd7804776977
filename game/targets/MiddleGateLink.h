#pragma once
// The middle area gate, where the build has it. Buttons reach it from collectables and from
// flights; until the gate itself is part of the game these paths have no gate to go to.
#if __has_include("targets/MiddleAreaGate.h")
#include "targets/GateSlider.h"
#include "targets/GateSockets.h"
#include "targets/MiddleAreaGate.h"
#define ZARNICK_HAS_MIDDLE_GATE 1
#else
#define ZARNICK_HAS_MIDDLE_GATE 0
#endif
