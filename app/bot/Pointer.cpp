/*
 * Holds scheduled pointer events in a queue sorted by frame, passes those that are due to the
 * input backend, and keeps a record of what was delivered. The held flag and position follow the
 * schedule, not the delivery: after a tap at frame 10 held for 2 frames, the pointer already
 * counts as lifted, though its release is due at 12.
 */
#include "bot/Pointer.h"

#include <algorithm>

#include "engine/input/Input.h"

namespace zarnick::app {

void Pointer::Add(RecordedEvent e) {
  // Keep frame order; events of one frame keep their scheduling order.
  auto at =
      std::upper_bound(pending_.begin(), pending_.end(), e.frame, [](int64_t f, const RecordedEvent& x) { return f < x.frame; });
  pending_.insert(at, e);
  if (e.kind == RecordedEvent::Kind::Press) held_ = true;
  if (e.kind == RecordedEvent::Kind::Release) held_ = false;
  position_ = {e.x, e.y};
}

void Pointer::Press(glm::vec2 p, int64_t frame) { Add({frame, RecordedEvent::Kind::Press, p.x, p.y}); }
void Pointer::Release(glm::vec2 p, int64_t frame) { Add({frame, RecordedEvent::Kind::Release, p.x, p.y}); }
void Pointer::Move(glm::vec2 p, int64_t frame) { Add({frame, RecordedEvent::Kind::Move, p.x, p.y}); }
void Pointer::Tap(glm::vec2 p, int64_t frame, int holdFrames) {
  // At least one frame apart, so a press and its release never share a frame.
  Press(p, frame);
  Release(p, frame + std::max(holdFrames, 1));
}

void Pointer::Feed(int64_t frame) {
  while (!pending_.empty() && pending_.front().frame <= frame) {
    RecordedEvent e = pending_.front();
    pending_.pop_front();
    // An event delivered late is recorded under the frame that really received it.
    e.frame = frame;
    const glm::vec2 p(e.x, e.y);
    switch (e.kind) {
      case RecordedEvent::Kind::Press: engine::InputBackend::Press(0, p); break;
      case RecordedEvent::Kind::Release: engine::InputBackend::Release(0, p); break;
      case RecordedEvent::Kind::Move: engine::InputBackend::MoveTo(p); break;
    }
    fed_.push_back(e);
  }
}

// The queue is sorted, so its last event alone tells whether anything is still due at this frame
// or later.
bool Pointer::Idle(int64_t frame) const { return pending_.empty() || pending_.back().frame < frame; }

// The events must already be in frame order: they are not sorted here, and Feed stops at the first
// one not yet due.
void Pointer::Load(std::vector<RecordedEvent> events) {
  pending_.assign(events.begin(), events.end());
  fed_.clear();
}

}  // namespace zarnick::app
