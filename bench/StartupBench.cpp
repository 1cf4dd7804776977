// The real program, headless, to its first frame: `zarnick --headless --frames 1`, started as
// a process. The time is the whole run, start to exit, so it bounds the time to the first
// frame from above; the peak resident set is the kernel's count for the child. The child's CPU
// time is reported beside it.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  bool ok = false;
  long maxRssKb = 0;
  double cpuMs = 0;  // user + system time of the child
};

RunResult RunOnce(const fs::path& dataDir) {
  std::vector<std::string> args = {ZARNICK_PROGRAM, "--headless", "--frames", "1", "--data-dir", dataDir.string(),
                                   "--assets", ZARNICK_BENCH_ASSETS};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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

void BM_HeadlessFirstFrame(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("zarnick-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The first run writes the first saves; later runs start as a returning player's would.
  if (!RunOnce(dir).ok) {
    state.SkipWithError("the program failed to run");
    fs::remove_all(dir);
    return;
  }
  long peak = 0;
  double cpu = 0;
  for (auto _ : state) {
    RunResult r = RunOnce(dir);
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

}  // namespace

BENCHMARK(BM_HeadlessFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

BENCHMARK_MAIN();
