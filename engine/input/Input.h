#pragma once
// Pointer input as the game reads it: two mouse buttons (0 primary, 1 secondary), each
// pressed / held / released per frame, the pointer position in pixels (origin bottom-left,
// z 0), and touches, where the first finger stands in for the primary button.
//
// Hosts never write this state directly: they hand events to InputBackend, and frame step 2
// (Input::Sample) folds the events that arrived since the last frame into this frame's state.
// So a press and a release that fall into one frame still give one "down" and one "up", and
// every edge is visible for exactly one frame.
#include <cstdint>
#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

struct PointerButtonState {
  bool held = false, down = false, up = false;
};

class Input {
 public:
  static constexpr int kButtonCount = 3;  // 0 primary, 1 secondary, 2 middle

  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);

  // Pointer position in screen pixels, origin bottom-left, z 0: the mouse, or the first touch.
  static inline glm::vec3 mousePosition{0.0f};
  // When off, only the first finger counts: further fingers are neither listed nor felt.
  static inline bool multiTouchEnabled = true;

  static int touchCount() { return static_cast<int>(touches_.size()); }
  static Touch GetTouch(int index);  // a default touch for an index outside 0..touchCount-1

  // Frame step 2. Public for hosts that drive their own loop and for tests.
  static void Sample();
  // Forgets every state and every queued event (tests, scene restarts).
  static void Reset();

 private:
  static inline PointerButtonState buttons_[kButtonCount];
  static inline std::vector<Touch> touches_;
};

// What hosts feed. Events go into the batch of an upcoming frame: `framesAhead` 0 is the next
// sampled frame, 1 the one after it, and so on, so a headless script can lay out a whole
// gesture at once. The windowed host pushes SDL's events with framesAhead 0.
class InputBackend {
 public:
  enum class Kind : uint8_t { Press, Release, Move, FingerDown, FingerMove, FingerUp };
  struct Event {
    Kind kind;
    int id;  // button index or finger id
    glm::vec2 position;
  };

  static void Press(int button, glm::vec2 position, int framesAhead = 0);
  static void Release(int button, glm::vec2 position, int framesAhead = 0);
  static void Release(int button, int framesAhead = 0);  // at the last known position
  static void MoveTo(glm::vec2 position, int framesAhead = 0);
  static void FingerDown(int fingerId, glm::vec2 position, int framesAhead = 0);
  static void FingerMove(int fingerId, glm::vec2 position, int framesAhead = 0);
  static void FingerUp(int fingerId, glm::vec2 position, int framesAhead = 0);
  // Releases every held button and lifts every finger in the next frame (focus lost).
  static void ReleaseAll();

  // Scripted gestures on the primary button (headless bot and tests).
  // Press now, release `holdFrames` frames later (0: in the same frame).
  static void Tap(glm::vec2 position, int holdFrames = 1, int framesAhead = 0);
  // Press at `from`, move in even steps over `frames` frames to `to`, release in the frame
  // after the last step.
  static void Drag(glm::vec2 from, glm::vec2 to, int frames, int framesAhead = 0);

  static size_t PendingFrames() { return pending_.size(); }

 private:
  friend class Input;
  static void Push(Event e, int framesAhead);
  static inline std::deque<std::vector<Event>> pending_;
  static inline glm::vec2 lastPosition_{0.0f};
};

}  // namespace engine
