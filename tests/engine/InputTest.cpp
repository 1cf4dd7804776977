// Pointer edges per frame, touches standing in for the primary button, and scripted gestures
// driven through the real frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestScene.h"
#include "engine/input/Input.h"

namespace {

using engine::Input;
using engine::InputBackend;

// Input is static state shared by the whole process, so it is reset on both sides of every test: a
// button or finger left down by one test must not show as held in the next. Tests queue events
// through InputBackend, call host.Step() to run one frame, then read the result from Input.
class InputTest : public enginetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    Input::Reset();
  }
  void TearDown() override {
    Input::Reset();
    SceneTest::TearDown();
  }
  // "D", "H", "U" for down / held / up of a button in the current frame, e.g. "DHU" or "-".
  static std::string State(int button = 0) {
    std::string s;
    if (Input::GetMouseButtonDown(button)) s += 'D';
    if (Input::GetMouseButton(button)) s += 'H';
    if (Input::GetMouseButtonUp(button)) s += 'U';
    // A frame with no edge and nothing held gives "-" rather than an empty string, so it stays
    // visible in the expected lists and in failure output.
    return s.empty() ? "-" : s;
  }
};

// frames and expected must have the same length, since the loop runs over frames and indexes
// expected with the same counter.
struct EdgeCase {
  const char* name;
  std::vector<std::vector<char>> frames;  // per frame: 'p' press, 'r' release
  std::vector<std::string> expected;      // State() after each frame
};

TEST_F(InputTest, EachEdgeLastsExactlyOneFrame) {
  const std::vector<EdgeCase> cases = {
      {"press, hold, release", {{'p'}, {}, {}, {'r'}, {}}, {"DH", "H", "H", "U", "-"}},
      {"press and release in one frame", {{'p', 'r'}, {}}, {"DU", "-"}},
      {"release, press, release in one frame", {{'p'}, {'r', 'p', 'r'}, {}}, {"DH", "DU", "-"}},
      {"release without a press", {{'r'}, {}}, {"-", "-"}},
      {"second press while held", {{'p'}, {'p'}, {'r'}}, {"DH", "H", "U"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with nothing held; otherwise a press left over from the case before would
    // swallow the "D" of the next one.
    Input::Reset();
    for (size_t f = 0; f < c.frames.size(); ++f) {
      for (char e : c.frames[f]) {
        if (e == 'p') InputBackend::Press(0, {10, 20});
        else InputBackend::Release(0, {10, 20});
      }
      // All events of a frame are queued before the one Step, so they share that frame. With the
      // button held, {'r', 'p', 'r'} gives "DU": both edges are reported, but no "H", because the
      // last event leaves it up.
      host.Step();
      EXPECT_EQ(State(), c.expected[f]) << "frame " << f;
    }
  }
}

TEST_F(InputTest, ButtonsAreIndependentAndOutOfRangeIndicesReadFalse) {
  InputBackend::Press(1, {5, 5});
  host.Step();
  EXPECT_EQ(State(0), "-");
  EXPECT_EQ(State(1), "DH");
  EXPECT_FALSE(Input::GetMouseButton(-1));
  EXPECT_FALSE(Input::GetMouseButtonDown(7));
}

TEST_F(InputTest, PositionFollowsPressesMovesAndTheFirstFinger) {
  InputBackend::Press(0, {100, 200});
  host.Step();
  EXPECT_EQ(Input::mousePosition, glm::vec3(100, 200, 0));
  InputBackend::MoveTo({120, 210});
  host.Step();
  EXPECT_EQ(Input::mousePosition, glm::vec3(120, 210, 0));
  host.Step();  // no events: the position stays
  EXPECT_EQ(Input::mousePosition, glm::vec3(120, 210, 0));
}

TEST_F(InputTest, FirstFingerDrivesThePrimaryButtonAndASecondHasNoEffect) {
  for (bool multi : {true, false}) {
    SCOPED_TRACE(multi ? "multi-touch on" : "multi-touch off");
    Input::Reset();
    Input::multiTouchEnabled = multi;
    InputBackend::FingerDown(7, {50, 60});
    host.Step();
    EXPECT_EQ(State(), "DH");
    EXPECT_EQ(Input::touchCount(), 1);

    InputBackend::FingerDown(8, {300, 400});
    InputBackend::FingerMove(8, {310, 410});
    host.Step();
    EXPECT_EQ(State(), "H");
    EXPECT_EQ(Input::mousePosition, glm::vec3(50, 60, 0));
    // With multi-touch off the second finger is not counted at all, while the first keeps its
    // touch and the button.
    EXPECT_EQ(Input::touchCount(), multi ? 2 : 1);

    InputBackend::FingerUp(8, {310, 410});
    host.Step();
    EXPECT_EQ(State(), "H") << "lifting the second finger releases nothing";

    InputBackend::FingerMove(7, {70, 80});
    host.Step();
    EXPECT_EQ(Input::mousePosition, glm::vec3(70, 80, 0));
    // GetTouch takes an index into the current touches, not the finger's id: finger 7 is read at
    // index 0.
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Moved);

    InputBackend::FingerUp(7, {70, 80});
    host.Step();
    EXPECT_EQ(State(), "U");
    // A lifted finger stays readable for one frame as Ended; only the following Step drops it from
    // the count.
    EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
    host.Step();
    EXPECT_EQ(Input::touchCount(), 0);
  }
}

TEST_F(InputTest, ScriptedGesturesLandInTheirFrames) {
  // The 2 is the number of frames held: "DH" and "H", then "U" in the third frame.
  InputBackend::Tap({10, 10}, 2);
  std::vector<std::string> taps;
  for (int i = 0; i < 4; ++i) {
    host.Step();
    taps.push_back(State());
  }
  EXPECT_EQ(taps, (std::vector<std::string>{"DH", "H", "U", "-"}));

  // Three moves of 100 follow the press at x = 0, and the release takes a frame of its own at 300,
  // so the script fills 1 + 3 + 1 = 5 frames.
  InputBackend::Drag({0, 100}, {300, 100}, 3);
  std::vector<float> xs;
  std::vector<std::string> states;
  for (int i = 0; i < 5; ++i) {
    host.Step();
    xs.push_back(Input::mousePosition.x);
    states.push_back(State());
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 100, 200, 300, 300}));
  EXPECT_EQ(states, (std::vector<std::string>{"DH", "H", "H", "H", "U"}));
  EXPECT_EQ(InputBackend::PendingFrames(), 0u);
}

TEST_F(InputTest, ReleaseAllLiftsEverythingHeld) {
  InputBackend::Press(0, {1, 1});
  InputBackend::Press(1, {1, 1});
  InputBackend::FingerDown(3, {9, 9});
  host.Step();
  // The presses already had their frame, so the releases show as "U" in the next one.
  InputBackend::ReleaseAll();
  host.Step();
  EXPECT_EQ(State(0), "U");
  EXPECT_EQ(State(1), "U");
  EXPECT_EQ(Input::GetTouch(0).phase, engine::TouchPhase::Ended);
}

}  // namespace
