// The first level in the game's window, on a private Xvfb server (Mesa's software renderer),
// with the windowed backends the program installs (engine::window::GameWindow), vsync off.
// Every frame is 1/60 s of game time, so the window plays the same frames as the headless
// baseline beside it: the Main scene loaded, one touch to start, then 600 frames (10 s of the
// level's 11). One benchmark iteration is one frame.
//
// Reported per frame: the wall time (frames per second), the draw calls (renderer and
// overlay), and the main thread's CPU time split into the GL driver's share (inside draw
// submission, the overlay's draws and the buffer swap) and the game's own (everything else:
// the frame, collecting what to draw, building the overlay). The headless baseline is the
// same frames' CPU time without a window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "EngineReset.h"
#include "VirtualDisplay.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Container.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/window/FrameCost.h"
#include "engine/window/GameWindow.h"

namespace {

namespace fs = std::filesystem;
using engine::window::ThreadCpuMs;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 600;

using benchutil::ResetEngine;

// A fresh engine on the game's assets and a private save folder, as a first start would have.
class Level {
 public:
  Level() : dir_(fs::temp_directory_path() / ("zarnick-bench-window-" + std::to_string(getpid()))) {
    ResetEngine();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "QuorSave");
    engine::Application::SetPersistentDataPath(dir_);
    engine::Assets::SetRoot(ZARNICK_BENCH_ASSETS);
  }
  ~Level() {
    ResetEngine();
    fs::remove_all(dir_);
  }
  // Builds Main and touches to start the run; `step` runs one frame.
  template <class Step>
  bool Start(Step&& step, std::string& error) {
    engine::Assets::ClearErrors();
    if (!engine::Assets::LoadScene("Main")) {
      error = "the Main scene did not load";
      return false;
    }
    step();
    if (!engine::Assets::Errors().empty()) {
      error = engine::Assets::Errors().front();
      return false;
    }
    engine::InputBackend::Tap({270, 300}, 1);
    return true;
  }

 private:
  fs::path dir_;
};

const std::string& Display() {
  static benchsupport::VirtualDisplay display;
  return display.name();
}

void BM_WindowedLevelFrame(benchmark::State& state) {
  if (Display().empty()) {
    state.SkipWithError("no virtual display (Xvfb) could be started");
    return;
  }
  setenv("DISPLAY", Display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // no sound card on a benchmark machine
  Level level;
  engine::window::WindowedOptions options;
  options.vsync = false;
  options.fixedDt = kDt;
  std::string error;
  std::unique_ptr<engine::window::GameWindow> window = engine::window::GameWindow::Open(options, error);
  if (!window) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  engine::window::WindowHost& host = window->host();
  if (!level.Start([&] { host.Step(); }, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double frameCpu = 0, driverCpu = 0, drawCalls = 0, overlayCalls = 0;
  for ([[maybe_unused]] auto _ : state) {
    const double start = ThreadCpuMs();
    if (!host.Step()) {
      state.SkipWithError("the window stopped");
      break;
    }
    frameCpu += ThreadCpuMs() - start;
    const engine::window::FrameCost& cost = host.lastFrameCost();
    driverCpu += cost.driverCpuMs;
    drawCalls += cost.drawCalls;
    overlayCalls += cost.overlayDrawCalls;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["game_cpu_ms"] = benchmark::Counter((frameCpu - driverCpu) / n);
  state.counters["driver_cpu_ms"] = benchmark::Counter(driverCpu / n);
  state.counters["draw_calls"] = benchmark::Counter(drawCalls / n);
  state.counters["overlay_draw_calls"] = benchmark::Counter(overlayCalls / n);
  window.reset();
}

void BM_HeadlessLevelFrame(benchmark::State& state) {
  Level level;
  engine::Screen::SetSize(540, 960);
  engine::HeadlessHost host(kDt);
  std::string error;
  if (!level.Start([&] { host.Step(); }, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  double frameCpu = 0;
  for ([[maybe_unused]] auto _ : state) {
    const double start = ThreadCpuMs();
    host.Step();
    frameCpu += ThreadCpuMs() - start;
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["game_cpu_ms"] = benchmark::Counter(frameCpu / n);
}

}  // namespace

BENCHMARK(BM_WindowedLevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_HeadlessLevelFrame)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

BENCHMARK_MAIN();
