#include "GameBoot.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"

namespace zarnick::app {

bool BootGame(const BootSettings& settings, std::string& error) {
  using engine::Application;
  using engine::StartupMoment;
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  Application::RunStartupHooks(StartupMoment::AfterAssembliesLoaded);
  Application::RunStartupHooks(StartupMoment::BeforeSplashScreen);
  Application::RunStartupHooks(StartupMoment::BeforeSceneLoad);
  // A build without a scene yet still opens (an empty world); a broken scene is an error.
  if (!settings.firstScene.empty() && !engine::Assets::FindFile("scenes", settings.firstScene).empty()) {
    if (!engine::Assets::LoadScene(settings.firstScene)) {
      const auto& errors = engine::Assets::Errors();
      error = errors.empty() ? "cannot load the scene " + settings.firstScene : errors.back();
      return false;
    }
  }
  Application::RunStartupHooks(StartupMoment::AfterSceneLoad);
  return true;
}

void ShutdownGame() { engine::SceneManager::ResetAll(); }

}  // namespace zarnick::app
