/*
 * Advances the engine by calling Engine::Frame with one fixed step, for a count, a duration or
 * until a condition holds.
 */
#include "engine/HeadlessHost.h"

#include <cmath>

#include "engine/Application.h"
#include "engine/Engine.h"

namespace engine {

HeadlessHost::HeadlessHost(float dt) : dt_(dt > 0 ? dt : 1.0f / 60.0f) { Application::isHeadless = true; }

void HeadlessHost::Step() { Engine::Frame(dt_); }

void HeadlessHost::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

void HeadlessHost::RunSeconds(float seconds) {
  // Subtracting 1e-4 absorbs float error: a quotient of 60.00001 gives 60 frames, while 60.5 gives
  // 61.
  int frames = static_cast<int>(std::ceil(seconds / dt_ - 1e-4f));
  RunFrames(frames);
}

bool HeadlessHost::RunUntil(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    Step();
    if (done()) return true;
  }
  return false;
}

}  // namespace engine
