#pragma once
// The bot: plays the game through the pointer only, as a person would. It looks at the scene
// (where things are, their tags, gate signs and amounts, the shop's prices and which buttons
// are lit) and answers with presses, slides and taps; it never calls into the game.
//
// A level: it buys what it can afford in the shop before the run, presses the open road to
// start and keeps the finger down, sliding it to steer. Each frame it scores lanes across the
// road by what lies ahead in them: positive gates, money and targets with free sockets draw it
// (a negative gate still far away is a target: its buttons turn it positive), a negative gate
// close by, a locked gate and above all bounce-back obstacles push it away. When the win panel
// is up it buys again and taps Continue. Every decision depends on the scene and the frame
// number only, never on the clock, so a seed gives one run.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "bot/Pointer.h"
#include "engine/Ref.h"

namespace engine {
class Button;
}
namespace Project::Zarnick {
class ButtonManager;
class PlayerMovement;
class UIManager;
class UpgradeButton;
}  // namespace Project::Zarnick

namespace zarnick::app {

class Bot {
 public:
  explicit Bot(Pointer& pointer) : pointer_(pointer) {}
  // Decides for `frame` (before the frame samples its input); schedules gestures on the pointer.
  void Step(int64_t frame);

 private:
  enum class Phase { Settle, ShopBefore, Start, Run, Regrip, Won, ShopAfter, Continue, Next };
  void Enter(Phase phase, int64_t frame, int wait = 0);
  bool TapShop(int64_t frame, bool afterWin);
  bool TapButton(const engine::Button* button, int64_t frame);
  void Steer(int64_t frame);
  float BestLane(float runnerX, float runnerZ, float halfRoad, float runnerHalfWidth) const;

  Pointer& pointer_;
  engine::Ref<Project::Zarnick::ButtonManager> shop_;
  engine::Ref<Project::Zarnick::PlayerMovement> runner_;
  engine::Ref<Project::Zarnick::UIManager> ui_;
  Phase phase_ = Phase::Settle;
  int64_t waitUntil_ = 0;
  const void* level_ = nullptr;  // identity of the level being played
  int64_t phaseStart_ = 0;
  int purchases_ = 0;  // taps this shop visit
  engine::Ref<Project::Zarnick::UpgradeButton> lastTapped_;
  std::string lastLevelText_;
  std::vector<engine::Ref<Project::Zarnick::UpgradeButton>> ignored_;
  std::vector<glm::vec2> bounces_;  // where (x, z) the runner was thrown back in this level
  float lastSpeed_ = 0.0f;
};

}  // namespace zarnick::app
