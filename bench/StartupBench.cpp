// The real program to its first frame, started as a process: `zarnick --headless --frames 1`,
// and `zarnick --frames 1` with a window on a virtual display (a private Xvfb server started
// once for the benchmark, so its own start-up is not counted). The time is the whole run,
// start to exit, so it bounds the time to the first frame from above; the peak resident set is
// the kernel's count for the child. The child's CPU time is reported beside it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "VirtualDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  bool ok = false;
  long maxRssKb = 0;
  double cpuMs = 0;  // user + system time of the child
};

RunResult Spawn(std::vector<std::string> args, const std::string& display);

// `display` empty: headless; else the X display the window opens on.
RunResult RunOnce(const fs::path& dataDir, const std::string& display = "") {
  std::vector<std::string> args = {ZARNICK_PROGRAM, "--frames",          "1", "--data-dir", dataDir.string(),
                                   "--assets",      ZARNICK_BENCH_ASSETS};
  if (display.empty()) args.insert(args.begin() + 1, "--headless");
  return Spawn(std::move(args), display);
}

RunResult Spawn(std::vector<std::string> args, const std::string& display) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult r;
  if (rc != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  r.maxRssKb = usage.ru_maxrss;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  r.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  return r;
}

void FirstFrame(benchmark::State& state, const std::string& display) {
  const fs::path dir = fs::temp_directory_path() / ("zarnick-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The first run writes the first saves; later runs start as a returning player's would.
  if (!RunOnce(dir, display).ok) {
    state.SkipWithError("the program failed to run");
    fs::remove_all(dir);
    return;
  }
  long peak = 0;
  double cpu = 0;
  for ([[maybe_unused]] auto _ : state) {
    RunResult r = RunOnce(dir, display);
    if (!r.ok) {
      state.SkipWithError("the program failed to run");
      break;
    }
    peak = std::max(peak, r.maxRssKb);
    cpu += r.cpuMs;
  }
  state.counters["peak_rss_mb"] = benchmark::Counter(static_cast<double>(peak) / 1024.0);
  // On a loaded machine the wall clock also counts waiting for a core; this is the work itself.
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
  fs::remove_all(dir);
}

void BM_HeadlessFirstFrame(benchmark::State& state) { FirstFrame(state, ""); }

// The share of the start-up that is the process itself: the loader mapping and binding every
// linked library (the windowed ones too) and the static set-up, up to the command line, which
// `--version` answers before anything of the game starts.
void BM_ProgramLoad(benchmark::State& state) {
  long peak = 0;
  for ([[maybe_unused]] auto _ : state) {
    RunResult r = Spawn({ZARNICK_PROGRAM, "--version"}, "");
    if (!r.ok) {
      state.SkipWithError("the program failed to run");
      break;
    }
    peak = std::max(peak, r.maxRssKb);
  }
  state.counters["peak_rss_mb"] = benchmark::Counter(static_cast<double>(peak) / 1024.0);
}

void BM_WindowedFirstFrame(benchmark::State& state) {
  benchsupport::VirtualDisplay display;
  if (display.name().empty()) {
    state.SkipWithError("no virtual display (Xvfb) could be started");
    return;
  }
  FirstFrame(state, display.name());
}

}  // namespace

BENCHMARK(BM_HeadlessFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_WindowedFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

BENCHMARK_MAIN();
