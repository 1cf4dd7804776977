#include "flow/GameManager.h"

#include <algorithm>

#include "engine/Container.h"
#include "engine/SceneManager.h"
#include "flow/SaveRepair.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameManager)

void GameManager::Awake() {
  instance = this;
  // The asset loaded itself when it was enabled; read the file again over those values.
  if (gameData) {
    gameData->GameStartLoad();
    SaveRepair::Repair(*gameData, levelData.get());
  }
}

void GameManager::OnEnable() { Signals::GameSignal::OnNextLevel().AddListener(this, &GameManager::NextLevel); }

void GameManager::OnDisable() { Signals::GameSignal::OnNextLevel().RemoveListener(this, &GameManager::NextLevel); }

void GameManager::Start() { LoadLevel(); }

int GameManager::CurrentLevelIndex() {
  const int count = levelData ? static_cast<int>(levelData->levelTemplates.size()) : 0;
  if (count == 0 || !gameData) return -1;
  int index = gameData->playerLevel % count;
  if (index == 0 && !gameData->useTutorial) {
    gameData->playerLevel = GameData::Added(gameData->playerLevel, 1);
    gameData->Save();
    index = 1;
  }
  // A single-template list cannot skip the tutorial; play what there is.
  return std::min(index, count - 1);
}

void GameManager::LoadLevel() {
  if (TestLevel) {
    cLevel = engine::FindObjectOfType<LevelEntity>();
  } else {
    if (cLevel) engine::Destroy(cLevel->gameObject());
    cLevel = nullptr;
    const int index = CurrentLevelIndex();
    const LevelEntity* level = index >= 0 ? levelData->levelTemplates[static_cast<size_t>(index)].get() : nullptr;
    if (level) {
      const engine::Transform* t = level->transform();
      engine::GameObject* copy = engine::SceneManager::Instantiate(level->gameObject(), t->localPosition(), t->localRotation());
      // The level's components take the scene's single instances before their first start step.
      for (auto* c : copy->GetComponentsInChildren<engine::Component>(true)) engine::Container::Current().Inject(*c);
      cLevel = copy->GetComponent<LevelEntity>();
    }
  }
  Signals::GameSignal::OnLevelLoadAndCalculateHighScore().Raise();
  // The tutorial skip above may have raised the level after the HUD was set up.
  Signals::DataSignal::OnShowCurrency().Raise();
}

void GameManager::NextLevel() {
  if (!gameData) return;
  if (gameData->playerLevel == 0) gameData->useTutorial = false;
  gameData->playerLevel = GameData::Added(gameData->playerLevel, 1);
  gameData->Save();
  LoadLevel();
}

void GameManager::AddCurrency(int val) {
  if (cLevel) cLevel->AddCurrency(val);
  if (gameData) gameData->AddCurrency(val);
  Signals::DataSignal::OnShowCurrency().Raise();
}

void GameManager::DecreaseCurrency(int val) {
  if (gameData) gameData->DecreaseCurrency(val);
  Signals::DataSignal::OnShowCurrency().Raise();
}

void GameManager::GameManagerSaveDataLoad() {
  if (gameData) gameData->GameStartLoad();
}

}  // namespace Project::Zarnick
