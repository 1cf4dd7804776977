// 64,000 tweens at once: starting them (the factory calls and the frame step in which they
// capture their start values) and one frame's update of all of them running. The mix is the
// game's: world moves, local jumps, scales and punch scales, each on its own transform.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocCounter.h"
#include "engine/GameObject.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/tween/Tweens.h"

namespace {

constexpr int kTweens = 64000;
constexpr float kDt = 1.0f / 60.0f;

struct Targets {
  Targets() {
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    auto* root = engine::GameObject::Create("Root");
    transforms.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
      // Every 16 objects share a parent, as buttons share a row.
      engine::Transform* parent = i % 16 == 0 ? nullptr : transforms[static_cast<size_t>(i - i % 16)];
      auto* go = engine::GameObject::Create("T", parent ? parent : root->transform());
      const int column = i % 100, line = i / 100;  // a grid, a metre apart
      go->transform()->SetLocalPosition(glm::vec3(static_cast<float>(column), 0.0f, static_cast<float>(line)));
      transforms.push_back(go->transform());
    }
  }
  ~Targets() {
    engine::Tweens::KillAll();
    engine::SceneManager::ResetAll();
  }
  std::vector<engine::Transform*> transforms;
};

void StartAll(const Targets& t) {
  for (int i = 0; i < kTweens; ++i) {
    engine::Transform* tr = t.transforms[static_cast<size_t>(i)];
    // Long yoyo loops: every tween stays active for as long as the benchmark runs.
    switch (i % 4) {
      case 0: engine::Tweens::DOMove(tr, tr->position() + glm::vec3(0, 0, 5), 2.0f).SetLoops(-1, engine::LoopType::Yoyo); break;
      case 1:
        engine::Tweens::DOLocalJump(tr, tr->localPosition() + glm::vec3(0, 0, 3), 1.0f, 1, 2.0f)
            .SetEase(engine::Ease::Linear)
            .SetLoops(-1, engine::LoopType::Yoyo);
        break;
      case 2: engine::Tweens::DOScale(tr, 1.5f, 2.0f).SetEase(engine::Ease::OutBack).SetLoops(-1, engine::LoopType::Yoyo); break;
      default: engine::Tweens::DOPunchScale(tr, glm::vec3(0.2f), 2.0f, 6, 0.5f).SetLoops(-1); break;
    }
  }
}

void BM_TweenStart64k(benchmark::State& state) {
  Targets t;
  uint64_t allocations = 0;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    engine::Tweens::KillAll();
    state.ResumeTiming();
    bench::AllocationScope scope;
    StartAll(t);
    engine::Tweens::Step(kDt, kDt);
    allocations += scope.Count();
  }
  if (engine::Tweens::ActiveCount() != kTweens) state.SkipWithError("not every tween is running");
  // Calls of the general allocator per tween started (the first round fills the tweens' own
  // blocks; later rounds reuse them).
  state.counters["allocs_per_tween"] = static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * kTweens);
}

void BM_TweenUpdate64k(benchmark::State& state) {
  Targets t;
  StartAll(t);
  engine::Tweens::Step(kDt, kDt);
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) engine::Tweens::Step(kDt, kDt);
  if (engine::Tweens::ActiveCount() != kTweens) state.SkipWithError("not every tween is running");
  state.counters["allocs_per_frame"] = static_cast<double>(scope.Count()) / static_cast<double>(state.iterations());
}

// For comparison, the writes alone: one frame of the same kinds of write to the same 64,000
// transforms (world moves, local moves, local scales) from a plain loop, no tweens.
void BM_TransformWrites64k(benchmark::State& state) {
  Targets t;
  float f = 0.0f;
  for ([[maybe_unused]] auto _ : state) {
    f += 0.01f;
    for (int i = 0; i < kTweens; ++i) {
      engine::Transform* tr = t.transforms[static_cast<size_t>(i)];
      const float column = static_cast<float>(i % 100), line = static_cast<float>(i / 100);
      switch (i % 4) {
        case 0: tr->SetPosition(glm::vec3(column, 0.0f, line + f)); break;
        case 1: tr->SetLocalPosition(glm::vec3(column, f, line)); break;
        default: tr->SetLocalScale(glm::vec3(1.0f + f)); break;
      }
    }
  }
  benchmark::DoNotOptimize(f);
}

}  // namespace

BENCHMARK(BM_TransformWrites64k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TweenStart64k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TweenUpdate64k)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
