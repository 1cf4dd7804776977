// The game itself, headless, on its real assets.
//
// Full level: the Main scene is loaded, the first touch starts the run, and fixed 1/60 s
// frames run until the win panel shows; the measure is the CPU time of those frames against
// the game time they covered (the real time a player spends in the level).
//
// Stress frame: one frame of the Main scene with 2,000 buttons in flight and 500 buttons
// seated in gate sockets, each pressed by its socket's hand. The extra objects stand off the
// road, so the level itself is as loaded; flights are long enough to last the whole run.
// Its baseline is measured beside it: one frame of the same scene in the same state without
// the extra buttons and gates (BM_LevelFrame), so the row shows what the 2,500 buttons cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineReset.h"
#include "ManagerPool.h"
#include "bench/AllocCounter.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Container.h"
#include "engine/GameObject.h"
#include "engine/HeadlessHost.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "player/PlayerMovement.h"
#include "player/Socket.h"
#include "targets/ButtonBullet.h"
#include "targets/ButtonBulletOnGateSocket.h"
#include "targets/GateSockets.h"
#include "ui/UIManager.h"

namespace {

namespace fs = std::filesystem;
using namespace Project::Zarnick;

constexpr float kDt = 1.0f / 60.0f;

// A clean engine with the game's assets and a private save folder, as a fresh start of the
// program would have.
class GameWorld {
 public:
  GameWorld() : dir_(fs::temp_directory_path() / ("zarnick-bench-game-" + std::to_string(getpid()))) {
    Reset();
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "QuorSave");
    engine::Application::SetPersistentDataPath(dir_);
    engine::Assets::SetRoot(ZARNICK_BENCH_ASSETS);
    engine::Screen::SetSize(540, 960);
  }
  ~GameWorld() {
    Reset();
    fs::remove_all(dir_);
  }

  // The Main scene built and its first frame run; false with the first asset error.
  bool LoadMain(std::string& error) {
    engine::Assets::ClearErrors();
    if (!engine::Assets::LoadScene("Main")) {
      error = "the Main scene did not load";
      return false;
    }
    host.Step();
    if (!engine::Assets::Errors().empty()) {
      error = engine::Assets::Errors().front();
      return false;
    }
    return true;
  }

  engine::HeadlessHost host{kDt};

 private:
  static void Reset() { benchutil::ResetEngine(); }
  fs::path dir_;
};

// Found once per level, outside the timed part: a scene-wide search each frame would be the
// benchmark's own cost, not the game's.
bool WinShown(const UIManager* ui) { return ui && ui->winPanel && ui->winPanel->gameObject()->activeSelf(); }

