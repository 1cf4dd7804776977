#pragma once
// The bot's finger: gestures laid out on absolute frames, handed to the input backend at the
// start of each frame (before the frame samples its input) and written down as they go, so the
// record of a run is exactly what the game was fed. A replay feeds recorded events the same way.
#include <cstdint>
#include <deque>
#include <glm/vec2.hpp>
#include <vector>

#include "bot/Record.h"

namespace zarnick::app {

class Pointer {
 public:
  void Press(glm::vec2 p, int64_t frame);
  void Release(glm::vec2 p, int64_t frame);
  void Move(glm::vec2 p, int64_t frame);
  void Tap(glm::vec2 p, int64_t frame, int holdFrames = 2);

  // Feeds the events of `frame` to the input backend and appends them to what was fed.
  void Feed(int64_t frame);
  bool Idle(int64_t frame) const;  // nothing scheduled from `frame` on
  bool held() const { return held_; }
  glm::vec2 position() const { return position_; }

  void Load(std::vector<RecordedEvent> events);  // a replay: these instead of gestures
  const std::vector<RecordedEvent>& fed() const { return fed_; }

 private:
  void Add(RecordedEvent e);
  std::deque<RecordedEvent> pending_;  // in frame order, stable within a frame
  std::vector<RecordedEvent> fed_;
  bool held_ = false;  // after every scheduled event
  glm::vec2 position_{0.0f};
};

}  // namespace zarnick::app
