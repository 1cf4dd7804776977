// Built only with the windowed backends; a build without them plays headless.
#if ZARNICK_HAS_WINDOW
#include "WindowedGame.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/haptics/Haptics.h"
#include "engine/window/ControllerRumble.h"
#include "engine/window/MixerAudio.h"
#include "engine/window/SceneDrawSource.h"
#include "engine/window/UiPainter.h"
#include "engine/window/WindowHost.h"

namespace zarnick::app {
namespace {

// Scripted runs: the window's own pointer would land in the same input batches as the script's
// events (a desktop pointer resting over the window moves the pointer every frame; losing focus
// releases every button), so those events are dropped before they are queued.
int DropPointerEvents(void*, SDL_Event* e) {
  switch (e->type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return 0;
    case SDL_WINDOWEVENT:
      return e->window.event != SDL_WINDOWEVENT_FOCUS_GAINED && e->window.event != SDL_WINDOWEVENT_FOCUS_LOST &&
             e->window.event != SDL_WINDOWEVENT_ENTER && e->window.event != SDL_WINDOWEVENT_LEAVE;
    default: return 1;
  }
}

// A scripted frame is 1/60 s of game time: the host measures real time between frames and the
// clocks clamp it to maximumDeltaTime, so holding each frame to at least 1/60 s of real time
// (plus a margin) makes every frame's dt exactly the headless host's.
class ScriptedPace {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit ScriptedPace(std::function<void()> beforeFrame) : beforeFrame_(std::move(beforeFrame)) {
    savedMaxDt_ = engine::Time::maximumDeltaTime;
    engine::Time::maximumDeltaTime = kFrame;
    // Before the input sampling hook (order -100), so the script's events of this frame count.
    before_ = engine::Engine::AddStageHook(
        engine::FrameStage::Input,
        [this] {
          frameStart_ = Clock::now();
          beforeFrame_();
        },
        -200);
    after_ = engine::Engine::AddStageHook(
        engine::FrameStage::EndOfFrame,
        [this] {
          std::this_thread::sleep_until(frameStart_ + std::chrono::duration<double>(kFrame) + std::chrono::milliseconds(1));
        },
        1000);
  }
  ~ScriptedPace() {
    engine::Engine::RemoveStageHook(before_);
    engine::Engine::RemoveStageHook(after_);
    engine::Time::maximumDeltaTime = savedMaxDt_;
  }
  ScriptedPace(const ScriptedPace&) = delete;
  ScriptedPace& operator=(const ScriptedPace&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  std::function<void()> beforeFrame_;
  engine::Engine::HookId before_ = 0, after_ = 0;
  Clock::time_point frameStart_ = Clock::now();
  float savedMaxDt_ = 0.1f;
};

}  // namespace

int RunWindowed(const WindowedSettings& settings, const Project::Zarnick::BootSettings& boot) {
  engine::window::WindowOptions options;
  options.frames = settings.frames;
  options.screenshot = settings.screenshot;
  options.safeAreaInsets = settings.safeAreaInsets;
  if (!options.screenshot.empty() && options.frames <= 0) options.frames = 60;
  if (settings.size) {
    options.width = settings.size->first;
    options.height = settings.size->second;
  }

  engine::window::WindowHost host;
  if (!host.Open(options)) {
    std::fprintf(stderr,
                 "zarnick: %s; play without a window with --headless, or give it a virtual display: "
                 "xvfb-run -a zarnick\n",
                 host.error().c_str());
    return 2;
  }
  std::unique_ptr<ScriptedPace> scripted;
  if (settings.size && (host.pixelWidth() != settings.size->first || host.pixelHeight() != settings.size->second))
    std::fprintf(stderr, "zarnick: the window is %dx%d pixels, the run was recorded on %dx%d; the replay may differ\n",
                 host.pixelWidth(), host.pixelHeight(), settings.size->first, settings.size->second);
  if (settings.beforeFrame) {
    SDL_SetEventFilter(DropPointerEvents, nullptr);
    SDL_FilterEvents(DropPointerEvents, nullptr);  // what arrived while the window opened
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
  if (settings.beforeFrame) scripted = std::make_unique<ScriptedPace>(settings.beforeFrame);
  int code = host.Run();
  scripted.reset();
  if (settings.beforeFrame) SDL_SetEventFilter(nullptr, nullptr);
  if (code == 0 && settings.afterRun) settings.afterRun();
  if (code != 0) std::fprintf(stderr, "zarnick: %s\n", host.error().c_str());
  Project::Zarnick::ShutdownGame();
  engine::Audio::SetBackend(nullptr);
  engine::Haptics::SetBackend(nullptr);
  host.Close();
  return code;
}

}  // namespace zarnick::app

#endif  // ZARNICK_HAS_WINDOW
