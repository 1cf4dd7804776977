#pragma once
// Drives the frame without a window at a fixed dt. Every clock is simulated, so a run with
// the same seed and input repeats bit for bit.
#include <functional>

namespace engine {

class HeadlessHost {
 public:
  explicit HeadlessHost(float dt = 1.0f / 60.0f);
  void Step();                       // one frame
  void RunFrames(int frames);
  void RunSeconds(float seconds);    // unscaled
  // Runs until `done` returns true (checked after each frame) or `maxFrames` pass.
  bool RunUntil(const std::function<bool()>& done, int maxFrames);
  float dt() const { return dt_; }

 private:
  float dt_;
};

}  // namespace engine
