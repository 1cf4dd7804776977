#include "flow/GameManager.h"

#include "engine/Application.h"
#include "engine/Container.h"
#include "engine/SceneManager.h"
#include "flow/SaveRepair.h"
#include "flow/Signals.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(GameManager)

void GameManager::Awake() {
  instance = this;
  stopProblem.clear();
  // The asset loaded itself when it was enabled; read the file again over those values.
  if (gameData) {
    gameData->GameStartLoad();
    SaveRepair::Repair(*gameData, levelData.get());
  }
}

void GameManager::OnEnable() {
  Signals::GameSignal::OnNextLevel().AddListener(this, &GameManager::NextLevel);
  Signals::GameSignal::StopOnFinish().AddListener(this, &GameManager::WritePendingSave);
}

void GameManager::OnDisable() {
  Signals::GameSignal::OnNextLevel().RemoveListener(this, &GameManager::NextLevel);
  Signals::GameSignal::StopOnFinish().RemoveListener(this, &GameManager::WritePendingSave);
  WritePendingSave();
}

void GameManager::WritePendingSave() {
  if (gameData && gameData->savePending()) gameData->Save();
}

void GameManager::Start() { LoadLevel(); }

int GameManager::PlannedLevelIndex() const {
  if (!levelData || !gameData) return -1;
  return levelData->IndexFor(gameData->playerLevel, gameData->useTutorial);
}

int GameManager::CurrentLevelIndex() {
  const int index = PlannedLevelIndex();
  if (index < 0) return index;
  const int count = static_cast<int>(levelData->levelTemplates.size());
  if (gameData->playerLevel % count == 0 && !gameData->useTutorial) {
    gameData->playerLevel = GameData::Added(gameData->playerLevel, 1);
    gameData->Save();
  }
  return index;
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
    } else if (index >= 0) {
      // The template did not build (reported when it was asked for). Without a level no run
      // begins, so the game ends here with the reason; the progress is saved as it stands.
      stopProblem = LevelData::PlayProblem(levelData.get(), index);
      engine::Application::Quit();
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