void BM_FullLevel(benchmark::State& state) {
  GameWorld world;
  int64_t frames = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    std::string error;
    if (!world.LoadMain(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const UIManager* ui = engine::FindObjectOfType<UIManager>();
    if (!ui) {
      state.SkipWithError("the Main scene has no UIManager");
      return;
    }
    engine::InputBackend::Tap({270, 300}, 1);
    state.ResumeTiming();
    // A level takes well under a minute; ten are a sure sign it cannot be finished.
    int n = 0;
    while (!WinShown(ui) && n < 60 * 600) {
      world.host.Step();
      ++n;
    }
    state.PauseTiming();
    if (!WinShown(ui)) {
      state.SkipWithError("the level was not finished");
      return;
    }
    frames += n;
    state.ResumeTiming();
  }
  const double perLevel = static_cast<double>(frames) / static_cast<double>(state.iterations());
  state.counters["level_seconds"] = benchmark::Counter(perLevel * kDt);
  state.counters["frames"] = benchmark::Counter(perLevel);
}

// Off the road, where nothing of the level can be met.
constexpr float kSeatedX = 300.0f;
constexpr float kFlyingX = -300.0f;
constexpr int kFlying = 2000;
constexpr int kSeated = 500;

ButtonBullet* SpawnButton(ButtonBullet* tpl, glm::vec3 at, float range) {
  auto* b = Stellkit::ManagerPool::Spawn(tpl, at);
  b->gameObject()->SetActive(true);
  b->SetTargetDistanceAndSpeed(range, 10.0f);
  return b;
}

void BM_StressFrame(benchmark::State& state) {
  GameWorld world;
  std::string error;
  if (!world.LoadMain(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* button = engine::Assets::LoadTemplateComponent<ButtonBullet>("Button");
  engine::GameObject* gateTpl = engine::Assets::LoadTemplate("Gate");
  if (!button || !gateTpl) {
    state.SkipWithError("the Button or Gate template is missing");
    return;
  }

  // Seated: rows of gates, three sockets each, every socket claimed by a button launched
  // just before it.
  std::vector<GateSockets*> gates;
  int sockets = 0;
  for (int i = 0; sockets < kSeated; ++i) {
    engine::GameObject* go = engine::Instantiate(gateTpl);
    const int column = i % 10, line = i / 10;
    go->transform()->SetPosition({kSeatedX + static_cast<float>(column) * 6.0f, 0.5f, static_cast<float>(line) * 8.0f});
    auto* row = go->GetComponent<GateSockets>();
    if (!row || row->Sockets.empty()) {
      state.SkipWithError("the Gate template has no sockets");
      return;
    }
    gates.push_back(row);
    sockets += static_cast<int>(row->Sockets.size());
  }
  world.host.Step();
  int seatedAsked = 0;
  for (GateSockets* row : gates)
    for (size_t s = 0; s < row->Sockets.size() && seatedAsked < kSeated; ++s, ++seatedAsked) {
      const glm::vec3 p = row->transform()->position();
      SpawnButton(button, {p.x, 1.0f, p.z - 2.5f}, 5.0f)->FrontOfEmptySocketControl();
    }
  world.host.RunSeconds(1.0f);

  // Flying: a grid of buttons, a metre apart, so none touches another.
  std::vector<ButtonBullet*> flying;
  for (int i = 0; i < kFlying; ++i) {
    const int column = i % 40, line = i / 40;
    auto* b = SpawnButton(button, {kFlyingX + static_cast<float>(column), 1.0f, static_cast<float>(line)}, 1e6f);
    b->FrontOfEmptySocketControl();
    flying.push_back(b);
  }
  world.host.Step();

  auto count = [&] {
    int inFlight = 0, pressing = 0;
    for (ButtonBullet* b : flying) inFlight += b->gameObject()->activeInHierarchy() && b->moveForwardActive;
    for (GateSockets* row : gates)
      for (const auto& s : row->Sockets)
        if (s->buttonBullet && s->buttonBullet->ButtonBulletOnGateSocket->ClickButtonAnimIsActive) ++pressing;
    return std::pair{inFlight, pressing};
  };
  if (auto [f, p] = count(); f != kFlying || p != kSeated) {
    const std::string what = "set-up: " + std::to_string(f) + " flying, " + std::to_string(p) + " pressing";
    state.SkipWithError(what.c_str());
    return;
  }
  const bench::AllocationScope allocations;
  for ([[maybe_unused]] auto _ : state) world.host.Step();
  // For information: what the frame still allocates (the presses' tweens and their callbacks).
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations()));
  auto [f, p] = count();
  state.counters["flying"] = benchmark::Counter(f);
  state.counters["pressing"] = benchmark::Counter(p);
  if (f != kFlying || p != kSeated) state.SkipWithError("buttons stopped flying or pressing during the run");
}

}  // namespace

// The stress frame's baseline: the Main scene loaded and waiting for its first touch, as the
// stress frame's level is, without the extra buttons and gates.
void BM_LevelFrame(benchmark::State& state) {
  GameWorld world;
  std::string error;
  if (!world.LoadMain(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  world.host.RunSeconds(1.0f);
  for ([[maybe_unused]] auto _ : state) world.host.Step();
}

BENCHMARK(BM_FullLevel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StressFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
