#pragma once
// Frame time over the last frames, for the debug console: the mean frame time, the frames per
// second it gives, and the slowest frame of the window (what a player feels as a hitch).
#include <algorithm>
#include <array>
#include <cstddef>

namespace engine::window {

class FrameStats {
 public:
  static constexpr size_t kFrames = 60;

  void Add(float seconds) {
    if (!(seconds > 0.0f)) return;  // the first frame, a paused clock: nothing to learn
    times_[next_] = seconds;
    next_ = (next_ + 1) % kFrames;
    count_ = std::min(count_ + 1, kFrames);
  }
  size_t count() const { return count_; }
  float MeanMs() const {
    if (count_ == 0) return 0.0f;
    float sum = 0.0f;
    for (size_t i = 0; i < count_; ++i) sum += times_[i];
    return 1000.0f * sum / static_cast<float>(count_);
  }
  float Fps() const {
    const float ms = MeanMs();
    return ms > 0.0f ? 1000.0f / ms : 0.0f;
  }
  float WorstMs() const {
    float worst = 0.0f;
    for (size_t i = 0; i < count_; ++i) worst = std::max(worst, times_[i]);
    return 1000.0f * worst;
  }

 private:
  std::array<float, kFrames> times_{};
  size_t next_ = 0;
  size_t count_ = 0;
};

}  // namespace engine::window
