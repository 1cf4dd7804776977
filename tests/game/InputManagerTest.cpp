// The frame tick and the pointer channels: tick first, at most one pointer channel a frame,
// and the secondary button's double speed only in frames without primary-pointer activity.
#include <string>
#include <vector>

#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "flow/InputManager.h"
#include "flow/Signals.h"

namespace {

using namespace Project::Zarnick;
using Signals::InputSignals;

// Records the input signals as text, one list per frame, so that a test can compare whole frames,
// order included. A tick opens a new list and the pointer signals append to it; a pointer signal
// raised ahead of its tick would land in the previous frame's list and show up as a mismatch. The
// fixture creates an InputManager, registers one Recorder with the four signals, and each test
// queues presses with frame delays, runs the frames and may then collect the lists with Done.
struct Recorder {
  std::vector<std::string> frame;
  std::vector<std::vector<std::string>> frames;
  void Tick() {
    // Before the first tick nothing has been recorded, and an empty list must not be counted as a
    // frame.
    if (!frame.empty()) frames.push_back(frame);
    frame = {"tick"};
  }
  // Only x is kept, cut to a whole number, so the tests give each step its own x to tell them
  // apart.
  void Down(glm::vec3 p) { frame.push_back("down " + std::to_string(int(p.x))); }
  void Hold(glm::vec3 p) { frame.push_back("hold " + std::to_string(int(p.x))); }
  void Up(glm::vec3 p) { frame.push_back("up " + std::to_string(int(p.x))); }
  // The last frame has no later tick to close it, so it is added here. Both lists are left empty,
  // ready for a further recording; call it after at least one frame, or the result holds an empty
  // list.
  std::vector<std::vector<std::string>> Done() {
    frames.push_back(frame);
    frame.clear();
    return std::exchange(frames, {});
  }
};

class InputTick : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::GameObject::Create("Input")->AddComponent<InputManager>();
    InputSignals::OnUpdate().AddListener(&rec, &Recorder::Tick);
    InputSignals::OnInputMouseDown().AddListener(&rec, &Recorder::Down);
    InputSignals::OnInputMouseHold().AddListener(&rec, &Recorder::Hold);
    InputSignals::OnInputMouseUp().AddListener(&rec, &Recorder::Up);
  }
  void TearDown() override {
    InputSignals::OnUpdate().RemoveListener(&rec, &Recorder::Tick);
    InputSignals::OnInputMouseDown().RemoveListener(&rec, &Recorder::Down);
    InputSignals::OnInputMouseHold().RemoveListener(&rec, &Recorder::Hold);
    InputSignals::OnInputMouseUp().RemoveListener(&rec, &Recorder::Up);
    engine::Input::Reset();
    // The setting is static and the InputManager switches it off, so it is put back for the tests
    // that follow.
    engine::Input::multiTouchEnabled = true;
    GameTest::TearDown();
  }
  Recorder rec;
  using Frames = std::vector<std::vector<std::string>>;
};

// The delays 1, 2 and 3 put each action in its own frame; the first and the fifth frame have no
// pointer activity and hold only the tick.
TEST_F(InputTick, PressHoldReleaseOneChannelPerFrameAfterTheTick) {
  engine::InputBackend::Press(0, {10, 50}, 1);
  engine::InputBackend::MoveTo({30, 50}, 2);
  engine::InputBackend::Release(0, {40, 50}, 3);
  host.RunFrames(5);
  EXPECT_EQ(rec.Done(), (Frames{{"tick"}, {"tick", "down 10"}, {"tick", "hold 30"}, {"tick", "up 40"}, {"tick"}}));
  EXPECT_FALSE(engine::Input::multiTouchEnabled);
}

// Press and release both fall into the first frame. The down takes that frame's one channel, and
// the up is not made good in the next.
TEST_F(InputTick, PressAndReleaseInOneFrameRaiseOnlyTheDown) {
  engine::InputBackend::Tap({20, 50}, 0);
  host.RunFrames(3);
  EXPECT_EQ(rec.Done(), (Frames{{"tick", "down 20"}, {"tick"}, {"tick"}}));
}

TEST_F(InputTick, SecondaryButtonDoublesTheTimeScaleOnlyWithoutPrimaryActivity) {
  host.Step();
  engine::InputBackend::Press(0, {10, 10});
  engine::InputBackend::Press(1, {10, 10});  // same frame as the primary press: not seen
  host.Step();
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  engine::InputBackend::Release(0);
  // The secondary button is still held and the primary one is now free, yet nothing changes: the
  // speed depends on the frame of the press, not on the button being down.
  host.RunFrames(2);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);  // the press edge has passed
  // Letting go and pressing again gives a fresh press, this time in a frame without primary
  // activity.
  engine::InputBackend::Release(1);
  host.Step();
  engine::InputBackend::Press(1, {10, 10});
  host.Step();
  EXPECT_EQ(engine::Time::timeScale, 2.0f);
  host.RunFrames(3);
  EXPECT_EQ(engine::Time::timeScale, 2.0f);
  engine::InputBackend::Release(1);
  host.Step();
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
}

TEST_F(InputTick, ASecondFingerHasNoEffect) {
  host.Step();  // start step: multi-touch off
  engine::InputBackend::FingerDown(0, {100, 100});
  engine::InputBackend::FingerDown(1, {400, 100}, 1);
  engine::InputBackend::FingerUp(1, {400, 100}, 2);
  engine::InputBackend::FingerUp(0, {110, 100}, 3);
  host.RunFrames(4);
  auto frames = rec.Done();
  // The second finger goes down and up at x 400 during the two hold frames. Both still report 100,
  // the first finger's place, and its lift-off ends the touch only at 110.
  EXPECT_EQ(frames, (Frames{{"tick"}, {"tick", "down 100"}, {"tick", "hold 100"}, {"tick", "hold 100"}, {"tick", "up 110"}}));
}

}  // namespace
