#include "flow/GameBoot.h"

#include "AutoSaveS.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"

namespace Project::Zarnick {

bool BootGame(const BootSettings& settings, std::string& error) {
  using engine::Application;
  using engine::StartupMoment;
  Application::isHeadless = settings.headless;
  Application::RunStartupHooks(StartupMoment::SubsystemRegistration);
  // The data assets the scene enables read and write their files in the save folder, so it has
  // to be there before the scene is built, whichever library start made it first.
  Stellkit::AutoSaveS::CreateSaveFolder();
  Application::RunStartupHooks(StartupMoment::AfterAssembliesLoaded);
  Application::RunStartupHooks(StartupMoment::BeforeSplashScreen);
  Application::RunStartupHooks(StartupMoment::BeforeSceneLoad);
  if (!engine::Assets::LoadScene(settings.firstScene)) {
    error = "cannot load the scene \"" + settings.firstScene + "\" from " + engine::Assets::Root().string();
    return false;
  }
  Application::RunStartupHooks(StartupMoment::AfterSceneLoad);
  return true;
}

void ShutdownGame() {
  engine::SceneManager::ResetAll();
  engine::Assets::UnloadAll();
}

}  // namespace Project::Zarnick
