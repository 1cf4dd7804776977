/*
 * Hooks itself into start-up during static initialization; once a scene has loaded it logs the
 * build number and adds a console action that counts its presses up to the save wipe.
 */
#include "DebugOptionsQuorCore.h"

#include <string>

#include "Common.h"
#include "QuorvaneSettings.h"
#include "engine/Application.h"
#include "engine/DebugOptions.h"
#include "engine/Log.h"

namespace Quorvane::Utilities {

DebugOptionsQuorCore DebugOptionsQuorCore::ins;
const bool DebugOptionsQuorCore::hooked_ =
    (engine::Application::RegisterStartupHook(engine::StartupMoment::AfterSceneLoad, &DebugOptionsQuorCore::Init), true);

void DebugOptionsQuorCore::Init() {
  ins.PrintInfo();
  engine::DebugOptions::Register("QuorVane", "DebugOptionsQuorCore", {{"DeleteSave_x5", [] { ins.DeleteSave_x5(); }}});
}

void DebugOptionsQuorCore::PrintInfo() {
  if (engine::Application::isEditor) return;
  if (auto* settings = QuorvaneSettings::ins()) engine::Log::Warning("buildNumber:" + std::to_string(settings->buildNumber));
}

void DebugOptionsQuorCore::DeleteSave_x5() {
  ++clickDelete;
  // Nothing here resets the count, so the wipe runs on the fifth press alone; presses 1 to 4, and
  // those from 6 on, print the build number.
  if (clickDelete == 5) Common::DeleteAllSaveAndQuit();
  else PrintInfo();
}

}  // namespace Quorvane::Utilities
