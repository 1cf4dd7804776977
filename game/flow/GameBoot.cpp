#include "flow/GameBoot.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"

namespace Project::Zarnick {

bool BootGame(const BootSettings& settings, std::string& error) {
  using engine::Application;
  using engine::StartupMoment;
  Application::isHeadless = settings.headless;
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  Application::RunStartupHooks(StartupMoment::AfterAssembliesLoaded);
  Application::RunStartupHooks(StartupMoment::BeforeSplashScreen);
  Application::RunStartupHooks(StartupMoment::BeforeSceneLoad);
  if (!engine::Assets::LoadScene(settings.firstScene)) {
    error = "cannot load the scene \"" + settings.firstScene + "\" from " + engine::Assets::Root().string();
    return false;
  }
  // A game without a level would wait for ever for its first run; it does not start instead.
  if (const GameManager* gm = engine::FindObjectOfType<GameManager>(); gm && !gm->TestLevel) {
    // The first level is built here, where the first frame would build it anyway.
    if (std::string problem = LevelData::PlayProblem(gm->levelData.get(), gm->PlannedLevelIndex()); !problem.empty()) {
      error = problem;
      return false;
    }
  }
  Application::RunStartupHooks(StartupMoment::AfterSceneLoad);
  return true;
}

const std::string& StopProblem() { return GameManager::stopProblem; }

void ShutdownGame() {
  engine::SceneManager::ResetAll();
  engine::Assets::UnloadAll();
}

}  // namespace Project::Zarnick
