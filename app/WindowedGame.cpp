// Built only with the windowed backends; a build without them plays headless.
#if ZARNICK_HAS_WINDOW
#include "WindowedGame.h"

#include <cstdio>

#include "engine/Application.h"
#include "engine/window/SceneDrawSource.h"
#include "engine/window/WindowHost.h"

namespace zarnick::app {

int RunWindowed(const WindowedSettings& settings, const BootSettings& boot) {
  engine::window::WindowOptions options;
  options.frames = settings.frames;
  options.screenshot = settings.screenshot;
  options.safeAreaInsets = settings.safeAreaInsets;
  if (!options.screenshot.empty() && options.frames <= 0) options.frames = 60;

  engine::window::WindowHost host;
  if (!host.Open(options)) {
    std::fprintf(stderr,
                 "zarnick: %s; play without a window with --headless, or give it a virtual display: "
                 "xvfb-run -a zarnick\n",
                 host.error().c_str());
    return 2;
  }
  host.AddDrawSource([](engine::window::DrawList& list) {
    engine::window::CollectScene(list, engine::Screen::width, engine::Screen::height);
  });

  std::string error;
  if (!BootGame(boot, error)) {
    std::fprintf(stderr, "zarnick: %s\n", error.c_str());
    ShutdownGame();
    return 1;
  }
  int code = host.Run();
  if (code != 0) std::fprintf(stderr, "zarnick: %s\n", host.error().c_str());
  ShutdownGame();
  host.Close();
  return code;
}

}  // namespace zarnick::app

#endif  // ZARNICK_HAS_WINDOW
