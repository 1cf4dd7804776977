// Built only with the windowed backends; a build without them plays headless.
#if ZARNICK_HAS_WINDOW
#include "WindowedGame.h"

#include <cstdio>
#include <memory>

#include "engine/Application.h"
#include "engine/audio/AudioBackend.h"
#include "engine/haptics/Haptics.h"
#include "engine/window/ControllerRumble.h"
#include "engine/window/MixerAudio.h"
#include "engine/window/SceneDrawSource.h"
#include "engine/window/UiPainter.h"
#include "engine/window/WindowHost.h"

namespace zarnick::app {

int RunWindowed(const WindowedSettings& settings, const Project::Zarnick::BootSettings& boot) {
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
  host.AddDrawSource([&host](engine::window::DrawList& list) {
    engine::window::CollectScene(list, engine::Screen::width, engine::Screen::height);
    engine::window::CollectParticles(list);
    engine::window::CollectWorldInterface(list, host.fonts(), &host.renderer().textures());
  });
  host.AddOverlay([&host] {
    engine::window::PaintInterface(host.fonts(), host.pixelHeight(), host.pixelsPerPoint(), &host.renderer().textures());
  });
  engine::window::DebugConsole console;
  host.AddEventListener([&console](const SDL_Event& e) { console.Handle(e); });
  host.AddPointerCapture([&console](float x, float y) { return console.Covers(x, y); });
  host.AddOverlay([&console] { console.Draw(); });

  // Sound and rumble are extras: without them the game plays on, silent and still.
  std::string audioError;
  if (auto audio = engine::window::MixerAudioBackend::Open(audioError)) engine::Audio::SetBackend(std::move(audio));
  else std::fprintf(stderr, "zarnick: %s; playing without sound\n", audioError.c_str());
  auto rumble = std::make_unique<engine::window::ControllerRumble>();
  engine::window::ControllerRumble* rumbleEvents = rumble.get();
  engine::Haptics::SetBackend(std::move(rumble));
  host.AddEventListener([rumbleEvents](const SDL_Event& e) { rumbleEvents->Handle(e); });

  std::string error;
  if (!Project::Zarnick::BootGame(boot, error)) {
    std::fprintf(stderr, "zarnick: %s\n", error.c_str());
    Project::Zarnick::ShutdownGame();
    engine::Audio::SetBackend(nullptr);
    engine::Haptics::SetBackend(nullptr);
    return 1;
  }
  int code = host.Run();
  if (code != 0) std::fprintf(stderr, "zarnick: %s\n", host.error().c_str());
  Project::Zarnick::ShutdownGame();
  engine::Audio::SetBackend(nullptr);
  engine::Haptics::SetBackend(nullptr);
  host.Close();
  return code;
}

}  // namespace zarnick::app

#endif  // ZARNICK_HAS_WINDOW
