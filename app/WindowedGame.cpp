// Built only with the windowed backends; a build without them plays headless.
#if ZARNICK_HAS_WINDOW
#include "WindowedGame.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Time.h"
#include "engine/window/WindowModule.h"

namespace zarnick::app {
namespace {
namespace fs = std::filesystem;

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

// The windowed backends, from the module installed beside the program (the same place relative
// to it in the build tree). Loaded once and never unloaded: the engine keeps the module's
// hooks and backends until the process ends. Null with a message naming the module's path.
engine::window::WindowModule* LoadWindowModule(std::string& error) {
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  const fs::path path = (exe.parent_path() / ZARNICK_MODULE_FROM_BIN).lexically_normal();
  const std::string advice = "; reinstall zarnick, or play without a window with --headless";
  if (!fs::is_regular_file(path, ec)) {
    error = "the window module " + path.string() + " is missing" + advice;
    return nullptr;
  }
  // Every symbol bound now: a module that does not fit fails here with the loader's reason,
  // never later in the middle of a frame.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "cannot load the window module " + path.string() + " (" + (why ? why : "unknown reason") + ")" + advice;
    return nullptr;
  }
  auto entry = reinterpret_cast<ZarnickWindowModuleEntry>(dlsym(handle, ZARNICK_WINDOW_MODULE_ENTRY));
  if (!entry) {
    error = path.string() + " is not a zarnick window module (no " ZARNICK_WINDOW_MODULE_ENTRY ")" + advice;
    return nullptr;
  }
  const char* why = nullptr;
  engine::window::WindowModule* module = entry(engine::window::kWindowModuleInterface, ZARNICK_VERSION, &why);
  if (!module) error = "the window module " + path.string() + " does not fit this program: " + (why ? why : "refused") + advice;
  return module;
}

}  // namespace

int RunWindowed(const WindowedSettings& settings, const Project::Zarnick::BootSettings& boot) {
  std::string error;
  engine::window::WindowModule* module = LoadWindowModule(error);
  if (!module) {
    std::fprintf(stderr, "zarnick: %s\n", error.c_str());
    return 1;
  }
  engine::window::WindowedOptions options;
  options.frames = settings.frames;
  options.screenshot = settings.screenshot;
  options.safeAreaInsets = settings.safeAreaInsets;
  options.size = settings.size;
  options.scripted = static_cast<bool>(settings.beforeFrame);
  // A scripted frame is 1/60 s of game time from the first one on, as headless: the first
  // frame's real interval is however long the boot took beside the opening window.
  if (options.scripted) options.fixedDt = ScriptedPace::kFrame;
  options.firstFramePresented = settings.firstFramePresented;
  options.endsWithProcess = true;  // the program ends when its window does
  // The window opens on a thread of its own while the game boots here (see WindowModule.h).
  std::unique_ptr<engine::window::WindowedSession> window = module->StartOpening(options, error);
  auto noWindow = [&] {
    std::fprintf(stderr,
                 "zarnick: %s; play without a window with --headless, or give it a virtual display: "
                 "xvfb-run -a zarnick\n",
                 error.c_str());
    return 2;
  };
  if (!window) return noWindow();
  std::string bootError;
  const bool booted = Project::Zarnick::BootGame(boot, bootError);
  if (!window->FinishOpening(error)) {
    Project::Zarnick::ShutdownGame();
    window.reset();
    return noWindow();
  }
  if (!booted) {
    std::fprintf(stderr, "zarnick: %s\n", bootError.c_str());
    Project::Zarnick::ShutdownGame();
    return 1;
  }
  if (settings.size && (window->pixelWidth() != settings.size->first || window->pixelHeight() != settings.size->second))
    std::fprintf(stderr, "zarnick: the window is %dx%d pixels, the run was recorded on %dx%d; the replay may differ\n",
                 window->pixelWidth(), window->pixelHeight(), settings.size->first, settings.size->second);
  std::unique_ptr<ScriptedPace> scripted;
  if (settings.beforeFrame) scripted = std::make_unique<ScriptedPace>(settings.beforeFrame);
  int code = window->Run();
  scripted.reset();
  if (code == 0 && settings.afterRun) settings.afterRun();
  if (code != 0) std::fprintf(stderr, "zarnick: %s\n", window->error().c_str());
  // A player's game says why it ended itself here; a scripted run's summary says it.
  if (const std::string& problem = Project::Zarnick::StopProblem(); code == 0 && !problem.empty() && !settings.afterRun) {
    std::fprintf(stderr, "zarnick: %s\n", problem.c_str());
    code = 1;
  }
  Project::Zarnick::ShutdownGame();
  window.reset();
  return code;
}

}  // namespace zarnick::app

#endif  // ZARNICK_HAS_WINDOW
