// The real program to its first frame, started as a process: `zarnick --headless --frames 1`,
// and `zarnick --frames 1` with a window on a virtual display (a private Xvfb server started
// once for the benchmark, so its own start-up is not counted). The time is from starting the
// child to the moment its first frame has been presented: the child is handed the write end of
// a pipe (ZARNICK_FIRST_FRAME_FD) and writes one byte to it right after that frame (windowed:
// after the swap, finished by the driver), and the clock stops when the byte arrives. What the
// child does after it (its shutdown, the process's exit) a player does not wait for; the whole
// run, start to exit, is reported beside it for information, as are the peak resident set (the
// kernel's count for the child) and the child's CPU time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
  double cpuMs = 0;         // user + system time of the child
  double firstFrameMs = 0;  // start to the first frame's signal (when asked for)
  double wholeMs = 0;       // start to exit
};

RunResult Spawn(std::vector<std::string> args, const std::string& display, bool signalFirstFrame = false);

// `display` empty: headless; else the X display the window opens on.
RunResult RunOnce(const fs::path& dataDir, const std::string& display = "") {
  std::vector<std::string> args = {ZARNICK_PROGRAM, "--frames",          "1", "--data-dir", dataDir.string(),
                                   "--assets",      ZARNICK_BENCH_ASSETS};
  if (display.empty()) args.insert(args.begin() + 1, "--headless");
  return Spawn(std::move(args), display, true);
}

RunResult Spawn(std::vector<std::string> args, const std::string& display, bool signalFirstFrame) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  // The pipe's ends are closed on exec; the child gets a copy of the write end at a number of
  // its own (dup2 clears the flag there), the one the variable names.
  int fds[2] = {-1, -1};
  if (signalFirstFrame && ::pipe2(fds, O_CLOEXEC) != 0) return {};
  const int childFd = fds[1] == 3 ? 4 : 3;
  if (signalFirstFrame) env.push_back("ZARNICK_FIRST_FRAME_FD=" + std::to_string(childFd));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (signalFirstFrame) posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
  using Clock = std::chrono::steady_clock;
  auto msSince = [](Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); };
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  RunResult r;
  bool signalled = !signalFirstFrame;
  if (signalFirstFrame) {
    ::close(fds[1]);
    if (rc == 0) {
      // The byte, or the end of the pipe when the child exits without a first frame.
      char byte = 0;
      ssize_t n;
      while ((n = ::read(fds[0], &byte, 1)) < 0 && errno == EINTR) {
      }
      r.firstFrameMs = msSince(start);
      signalled = n == 1;
    }
    ::close(fds[0]);
  }
  if (rc != 0) return r;
  int status = 0;
  rusage usage{};
  pid_t waited;
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return r;
  r.wholeMs = msSince(start);
  r.ok = signalled && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
  double cpu = 0, whole = 0;
  for ([[maybe_unused]] auto _ : state) {
    RunResult r = RunOnce(dir, display);
    if (!r.ok) {
      state.SkipWithError("the program failed to run, or exited without signalling its first frame");
      break;
    }
    state.SetIterationTime(r.firstFrameMs / 1e3);
    peak = std::max(peak, r.maxRssKb);
    cpu += r.cpuMs;
    whole += r.wholeMs;
  }
  const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  // Start to exit: the first frame plus the shutdown and the exit, for information.
  state.counters["whole_run_ms"] = benchmark::Counter(whole / runs);
  state.counters["peak_rss_mb"] = benchmark::Counter(static_cast<double>(peak) / 1024.0);
  // On a loaded machine the wall clock also counts waiting for a core; this is the work itself.
  state.counters["child_cpu_ms"] = benchmark::Counter(cpu / runs);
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

BENCHMARK(BM_HeadlessFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_ProgramLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_WindowedFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

BENCHMARK_MAIN();
