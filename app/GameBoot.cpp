#include "GameBoot.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"
#include "AutoSaveS.h"

namespace zarnick::app {

bool BootGame(const BootSettings& settings, std::string& error) {
  using engine::Application;
  using engine::StartupMoment;
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  Application::RunStartupHooks(StartupMoment::AfterAssembliesLoaded);
  Application::RunStartupHooks(StartupMoment::BeforeSplashScreen);
  Application::RunStartupHooks(StartupMoment::BeforeSceneLoad);
  // Saves rely on their folder; it must exist before the first data asset is enabled.
  Stellkit::AutoSaveS::CreateSaveFolder();
  // The game's own wiring is its scene: the composition root and every manager are objects
  // of it, built here between the before- and after-load moments.
  if (!engine::Assets::LoadScene(settings.firstScene)) {
    error = "cannot load the scene \"" + settings.firstScene + "\" from " + engine::Assets::Root().string();
    return false;
  }
  Application::RunStartupHooks(StartupMoment::AfterSceneLoad);
  return true;
}

void ShutdownGame() {
  engine::SceneManager::ResetAll();
  // Assets go before the process's static tables do.
  engine::Assets::UnloadAll();
}

}  // namespace zarnick::app
