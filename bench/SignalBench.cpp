// Raising a channel with 1, 8 and 64 listeners: engine::Signal against a plain loop over
// std::function (the floor: no snapshot, no liveness check) and Boost.Signals2 (a
// general-purpose signal library). Listeners are engine objects, as the game's are, so the
// engine channel pays its check for receivers freed during a raise.
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <vector>

#include "bench/AllocCounter.h"
#include "engine/Object.h"
#include "engine/Signal.h"

namespace {

class Listener : public engine::Object {
 public:
  void OnValue(int v) { sum += v; }
  long sum = 0;
};

std::vector<std::unique_ptr<Listener>> MakeListeners(int n) {
  std::vector<std::unique_ptr<Listener>> out;
  for (int i = 0; i < n; ++i) out.push_back(std::make_unique<Listener>());
  return out;
}

void ReportAllocations(benchmark::State& state, const bench::AllocationScope& scope) {
  state.counters["allocs_per_op"] =
      benchmark::Counter(static_cast<double>(scope.Count()) / static_cast<double>(state.iterations()));
}

void BM_SignalRaise(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  engine::Signal<int> channel;
  for (auto& l : listeners) channel.AddListener(l.get(), &Listener::OnValue);
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) channel.Raise(++v);
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}

void BM_FunctionLoop(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  std::vector<std::function<void(int)>> channel;
  for (auto& l : listeners) channel.emplace_back([p = l.get()](int x) { p->OnValue(x); });
  benchmark::DoNotOptimize(channel.data());
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) {
    ++v;
    for (auto& f : channel) f(v);
    benchmark::ClobberMemory();
  }
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}

void BM_BoostSignals2(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  boost::signals2::signal<void(int)> channel;
  // The connections are kept to the end: each dropped at once makes clang's analyzer misread
  // Boost's weak count and report a use after free inside Boost.
  std::vector<boost::signals2::connection> connections;
  for (auto& l : listeners) connections.push_back(channel.connect([p = l.get()](int x) { p->OnValue(x); }));
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) channel(++v);
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}

}  // namespace

BENCHMARK(BM_SignalRaise)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_FunctionLoop)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_BoostSignals2)->Arg(1)->Arg(8)->Arg(64);

BENCHMARK_MAIN();
