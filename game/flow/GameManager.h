#pragma once
// Owns the level cycle and is the only writer of the saved currency.
//
// The level index is playerLevel mod the number of templates. Template 0 is the tutorial:
// once it has been won, a cycle that comes back to it skips one level number and plays
// template 1 instead.
#include <string>

#include "engine/Component.h"
#include "flow/GameData.h"
#include "flow/LevelData.h"
#include "flow/LevelEntity.h"

namespace Project::Zarnick {

class GameManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GameManager, engine::MonoBehaviour, gameData, levelData, cLevel, IncomeParameter, TestLevel)

  static inline engine::Ref<GameManager> instance;
  // Why the game ended itself (a level template that did not build when it was to be played);
  // empty otherwise. The program reports it and exits with an error.
  static inline std::string stopProblem;

  engine::Ref<GameData> gameData;
  engine::Ref<LevelData> levelData;
  engine::Ref<LevelEntity> cLevel;
  float IncomeParameter = 1.0f;
  bool TestLevel = false;  // play the level already placed in the scene

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void LoadLevel();
  void NextLevel();
  void AddCurrency(int val);
  void DecreaseCurrency(int val);
  void GameManagerSaveDataLoad();
  // The level's end and the manager's own end do not wait for the frame's end to save.
  void WritePendingSave();

  // The template index for the saved level; applies (and saves) the tutorial skip.
  int CurrentLevelIndex();
  // The same index without changing the save; -1 without a list or save.
  int PlannedLevelIndex() const;
};

}  // namespace Project::Zarnick
