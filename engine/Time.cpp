/*
 * Steps the frame clocks by adding each dt to double totals, from which the float clocks are
 * rounded.
 */
#include "engine/Time.h"

#include <algorithm>

namespace engine {

// Leaves fixedDeltaTime and maximumDeltaTime as they are.
void Time::Reset() {
  deltaTime = unscaledDeltaTime = 0.0f;
  time = unscaledTime = 0.0f;
  timeAsDouble = unscaledTimeAsDouble = 0.0;
  timeScale = 1.0f;
  frameCount = 0;
  realtime_.store(0.0, std::memory_order_release);
}

void Time::Advance(float unscaledDt) {
  unscaledDt = std::clamp(unscaledDt, 0.0f, maximumDeltaTime);
  unscaledDeltaTime = unscaledDt;
  // A negative timeScale counts as 0, so scaled time stops rather than running back.
  deltaTime = unscaledDt * std::max(timeScale, 0.0f);
  unscaledTimeAsDouble += unscaledDt;
  timeAsDouble += deltaTime;
  unscaledTime = static_cast<float>(unscaledTimeAsDouble);
  time = static_cast<float>(timeAsDouble);
  ++frameCount;
  realtime_.store(unscaledTimeAsDouble, std::memory_order_release);
}

}  // namespace engine
