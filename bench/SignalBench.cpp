// Raising a channel with 1, 8 and 64 listeners: engine::Signal against a plain loop over
// std::function (the floor: no snapshot, no liveness check) and the signal-slot libraries
// Debian packages: Boost.Signals2 and libsigc++ 3. The measure is the emission one of the
// usual signal-slot comparison suites (N slots connected to one signal, time per emission).
// Their header-only contestants are not packaged and are not in; Qt's signals need its
// meta-object compiler and a Qt install, and are not in either. Listeners are engine objects,
// as the game's are, so the engine channel pays its check for receivers freed during a raise.
//
// Every contestant calls the same listener body once per listener per raise, and every timed
// loop ends its iteration with the same memory clobber; the std::function list is hidden from
// the optimiser (DoNotOptimize on its storage) so that its calls stay indirect, as the other
// contestants' are.
//
// Two more paths of the engine channel, each beside the loop doing the same object churn:
// a raise after an unrelated object was freed (the channel re-checks its receivers once), and
// a raise after one of its own receivers was freed without removing itself and a new one was
// built at the same address and added.
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <functional>
#include <memory>
#include <new>
#include <vector>
#ifdef ZARNICK_BENCH_SIGC
#include <sigc++/sigc++.h>
#endif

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
  for ([[maybe_unused]] auto _ : state) {
    channel.Raise(++v);
    benchmark::ClobberMemory();
  }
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
  for ([[maybe_unused]] auto _ : state) {
    channel(++v);
    benchmark::ClobberMemory();
  }
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}

#ifdef ZARNICK_BENCH_SIGC
void BM_Sigc(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  sigc::signal<void(int)> channel;
  for (auto& l : listeners) channel.connect(sigc::mem_fun(*l, &Listener::OnValue));
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) {
    channel.emit(++v);
    benchmark::ClobberMemory();
  }
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}
BENCHMARK(BM_Sigc)->Arg(1)->Arg(8)->Arg(64);
#endif

// An engine object built and freed in place, so that freeing one allocates nothing.
template <class T>
class InPlace {
 public:
  template <class... A>
  T* Build(A&&... args) {
    Free();
    live_ = new (storage_) T(std::forward<A>(args)...);
    return live_;
  }
  void Free() {
    if (live_) live_->~T();
    live_ = nullptr;
  }
  ~InPlace() { Free(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  T* live_ = nullptr;
};

void BM_SignalRaiseAfterFree(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  engine::Signal<int> channel;
  for (auto& l : listeners) channel.AddListener(l.get(), &Listener::OnValue);
  InPlace<Listener> bystander;
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) {
    bystander.Build();
    bystander.Free();
    channel.Raise(++v);
    benchmark::ClobberMemory();
  }
  ReportAllocations(state, scope);
  benchmark::DoNotOptimize(listeners.front()->sum);
}

void BM_FunctionLoopAfterFree(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)));
  std::vector<std::function<void(int)>> channel;
  for (auto& l : listeners) channel.emplace_back([p = l.get()](int x) { p->OnValue(x); });
  benchmark::DoNotOptimize(channel.data());
  InPlace<Listener> bystander;
  int v = 0;
  for ([[maybe_unused]] auto _ : state) {
    bystander.Build();
    bystander.Free();
    ++v;
    for (auto& f : channel) f(v);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(listeners.front()->sum);
}

// The last receiver is freed without removing itself; a new one at the same address is added.
void BM_SignalRaiseReceiverReplaced(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)) - 1);
  engine::Signal<int> channel;
  for (auto& l : listeners) channel.AddListener(l.get(), &Listener::OnValue);
  InPlace<Listener> last;
  int v = 0;
  bench::AllocationScope scope;
  for ([[maybe_unused]] auto _ : state) {
    channel.AddListener(last.Build(), &Listener::OnValue);
    channel.Raise(++v);
    benchmark::ClobberMemory();
    last.Free();
  }
  ReportAllocations(state, scope);
  if (channel.ListenerCount() != listeners.size()) state.SkipWithError("freed receivers were kept");
  benchmark::DoNotOptimize(listeners.front()->sum);
}

void BM_FunctionLoopReceiverReplaced(benchmark::State& state) {
  auto listeners = MakeListeners(static_cast<int>(state.range(0)) - 1);
  std::vector<std::function<void(int)>> channel;
  for (auto& l : listeners) channel.emplace_back([p = l.get()](int x) { p->OnValue(x); });
  channel.emplace_back();
  benchmark::DoNotOptimize(channel.data());
  InPlace<Listener> last;
  int v = 0;
  for ([[maybe_unused]] auto _ : state) {
    Listener* p = last.Build();
    channel.back() = [p](int x) { p->OnValue(x); };
    ++v;
    for (auto& f : channel) f(v);
    benchmark::ClobberMemory();
    last.Free();
  }
  benchmark::DoNotOptimize(listeners.front()->sum);
}

}  // namespace

BENCHMARK(BM_SignalRaise)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_FunctionLoop)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_BoostSignals2)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_SignalRaiseAfterFree)->Arg(8)->Arg(64);
BENCHMARK(BM_FunctionLoopAfterFree)->Arg(8)->Arg(64);
BENCHMARK(BM_SignalRaiseReceiverReplaced)->Arg(8)->Arg(64);
BENCHMARK(BM_FunctionLoopReceiverReplaced)->Arg(8)->Arg(64);

BENCHMARK_MAIN();
