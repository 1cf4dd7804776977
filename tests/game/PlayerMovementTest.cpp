// The runner: waiting for the first touch, forward motion on the tick, relative steering
// clamped to the lane, bounce-back with its real-time restart, speed bumps and reset.
#include <string>
#include <vector>

#include "GameTestScene.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "flow/InputManager.h"
#include "flow/Signals.h"
#include "player/PlayerMovement.h"

namespace {

using namespace Project::Zarnick;
using Signals::GameSignal;
using Signals::InputSignals;

struct StartLog {
  std::vector<std::string> events;
  PlayerMovement* runner = nullptr;
  void Analytics() { events.push_back("analytics"); }
  void Upgrades() { events.push_back("upgrades"); }
  void Collectables(PlayerMovement* p) {
    events.push_back("collectables");
    runner = p;
  }
};

class Runner : public gametest::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    engine::Input::Reset();
    engine::Screen::SetSize(540, 960);
    engine::GameObject::Create("Input")->AddComponent<InputManager>();
    auto* go = engine::GameObject::Create("Player");
    go->SetActive(false);
    runner = go->AddComponent<PlayerMovement>();
    runner->DefaultXMin = 2.0f;
    runner->DefaultStartSpeed = 6.0f;
    runner->defaultSensivity = 6.0f;
    go->SetActive(true);
    host.Step();  // start steps
  }
  void TearDown() override {
    engine::Tweens::KillAll();
    engine::Input::Reset();
    GameTest::TearDown();
  }
  glm::vec3 Pos() const { return runner->transform()->position(); }
  void Press(float x) { InputSignals::OnInputMouseDown().Raise({x, 100, 0}); }
  void Hold(float x) { InputSignals::OnInputMouseHold().Raise({x, 100, 0}); }
  PlayerMovement* runner = nullptr;
};

TEST_F(Runner, WaitsForTheFirstTouchThenRunsForward) {
  host.RunFrames(30);
  EXPECT_EQ(Pos(), glm::vec3(0));
  EXPECT_EQ(runner->speed, 0.0f);

  StartLog log;
  Signals::GameAnalyticsSignals::OnRunnerLevelStartAnalytic().AddListener(&log, &StartLog::Analytics);
  GameSignal::OnLevelPlayClick_UpgradeButtonsDisable().AddListener(&log, &StartLog::Upgrades);
  GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().AddListener(&log, &StartLog::Collectables);
  engine::InputBackend::Tap({200, 300}, 1);
  host.Step();
  EXPECT_EQ(log.events, (std::vector<std::string>{"analytics", "upgrades", "collectables"}));
  EXPECT_EQ(log.runner, runner);
  EXPECT_FALSE(runner->firstTouch);
  EXPECT_TRUE(runner->canControl);

  host.RunFrames(60);  // one second at the start speed
  EXPECT_NEAR(Pos().z, 6.0f, 1e-3f);
  EXPECT_EQ(Pos().x, 0.0f);

  // A later press only moves the drag origin.
  Press(400);
  EXPECT_EQ(log.events.size(), 3u);
  EXPECT_EQ(runner->firstPos, 400.0f);
  EXPECT_EQ(runner->speed, 6.0f);
  Signals::GameAnalyticsSignals::OnRunnerLevelStartAnalytic().RemoveListener(&log, &StartLog::Analytics);
  GameSignal::OnLevelPlayClick_UpgradeButtonsDisable().RemoveListener(&log, &StartLog::Upgrades);
  GameSignal::OnPlayerMoveStart_CollectableDistanceCalculate().RemoveListener(&log, &StartLog::Collectables);
}

