/*
 * Turns queued pointer and finger events into the button, mouse and touch state that the getters
 * report for a frame. InputBackend files events into one batch per coming frame, and Sample, run
 * from the input stage hook, consumes the front batch and applies its events in order. One finger
 * at a time also drives button 0 and the mouse position, so code that reads only the mouse
 * responds to touch as well.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/Engine.h"

namespace engine {
namespace {

int g_primaryFinger = -1;          // the finger that drives button 0, -1 when none
// An id stays here until its finger lifts, so turning multi-touch back on does not revive a finger
// already down.
std::vector<int> g_ignoredFingers;  // fingers put down while multi-touch was off

bool ValidButton(int button) { return button >= 0 && button < Input::kButtonCount; }

// Sampling is step 2 of every frame; registered when the engine library loads.
const bool g_registered [[maybe_unused]] = [] {
  Engine::AddStageHook(FrameStage::Input, [] { Input::Sample(); }, -100);
  return true;
}();

}  // namespace

bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && buttons_[button].down; }
bool Input::GetMouseButton(int button) { return ValidButton(button) && buttons_[button].held; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && buttons_[button].up; }

Touch Input::GetTouch(int index) {
  if (index < 0 || index >= touchCount()) return {};
  return touches_[static_cast<size_t>(index)];
}

void Input::Sample() {
  // Edges are cleared before the check for an empty queue, so down and up last one sample even
  // when no input follows.
  for (auto& b : buttons_) b.down = b.up = false;
  // An ended touch stays listed for the frame in which it ended and is dropped at the next sample.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : touches_) t.phase = TouchPhase::Stationary;
  if (InputBackend::pending_.empty()) return;

  std::vector<InputBackend::Event> batch = std::move(InputBackend::pending_.front());
  InputBackend::pending_.pop_front();

  auto press = [](int button, glm::vec2 p) {
    PointerButtonState& b = buttons_[button];
    // Only a change of state makes an edge, so pressing a held button again does not report a
    // second down.
    if (!b.held) {
      b.held = true;
      b.down = true;
    }
    mousePosition = {p, 0.0f};
  };
  auto release = [](int button, glm::vec2 p) {
    PointerButtonState& b = buttons_[button];
    if (b.held) {
      b.held = false;
      b.up = true;
    }
    mousePosition = {p, 0.0f};
  };
  auto findTouch = [](int id) {
    return std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.fingerId == id; });
  };
  auto ignored = [](int id) { return std::find(g_ignoredFingers.begin(), g_ignoredFingers.end(), id) != g_ignoredFingers.end(); };

  using K = InputBackend::Kind;
  for (const auto& e : batch) {
    switch (e.kind) {
      case K::Press:
        if (ValidButton(e.id)) press(e.id, e.position);
        break;
      case K::Release:
        if (ValidButton(e.id)) release(e.id, e.position);
        break;
      case K::Move: mousePosition = {e.position, 0.0f}; break;
      case K::FingerDown: {
        if (findTouch(e.id) != touches_.end() || ignored(e.id)) break;
        // A finger lifted earlier in this batch is still listed, so its phase has to be checked
        // before it counts as down.
        const bool othersDown = std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) {
          return t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        });
        if (!multiTouchEnabled && othersDown) {
          g_ignoredFingers.push_back(e.id);
          break;
        }
        touches_.push_back({e.id, e.position, TouchPhase::Began});
        // When the primary finger lifts, fingers already down do not take over; the next new one
        // does.
        if (g_primaryFinger < 0) {
          g_primaryFinger = e.id;
          press(0, e.position);
        }
        break;
      }
      case K::FingerMove: {
        auto it = findTouch(e.id);
        if (it == touches_.end()) break;
        it->position = e.position;
        // A finger that lands and moves in one batch keeps Began, so its start is not lost.
        if (it->phase == TouchPhase::Stationary) it->phase = TouchPhase::Moved;
        if (e.id == g_primaryFinger) mousePosition = {e.position, 0.0f};
        break;
      }
      case K::FingerUp: {
        std::erase(g_ignoredFingers, e.id);
        auto it = findTouch(e.id);
        if (it == touches_.end()) break;
        it->position = e.position;
        it->phase = TouchPhase::Ended;
        if (e.id == g_primaryFinger) {
          g_primaryFinger = -1;
          release(0, e.position);
        }
        break;
      }
    }
  }
}

void Input::Reset() {
  for (auto& b : buttons_) b = PointerButtonState{};
  touches_.clear();
  mousePosition = glm::vec3(0.0f);
  multiTouchEnabled = true;
  g_primaryFinger = -1;
  g_ignoredFingers.clear();
  InputBackend::pending_.clear();
  InputBackend::lastPosition_ = glm::vec2(0.0f);
}

// ---------------------------------------------------------------- backend
void InputBackend::Push(Event e, int framesAhead) {
  const size_t slot = static_cast<size_t>(std::max(framesAhead, 0));
  // Gaps are filled with empty batches, each of which uses up one sample: an event pushed 2 ahead
  // onto an empty queue is applied by the third Sample.
  if (pending_.size() <= slot) pending_.resize(slot + 1);
  pending_[slot].push_back(e);
  lastPosition_ = e.position;
}

void InputBackend::Press(int button, glm::vec2 p, int ahead) { Push({Kind::Press, button, p}, ahead); }
void InputBackend::Release(int button, glm::vec2 p, int ahead) { Push({Kind::Release, button, p}, ahead); }
// Uses the position of the last event pushed, which may not have been sampled yet.
void InputBackend::Release(int button, int ahead) { Push({Kind::Release, button, lastPosition_}, ahead); }
void InputBackend::MoveTo(glm::vec2 p, int ahead) { Push({Kind::Move, 0, p}, ahead); }
void InputBackend::FingerDown(int id, glm::vec2 p, int ahead) { Push({Kind::FingerDown, id, p}, ahead); }
void InputBackend::FingerMove(int id, glm::vec2 p, int ahead) { Push({Kind::FingerMove, id, p}, ahead); }
void InputBackend::FingerUp(int id, glm::vec2 p, int ahead) { Push({Kind::FingerUp, id, p}, ahead); }

void InputBackend::ReleaseAll() {
  const glm::vec2 p(Input::mousePosition);
  // Releasing a button that is not held gives no up edge, so all of them can be sent.
  for (int b = 0; b < Input::kButtonCount; ++b) Push({Kind::Release, b, p}, 0);
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    Push({Kind::FingerUp, t.fingerId, t.position}, 0);
  }
}

void InputBackend::Tap(glm::vec2 p, int holdFrames, int ahead) {
  Press(0, p, ahead);
  // With holdFrames 0 both events share a batch, so that frame reports down and up but not held.
  Release(0, p, ahead + std::max(holdFrames, 0));
}

void InputBackend::Drag(glm::vec2 from, glm::vec2 to, int frames, int ahead) {
  // At least one move is sent. With 4 frames from x 0 to 100, the moves reach 25, 50, 75 and 100
  // on frames 1 to 4 after the press, and the release comes on frame 5.
  frames = std::max(frames, 1);
  Press(0, from, ahead);
  for (int i = 1; i <= frames; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(frames);
    MoveTo(from + (to - from) * f, ahead + i);
  }
  Release(0, to, ahead + frames + 1);
}

}  // namespace engine
