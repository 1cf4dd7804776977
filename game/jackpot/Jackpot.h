#pragma once
// The jackpot row at the end of a level: its cubes and its high-score sign. The best stage
// ever reached (the Index of the first intact cube the runner touched) is kept in the saved
// game data; the sign marks it when the level loads and when a run beats it. With every cube
// broken, the run ends at the row's far end.
#include <vector>

#include "engine/Component.h"
#include "flow/GameData.h"
#include "jackpot/HighScoreSign.h"
#include "jackpot/JackpotCube.h"

namespace Project::Zarnick {

class PlayerTrigger;

class Jackpot : public engine::MonoBehaviour {
  ENGINE_COMPONENT(Jackpot, engine::MonoBehaviour, GameData, HighScoreSign, RowCaption, XPos)

  engine::Ref<Project::Zarnick::GameData> GameData;
  engine::Ref<Project::Zarnick::HighScoreSign> HighScoreSign;
  int currentHighScoreIndex = 0;
  // The line in front of the row that tells a new player what the numbers on the cubes mean;
  // shown on every load, with or without a best stage.
  engine::Ref<engine::Text> RowCaption;
  static constexpr const char* kRowCaption = "BREAK CUBES: EACH ONE PAYS";
  float XPos = 0.0f;  // world x of the sign placed at level load
  std::vector<engine::Ref<JackpotCube>> JackpotCubes;
  engine::Ref<JackpotCube> jackpotCube;  // where the sign went at level load

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnLevelLoadAndCalculateHighScore();
  void CalculateNewHighScore(engine::Transform* jackpotTargetTransform, int index);
  void OnLevelEndHighScore(engine::Transform* pos);
  // A runner strong enough to break every cube meets no intact one: the run ends when it
  // passes the far side of the row's last cube instead.
  void WatchRowEnd();

 private:
  void ShowSign(bool show);
  bool rowEndReached = false;
  engine::Ref<PlayerTrigger> runner;  // found once the row is broken
};

}  // namespace Project::Zarnick
