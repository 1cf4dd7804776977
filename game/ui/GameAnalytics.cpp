/*
 * Forwards the runner's level start and success signals to the analytics service while enabled.
 * Without game data nothing is reported.
 */
#include "ui/GameAnalytics.h"

#include "engine/analytics/Analytics.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameAnalytics)

using Signals::GameAnalyticsSignals;

// Each listener added here has its matching removal in OnDisable; keep the two lists in step, or a
// disabled component would go on reporting.
void GameAnalytics::OnEnable() {
  GameAnalyticsSignals::OnRunnerLevelStartAnalytic().AddListener(this, &GameAnalytics::LevelStart);
  GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().AddListener(this, &GameAnalytics::LevelSuccess);
}

void GameAnalytics::OnDisable() {
  GameAnalyticsSignals::OnRunnerLevelStartAnalytic().RemoveListener(this, &GameAnalytics::LevelStart);
  GameAnalyticsSignals::OnRunnerLevelSuccessAnalytic().RemoveListener(this, &GameAnalytics::LevelSuccess);
}

void GameAnalytics::LevelStart() {
  // The stored level counts from 0, so stored level 0 is reported as 1.
  if (gameData) engine::Analytics::LevelStart(gameData->playerLevel + 1);
}

void GameAnalytics::LevelSuccess() {
  if (gameData) engine::Analytics::LevelComplete(gameData->playerLevel + 1);
}

}  // namespace Project::Zarnick
