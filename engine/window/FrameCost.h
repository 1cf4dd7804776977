#pragma once
// What one windowed frame cost: draw calls issued, and the main thread's CPU time spent inside
// the GL driver (submitting draws, the overlay's draws, reading pixels back, swapping buffers).
// The rest of the thread's CPU time in the frame is the game's own. Thread CPU time leaves out
// the software rasteriser's worker threads and any time spent waiting, so neither inflates
// the game's share.
#include <time.h>

namespace engine::window {

struct FrameCost {
  int drawCalls = 0;       // the renderer's and the overlay's together
  int overlayDrawCalls = 0;
  double driverCpuMs = 0;  // main-thread CPU inside GL submission and the swap
};

// CPU time of the calling thread, in milliseconds.
inline double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace engine::window
