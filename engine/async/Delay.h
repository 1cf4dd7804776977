#pragma once
// Delays on the platform's timer. The timer runs on the engine's unscaled clock
// (Time::realtimeSinceStartup, advanced by the frame), never on the wall clock, so a headless
// run with simulated clocks repeats its waits exactly like its frames.
//
// The timer is checked once per frame, right after the clocks advance. A delay that is due,
// or whose stop token has been triggered, is ended by an action posted to the main thread, so
// its waiters go on in that frame's drain step (and a wait that re-checks after each delay
// checks at most once per frame).
#include <cstdint>
#include <stop_token>

#include "engine/async/Task.h"

namespace engine {

// Completed at once when `seconds` <= 0; cancelled at once when `token` is already triggered.
Task<void> Delay(double seconds, std::stop_token token = {});

class DelayTimer {
 public:
  static void Tick();      // main thread; the frame calls it (registered on first use)
  static size_t Pending();
  static void Clear();     // drops every pending delay (their waiters are torn down)
};

}  // namespace engine
