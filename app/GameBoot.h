#pragma once
// Start-up and shut-down of the game, shared by the windowed and the headless hosts, so that
// both run exactly the same boot: the start-up moments in the engine's order around loading
// the first scene.
#include <string>

namespace zarnick::app {

struct BootSettings {
  bool headless = false;
  std::string firstScene = "Main";  // scene asset loaded between the before- and after-load moments
};

// False with a message naming the scene and the asset folder when the first scene cannot be built.
bool BootGame(const BootSettings& settings, std::string& error);
void ShutdownGame();

}  // namespace zarnick::app
