#pragma once
// Start-up and shut-down of the game, one path for the windowed and the headless host.
//
// The engine's start-up moments run in their order: subsystem registration (the core library
// and the utility library hook in here; the utility library makes the save folder and starts
// its tick, so the data assets the scene enables find their folder), after the code is loaded,
// before the splash screen, before the first scene loads (the persistent app object
// "Quorvane.App" is made here), then the first scene is built, then after it has loaded (the
// main-thread queue starts, and the before-start list runs). The app object's own start list
// runs at the first frame's start step. The game registers nothing on these lists: its wiring
// is the scene itself.
#include <string>

namespace Project::Zarnick {

struct BootSettings {
  bool headless = false;
  std::string firstScene = "Main";  // scene asset built between the before- and after-load moments
};

// False, with a message naming the scene and the asset folder, when the first scene cannot be
// built; the moments before it have run, so ShutdownGame is still the way out.
bool BootGame(const BootSettings& settings, std::string& error);
// Why the game ended itself during play (a level that did not build when it came up); empty
// when it did not. The host reports it and exits with an error.
const std::string& StopProblem();
// Destroys every scene object and forgets the assets, before the process's static tables go.
void ShutdownGame();

}  // namespace Project::Zarnick
