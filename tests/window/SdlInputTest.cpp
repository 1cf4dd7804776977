/*
 * Feeds hand-built SDL events to the SDL input adapter and checks what the game reads from the
 * static Input state. Each test passes events to Handle, then calls Input::Sample before querying,
 * so presses and releases are judged per sampled frame. Input is shared by the whole process, so
 * the fixture resets it before and after each test.
 */
#include "engine/window/SdlInput.h"

#include <gtest/gtest.h>

#include "engine/input/Input.h"

using engine::Input;
using engine::window::SdlInput;

namespace {

SDL_Event MouseButton(Uint32 type, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// Unlike the mouse helper's window points, x and y here are fractions of the window, measured from
// its top-left.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Input::Reset();
    // A high-DPI window: 270 x 480 points, 540 x 960 pixels.
    input.SetSizes(270, 480, 540, 960);
  }
  void TearDown() override { Input::Reset(); }
  SdlInput input;
};

TEST_F(SdlInputTest, MouseButtonsMapToPointersWithBottomLeftPixelPositions) {
  input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 30));
  input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 30));
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  // Two pixels per point: x 10 becomes 20, and y 30 becomes 60 pixels from the top, so 900 from
  // the bottom.
  EXPECT_EQ(Input::mousePosition, glm::vec3(20, 960 - 60, 0));

  input.Handle(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 0));
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetMouseButton(1));
  EXPECT_EQ(Input::mousePosition, glm::vec3(200, 960, 0));
}

TEST_F(SdlInputTest, FirstFingerIsThePrimaryPointerAndFingerIndicesAreReused) {
  input.Handle(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
  Input::Sample();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  // 0.25 * 540 = 135; 0.75 * 960 = 720 from the top, which leaves 240 from the bottom.
  EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(135, 240));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));

  input.Handle(Finger(SDL_FINGERDOWN, 91, 0.5f, 0.5f));
  input.Handle(Finger(SDL_FINGERUP, 77, 0.25f, 0.75f));
  Input::Sample();
  input.Handle(Finger(SDL_FINGERDOWN, 12, 0.1f, 0.1f));  // takes the freed index 0
  Input::Sample();
  bool sawZero = false;
  for (int i = 0; i < Input::touchCount(); ++i) sawZero = sawZero || Input::GetTouch(i).fingerId == 0;
  EXPECT_TRUE(sawZero);
}

TEST_F(SdlInputTest, PressesOnTheOverlayStayThereButReleasesAlwaysReachTheGame) {
  input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  Input::Sample();
  ASSERT_TRUE(Input::GetMouseButton(0));
  // Set while the left button is held: its release must still get through, whereas the new right
  // press must not.
  input.captureByOverlay = true;
  input.Handle(MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10));
  input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10));
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST_F(SdlInputTest, LosingFocusReleasesWhatIsHeld) {
  input.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
  Input::Sample();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // No button-up event is sent, so the release seen below comes from the focus loss alone.
  input.Handle(e);
  Input::Sample();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

}  // namespace
