#include "engine/window/GameWindow.h"

#include <algorithm>

#include "engine/Application.h"
#include "engine/audio/AudioBackend.h"
#include "engine/haptics/Haptics.h"
#include "engine/window/ControllerRumble.h"
#include "engine/window/DeferredAudio.h"
#include "engine/window/MixerAudio.h"
#include "engine/window/SceneDrawSource.h"

namespace engine::window {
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

class Module final : public WindowModule {
 public:
  std::unique_ptr<WindowedSession> StartOpening(const WindowedOptions& options, std::string& error) override {
    return GameWindow::StartOpening(options, error);
  }
};

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const WindowedOptions& settings, std::string& error) {
  std::unique_ptr<GameWindow> w = StartOpening(settings, error);
  if (w && !w->FinishOpening(error)) w.reset();
  return w;
}

std::unique_ptr<GameWindow> GameWindow::StartOpening(const WindowedOptions& settings, std::string& error) {
  WindowOptions options;
  options.frames = settings.frames;
  options.screenshot = settings.screenshot;
  options.safeAreaInsets = settings.safeAreaInsets;
  options.vsync = settings.vsync;
  options.fixedDt = settings.fixedDt;
  options.endsWithProcess = settings.endsWithProcess;
  options.firstFramePresented = settings.firstFramePresented;
  if (!options.screenshot.empty() && options.frames <= 0) options.frames = 60;
  if (settings.size) {
    options.width = settings.size->first;
    options.height = settings.size->second;
  }

  std::unique_ptr<GameWindow> w(new GameWindow());
  w->scripted_ = settings.scripted;
  if (!w->host_.StartOpening(options)) {
    error = w->host_.error();
    return nullptr;
  }
  // What the game may see while it boots beside the opening: the screen it asked for (the
  // window's drawable has that size unless the display says otherwise; the first frame takes
  // the real one) and a sound backend that keeps requests until the device has opened.
  Screen::SetSize(std::max(options.width, 64), std::max(options.height, 64), true);
  Screen::dpi = 96.0f;
  if (options.safeAreaInsets) {
    const Rect& in = *options.safeAreaInsets;  // x: left, y: bottom, width: right, height: top
    const float pw = static_cast<float>(Screen::width), ph = static_cast<float>(Screen::height);
    Screen::safeArea =
        Rect(std::min(in.x, pw), std::min(in.y, ph), std::max(0.0f, pw - in.x - in.width), std::max(0.0f, ph - in.y - in.height));
  }
  w->audio_ = AudioDevice::Unopened();
  Audio::SetBackend(std::make_unique<DeferredAudioBackend>(w->audio_));
  return w;
}

bool GameWindow::FinishOpening(std::string& error) {
  if (finished_) return true;
  WindowHost& host = host_;
  if (!host.FinishOpening()) {
    error = host.error();
    return false;
  }
  finished_ = true;
  if (scripted_) {
    SDL_SetEventFilter(DropPointerEvents, nullptr);
    SDL_FilterEvents(DropPointerEvents, nullptr);  // what arrived while the window opened
  }
  host.AddDrawSource([&host](DrawList& list) {
    CollectScene(list, Screen::width, Screen::height);
    CollectParticles(list);
    CollectWorldInterface(list, host.fonts(), &host.renderer().textures());
  });
  host.AddOverlay(
      [&host] { PaintInterface(host.fonts(), host.pixelHeight(), host.pixelsPerPoint(), &host.renderer().textures()); });
  DebugConsole& console = console_;
  host.AddEventListener([&console](const SDL_Event& e) { console.Handle(e); });
  host.AddPointerCapture([&console](float x, float y) { return console.Covers(x, y); });
  host.AddOverlay([&console] { console.Draw(); });

  // Sound and rumble are extras: without them the game plays on, silent and still. Rumble
  // starts first: the sound device then opens beside the first frame, and SDL's subsystems
  // may not be started or stopped while it does (nor while the window opens).
  auto rumble = std::make_unique<ControllerRumble>();
  ControllerRumble* rumbleEvents = rumble.get();
  Haptics::SetBackend(std::move(rumble));
  host.AddEventListener([rumbleEvents](const SDL_Event& e) { rumbleEvents->Handle(e); });
  audio_->BeginOpening();
  return true;
}

GameWindow::~GameWindow() {
  if (scripted_ && finished_) SDL_SetEventFilter(nullptr, nullptr);
  Audio::SetBackend(nullptr);
  if (audio_) audio_->Close();  // before any other subsystem stops (it may still be opening)
  Haptics::SetBackend(nullptr);
  host_.Close();
}

WindowModule& GameWindowModule() {
  static Module module;
  return module;
}

}  // namespace engine::window