TEST_F(Runner, SteeringIsRelativeAndClampedWithoutOvershoot) {
  Hold(500);  // no control before the run starts
  EXPECT_EQ(Pos().x, 0.0f);
  Press(270);
  Hold(315);  // 45 px of 540 at sensitivity 6: half a unit
  EXPECT_NEAR(Pos().x, 0.5f, 1e-5f);
  Hold(540);  // far past the lane edge
  EXPECT_EQ(Pos().x, 2.0f);
  Hold(540 + 540);
  EXPECT_EQ(Pos().x, 2.0f);
  Hold(1080 - 45);  // back: leaves the edge at once
  EXPECT_NEAR(Pos().x, 1.5f, 1e-5f);
  Hold(0);
  EXPECT_EQ(Pos().x, -2.0f);

  // Release, then a new press far away: no jump to the finger.
  InputSignals::OnInputMouseUp().Raise({0, 100, 0});
  EXPECT_EQ(runner->firstPos, 0.0f);
  Press(500);
  Hold(500);
  EXPECT_EQ(Pos().x, -2.0f);
  // A wider lane (set by a gate) lets it further out.
  runner->SetXMinValue(4.0f);
  Hold(554);
  EXPECT_NEAR(Pos().x, -1.4f, 1e-5f);
}

TEST_F(Runner, TwoBounceBacksEachRestartAfterTheirOwnRealTimeDelay) {
  Press(100);
  engine::Time::timeScale = 2.0f;  // the restart ignores it; the speed tween does not
  GameSignal::OnPlayerBounceBack().Raise();
  host.RunFrames(6);  // 0.1 s real, 0.2 s game: the speed tween is done
  EXPECT_FLOAT_EQ(runner->speed, -15.0f);
  EXPECT_TRUE(runner->canControl);  // never cleared while bouncing
  GameSignal::OnPlayerBounceBack().Raise();
  host.RunFrames(15);  // 0.35 s after the first
  EXPECT_FLOAT_EQ(runner->speed, 6.0f);
  host.RunFrames(5);  // the second restart is still to come
  EXPECT_FLOAT_EQ(runner->speed, 6.0f);
  runner->speed = -3.0f;
  host.RunFrames(1);
  EXPECT_FLOAT_EQ(runner->speed, 6.0f);  // 0.35 s after the second
  const float z = Pos().z;
  host.RunFrames(30);
  EXPECT_NEAR(Pos().z - z, 6.0f, 1e-3f);  // 0.5 s real at time scale 2
}

TEST_F(Runner, SpeedBumpsScaleOnEntryAndRestoreTheStartSpeedOnExit) {
  struct Case {
    bool isSlow;
    float multiplay;
    float before;
    float inside;
  };
  for (Case c : {Case{true, 2.0f, 6.0f, 3.0f}, Case{false, 1.5f, 6.0f, 9.0f}, Case{true, 2.0f, 12.0f, 6.0f}}) {
    runner->speed = c.before;
    GameSignal::OnTriggerSpeedBumpObstacle().Raise(true, c.isSlow, c.multiplay);
    EXPECT_FLOAT_EQ(runner->speed, c.inside);
    GameSignal::OnTriggerSpeedBumpObstacle().Raise(false, false, c.multiplay);
    EXPECT_FLOAT_EQ(runner->speed, 6.0f);  // not the speed from before
  }
}

TEST_F(Runner, ResetPutsTheRunnerBackToWaitAtTheOrigin) {
  Press(100);
  Hold(200);
  runner->SetXMinValue(1.0f);
  host.RunFrames(20);
  runner->transform()->SetEulerAngles({0, 30, 0});
  runner->Stop();

  runner->PlayerMovementReset();
  EXPECT_EQ(Pos(), glm::vec3(0));
  EXPECT_EQ(runner->transform()->rotation(), glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(runner->firstTouch);
  EXPECT_FALSE(runner->canControl);
  EXPECT_EQ(runner->xMin, 2.0f);
  host.RunFrames(20);
  EXPECT_EQ(Pos(), glm::vec3(0));
  Press(100);
  host.RunFrames(10);
  EXPECT_GT(Pos().z, 0.0f);
}

}  // namespace
