#pragma once
// Reports level starts and completions, numbered from 1.
#include "engine/GameObject.h"
#include "flow/GameData.h"

namespace Project::Zarnick {

class GameAnalytics : public engine::MonoBehaviour {
  ENGINE_COMPONENT(GameAnalytics, engine::MonoBehaviour, gameData)

  engine::Ref<GameData> gameData;

  void OnEnable() override;
  void OnDisable() override;
  void LevelStart();
  // Runs before Continue advances the level, so it reports the level just finished.
  void LevelSuccess();
};

}  // namespace Project::Zarnick
