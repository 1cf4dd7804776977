#pragma once
// Watches a run from the outside, the way a person with a notebook would: when each level
// starts and ends, what it earned (the level's money on the win panel), the jackpot stage the
// runner stopped at, which upgrades were bought at the price their buttons showed, and how many
// objects the scene and its pools hold. It only reads the scene; the bot and a replay share it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace Project::Zarnick {
class ButtonManager;
class LevelEntity;
class UIManager;
}  // namespace Project::Zarnick

namespace zarnick::app {

struct LevelReport {
  int level = 0;             // as the HUD shows it (the first level is 1)
  std::string layout;        // the level template played
  double seconds = 0;        // game time from the level's start to Continue
  int64_t frames = 0;
  int money = 0;             // what the level's pickups paid
  int stage = 0;             // jackpot cube the runner stopped at, 1..10 (0: none seen)
  int upgrades = 0;          // bought during this level (its shop before the run and after the win)
  int upgradeCost = 0;       // at the prices the buttons showed
  size_t objects = 0;        // live engine objects when it ended
  size_t pooled = 0;         // objects made by the pools (interface pops included)
  size_t pooledInUse = 0;    // of those, out of their pool (active) when the level ended
};

class Watch {
 public:
  // Once per frame, before the frame's input (so it sees the state the last frame left).
  void Observe(int64_t frame);
  // The level that ended since the last call, if one did.
  std::optional<LevelReport> TakeFinished();

  bool started() const { return started_; }
  int currencyAtStart() const { return currencyAtStart_; }
  int currency() const;  // the saved currency now
  double levelSeconds() const;  // game time spent in the current level
  const LevelReport& current() const { return current_; }

 private:
  void BeginLevel(int64_t frame);
  bool started_ = false;
  int currencyAtStart_ = 0;
  engine::Ref<Project::Zarnick::LevelEntity> level_;
  engine::Ref<Project::Zarnick::ButtonManager> shop_;
  engine::Ref<Project::Zarnick::UIManager> ui_;
  LevelReport current_;
  double levelStart_ = 0;
  int64_t levelStartFrame_ = 0;
  int lastLedger_ = 0;
  bool winSeen_ = false;
  int upgradeLevel_[4] = {0, 0, 0, 0};
  int shownPrice_[4] = {0, 0, 0, 0};
  std::optional<LevelReport> finished_;
};

// Objects the pools made (the object pool's copies and the interface's pops), and how many of
// them are out in the scene rather than idle in their pool.
struct PoolCount {
  size_t made = 0, inUse = 0;
};
PoolCount PooledObjects();

}  // namespace zarnick::app
