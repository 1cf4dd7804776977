// Reads the benchmark binaries' JSON output and prints one table: each measure, its baseline,
// the ratio between them, the goal and whether it is met. Writes the same rows as JSON.
//
//   bench_report <folder with bench_*.json> <output.json>
//
// Times are medians over the repetitions; CPU time, except for the program start-up, which
// runs in a child process and is measured on the wall clock.
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// The cells are finished text, shared by the table and the JSON. Build fills rows by position, so
// the field order matters; a row without repetitions leaves out the spread.
struct Row {
  std::string measure;
  std::string value, baseline, ratio, goal;
  std::optional<bool> met;  // none: not measured here
  std::string spread = "";  // coefficient of variation over the repetitions: value / baseline
};

// Collects the results of several files under their benchmark names; a name that comes again
// replaces the earlier entry. The lookups return pointers into this map, so load everything before
// searching.
struct Results {
  std::map<std::string, Json> byName;

  void Load(const std::string& path) {
    std::ifstream in(path);
    // A file that is not there is skipped silently, and its measures end up as "not run" rows.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // A spread over identical runs (0 / 0) is written as NaN, which JSON does not have.
    const std::string cleaned = std::regex_replace(text.str(), std::regex(R"(:\s*-?(NaN|nan|inf|Infinity)\b)"), ": null");
    // With exceptions turned off, broken JSON comes back as a discarded value, so one bad file
    // costs its own results and not the whole report.
    Json j = Json::parse(cleaned, nullptr, false);
    if (j.is_discarded() || !j.contains("benchmarks")) {
      std::cerr << "bench_report: " << path << ": not a benchmark result\n";
      return;
    }
    for (auto& b : j["benchmarks"]) {
      // A benchmark that failed is named on stderr and left out, so its figures cannot enter a
      // ratio.
      if (b.value("error_occurred", false)) {
        std::cerr << "bench_report: " << b.value("name", "?") << ": " << b.value("error_message", "") << "\n";
        continue;
      }
      byName[b.value("name", "")] = b;
    }
  }

  // The median of the repetitions when there were several, else the single run.
  // A name may carry run options after it ("BM_X/iterations:20/real_time").
  const Json* Find(const std::string& name) const {
    // Exact names are tried before names with options, and medians before single runs. The slash
    // in the prefix search keeps "BM_X" from matching "BM_XY/8"; the 7 is the length of "_median".
    if (auto it = byName.find(name + "_median"); it != byName.end()) return &it->second;
    if (auto it = byName.find(name); it != byName.end()) return &it->second;
    for (const auto& [key, b] : byName)
      if (key.rfind(name + "/", 0) == 0 && key.size() > 7 && key.compare(key.size() - 7, 7, "_median") == 0) return &b;
    // Run once: no aggregates, the run itself under its options.
    for (const auto& [key, b] : byName)
      if (key.rfind(name + "/", 0) == 0 && b.value("run_type", "") == "iteration") return &b;
    // The run_type test above passes over the other aggregates, such as a mean, which must not
    // stand in for a run.
    return nullptr;
  }

  // An aggregate other than the median ("_cv", "_stddev"), with the same handling of options.
  const Json* FindAggregate(const std::string& name, const std::string& suffix) const {
    // Tries "BM_X_cv" first, then a name like "BM_X/iterations:20_cv", where the options sit
    // between name and suffix.
    if (auto it = byName.find(name + suffix); it != byName.end()) return &it->second;
    for (const auto& [key, b] : byName)
      if (key.rfind(name + "/", 0) == 0 && key.size() > suffix.size() &&
          key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
        return &b;
    return nullptr;
  }

  // Brings times to one unit so that they can be divided: 2.5 us becomes 2500. A unit not listed
  // here is taken as nanoseconds.
  static double ToNs(double v, const std::string& unit) {
    if (unit == "us") return v * 1e3;
    if (unit == "ms") return v * 1e6;
    if (unit == "s") return v * 1e9;
    return v;
  }
  // CPU time by default; the caller asks for real time where the work happens in another process
  // or on the presented frame. A missing benchmark gives no value, and Build turns that into a row
  // or leaves the row out.
  std::optional<double> Ns(const std::string& name, bool realTime = false) const {
    const Json* b = Find(name);
    if (!b) return std::nullopt;
    return ToNs((*b)[realTime ? "real_time" : "cpu_time"].get<double>(), b->value("time_unit", "ns"));
  }
  // Spread over the repetitions, as a fraction (Google Benchmark's coefficient of variation).
  // `field` is the time or a counter; a name may carry run options as in FindAggregate.
  std::optional<double> Cv(const std::string& name, const std::string& field = "cpu_time") const {
    const Json* b = FindAggregate(name, "_cv");
    // The number test matters because Load turns a NaN spread into null, which is then treated
    // like a spread that was not measured.
    if (!b || !b->contains(field) || !(*b)[field].is_number()) return std::nullopt;
    return (*b)[field].get<double>();
  }
  // "±a % / ±b %" for a measure and its baseline; empty when run once.
  std::string Spread(const std::string& name, const std::string& baseline = "", const std::string& field = "cpu_time") const {
    // A fraction of 0.012 prints as "±1.2 %". The "?" appears for a baseline without a spread
    // beside a measure that has one.
    auto one = [&](const std::string& n) -> std::string {
      auto cv = Cv(n, field);
      if (!cv) return "?";
      char buf[32];
      std::snprintf(buf, sizeof buf, "±%.1f %%", *cv * 100.0);
      return buf;
    };
    if (!Cv(name, field)) return "";
    return baseline.empty() ? one(name) : one(name) + " / " + one(baseline);
  }
  // Counters sit beside the times as members of the same JSON object, under the name the benchmark
  // gave them. They are returned as they stand, with no unit conversion.
  std::optional<double> Counter(const std::string& name, const std::string& counter) const {
    const Json* b = Find(name);
    if (!b || !b->contains(counter) || !(*b)[counter].is_number()) return std::nullopt;
    return (*b)[counter].get<double>();
  }
};

std::string Fmt(double v, const char* unit) {
  char buf[64];
  if (std::fabs(v) >= 100) std::snprintf(buf, sizeof buf, "%.0f %s", v, unit);
  else if (std::fabs(v) >= 10) std::snprintf(buf, sizeof buf, "%.1f %s", v, unit);
  else std::snprintf(buf, sizeof buf, "%.2f %s", v, unit);
  return buf;
}
// Picks the unit by size: 1,500,000 ns prints as "1.50 ms" and 1,500 ns as "1.50 us". Milliseconds
// are the largest unit, so two seconds print as "2000 ms".
std::string Time(double ns) {
  if (ns >= 1e6) return Fmt(ns / 1e6, "ms");
  if (ns >= 1e3) return Fmt(ns / 1e3, "us");
  return Fmt(ns, "ns");
}
// Ratios of 100 and more drop the decimals: 3.456 gives "3.46x", 250.4 gives "250x".
std::string Times(double r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, r >= 100 ? "%.0fx" : "%.2fx", r);
  return buf;
}

// Counts the cores this process may run on, which can be fewer than the machine has when its
// affinity is limited. The count stays 0 if the call fails, and the model stays unknown where
// /proc/cpuinfo has no "model name" line.
std::string MachineLine() {
  cpu_set_t set;
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  std::string model = "unknown CPU";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);)
    if (line.rfind("model name", 0) == 0) {
      // Skips the colon and the space after it.
      model = line.substr(line.find(':') + 2);
      break;
    }
  return std::to_string(cores) + " cores (" + model + ")";
}

// Turns the results into rows in the order of the printed table. A measure with a goal gets a row
// even without a result, so a gap is visible; most information rows are simply left out. The
// verdict is tested on the unrounded numbers, not on the printed text.
std::vector<Row> Build(const Results& r) {
  std::vector<Row> rows;
  // The verdict is left empty, so an absent measure shows as "-" and not as a failed goal.
  auto missing = [&](const std::string& measure, const std::string& goal) {
    rows.push_back({measure, "not run", "", "", goal, std::nullopt});
  };

  // Channels.
  const bool haveSigc = r.Ns("BM_Sigc/1").has_value();
  const std::string peers = haveSigc ? "Boost.Signals2, libsigc++ 3" : "Boost.Signals2; libsigc++ not installed";
  // -1 means that no benchmark gave the counter, which must stay apart from a measured 0. The
  // loops keep the worst value they see, so one allocating path is enough to miss the goal.
  double maxAllocs = -1;
  for (int n : {1, 8, 64}) {
    const std::string arg = "/" + std::to_string(n);
    const std::string sigName = "BM_SignalRaise" + arg, loopName = "BM_FunctionLoop" + arg;
    const std::string boostName = "BM_BoostSignals2" + arg, sigcName = "BM_Sigc" + arg;
    auto sig = r.Ns(sigName), loop = r.Ns(loopName), boost = r.Ns(boostName), sigc = r.Ns(sigcName);
    const std::string what = "Channel raise, " + std::to_string(n) + (n == 1 ? " listener" : " listeners");
    // Here the ratio is measure over baseline and smaller is better: 11 ns against 10 ns is 1.10x,
    // within the goal.
    if (sig && loop)
      rows.push_back({what + " vs std::function loop", Time(*sig), Time(*loop), Times(*sig / *loop), "<= 1.2x the loop",
                      *sig / *loop <= 1.2, r.Spread(sigName, loopName)});
    else missing(what + " vs std::function loop", "<= 1.2x the loop");
    // Here the ratio is turned round, peer over measure, and larger is better: 30 ns against 10 ns
    // reads "3.00x faster" and just meets the goal.
    if (sig && boost)
      rows.push_back({what + " vs Boost.Signals2", Time(*sig), Time(*boost), Times(*boost / *sig) + " faster", ">= 3x faster",
                      *boost / *sig >= 3.0, r.Spread(sigName, boostName)});
    else missing(what + " vs Boost.Signals2", ">= 3x faster");
    // The emission measure of the signal-slot comparison suites, against the fastest peer here.
    if (sig && boost) {
      // Without a libsigc++ result this is false and Boost is the best peer. The chosen name must
      // also pick the spread, so that time and spread belong to the same library.
      const bool sigcBest = sigc && *sigc < *boost;
      const double best = sigcBest ? *sigc : *boost;
      rows.push_back({"  the same vs the best peer (" + peers + ")", Time(*sig),
                      Time(best) + (sigcBest ? " libsigc++" : " Boost"), Times(best / *sig) + " faster", ">= the best peer",
                      *sig <= best, r.Spread(sigName, sigcBest ? sigcName : boostName)});
    }
    if (auto a = r.Counter(sigName, "allocs_per_op")) maxAllocs = std::max(maxAllocs, *a);
  }
  for (int n : {8, 64}) {
    const std::string arg = "/" + std::to_string(n);
    // Both tuples must have the same type for the braced list to compile, hence the explicit
    // std::string around the second label.
    for (auto [sigName, loopName, what] :
         {std::tuple{
              "BM_SignalRaiseAfterFree" + arg, "BM_FunctionLoopAfterFree" + arg,
              "Channel raise after an object was freed, " + std::to_string(n) + " listeners vs the loop (for information)"},
          std::tuple{"BM_SignalRaiseReceiverReplaced" + arg, "BM_FunctionLoopReceiverReplaced" + arg,
                     std::string("  a receiver freed, a new one at its address added, raise (for information)")}}) {
      auto sig = r.Ns(sigName), loop = r.Ns(loopName);
      if (sig && loop)
        rows.push_back({what, Time(*sig), Time(*loop), Times(*sig / *loop), "-", std::nullopt, r.Spread(sigName, loopName)});
      // Feeds the same maximum as the plain raises, so the allocation row after the loop covers
      // these paths too.
      if (auto a = r.Counter(sigName, "allocs_per_op")) maxAllocs = std::max(maxAllocs, *a);
    }
  }
  if (maxAllocs >= 0)
    rows.push_back({"Channel raise: allocations per raise (every path above)", Fmt(maxAllocs, ""), "", "", "0", maxAllocs == 0});
  else missing("Channel raise: allocations per raise (every path above)", "0");

  // Pool.
  auto pool = r.Ns("BM_PoolSpawnGiveBack"), inst = r.Ns("BM_InstantiateDestroy");
  // Old way over new way: 40 ns against 2 ns gives 20x, which just meets the goal.
  if (pool && inst)
    rows.push_back({"Pool spawn + give back of a button vs Instantiate + destroy", Time(*pool), Time(*inst),
                    Times(*inst / *pool) + " faster", ">= 20x faster", *inst / *pool >= 20.0,
                    r.Spread("BM_PoolSpawnGiveBack", "BM_InstantiateDestroy")});
  else missing("Pool spawn + give back of a button vs Instantiate + destroy", ">= 20x faster");
  // The two variants below have no goal of their own, so they give no row when either side is
  // missing.
  auto poolParent = r.Ns("BM_PoolSpawnGiveBackUnderParent"), instParent = r.Ns("BM_InstantiateDestroyUnderParent");
  if (poolParent && instParent)
    rows.push_back({"  the same under a parent in the level, as a socket spawns (for information)", Time(*poolParent),
                    Time(*instParent), Times(*instParent / *poolParent) + " faster", "-", std::nullopt,
                    r.Spread("BM_PoolSpawnGiveBackUnderParent", "BM_InstantiateDestroyUnderParent")});
  auto poolUsed = r.Ns("BM_PoolSpawnActivateGiveBack"), instUsed = r.Ns("BM_InstantiateActivateDestroy");
  if (poolUsed && instUsed)
    rows.push_back({"  the same, activated in between (for information)", Time(*poolUsed), Time(*instUsed),
                    Times(*instUsed / *poolUsed) + " faster", "-", std::nullopt,
                    r.Spread("BM_PoolSpawnActivateGiveBack", "BM_InstantiateActivateDestroy")});
  // The same scheme as for the channels: -1 until a counter is seen, then the worst of the three
  // pool paths.
  double poolAllocs = -1;
  for (const char* name : {"BM_PoolSpawnGiveBack", "BM_PoolSpawnGiveBackUnderParent", "BM_PoolSpawnActivateGiveBack"})
    if (auto a = r.Counter(name, "allocs_per_op")) poolAllocs = std::max(poolAllocs, *a);
  // The comparison is exact, so an average of even 0.01 allocations per operation misses the goal.
  if (poolAllocs >= 0)
    rows.push_back({"Pool spawn + give back: allocations (also under a parent and when activated)", Fmt(poolAllocs, ""), "", "",
                    "0", poolAllocs == 0});
  else missing("Pool spawn + give back: allocations (also under a parent and when activated)", "0");

  // Tweens, with the writes alone (the same writes from a plain loop) for comparison.
  const auto writes = r.Ns("BM_TransformWrites64k");
  // Times are in nanoseconds, so 1e6 is the goal of 1 ms.
  if (auto u = r.Ns("BM_TweenUpdate64k"))
    rows.push_back({"64,000 active tweens: one frame's update", Time(*u), writes ? Time(*writes) + " (the writes alone)" : "",
                    writes ? Times(*u / *writes) : "", "<= 1 ms", *u <= 1e6,
                    r.Spread("BM_TweenUpdate64k", writes ? "BM_TransformWrites64k" : "")});
  else missing("64,000 active tweens: one frame's update", "<= 1 ms");
  if (auto s = r.Ns("BM_TweenStart64k"))
    rows.push_back({"64,000 tweens: starting them", Time(*s), "", "", "<= 5 ms", *s <= 5e6, r.Spread("BM_TweenStart64k")});
  else missing("64,000 tweens: starting them", "<= 5 ms");

  // Triggers, against a brute force doing the same work (its own world of the same colliders,
  // every pair tested, fast movers swept).
  std::map<int, double> frame;
  for (int n : {100, 1000, 10000}) {
    const std::string arg = "/" + std::to_string(n);
    auto f = r.Ns("BM_TriggerFrame" + arg), b = r.Ns("BM_TriggerBruteForce" + arg);
    const std::string what = "Trigger detection, " + std::to_string(n) + " moving colliders vs brute force (same work)";
    // 100 colliders have no goal, 1000 must stay within 1 ms and beat brute force, and 10000 must
    // beat it. The verdict below has to follow the same three cases.
    const std::string goal = n == 1000 ? "<= 1 ms, faster" : (n > 1000 ? "faster" : "-");
    // Stored even when the brute force result is absent, since the growth rows do not need it.
    if (f) frame[n] = *f;
    if (f && b) {
      std::optional<bool> met;
      if (n == 1000) met = *f <= 1e6 && *b > *f;
      else if (n > 1000) met = *b > *f;
      rows.push_back({what, Time(*f), Time(*b), Times(*b / *f) + " faster", goal, met,
                      r.Spread("BM_TriggerFrame" + arg, "BM_TriggerBruteForce" + arg)});
    } else {
      missing(what, goal);
    }
  }
  for (auto [lo, hi] : {std::pair{100, 1000}, std::pair{1000, 10000}}) {
    const std::string what = "Trigger detection growth " + std::to_string(lo) + " -> " + std::to_string(hi);
    // How much n log n grows between the two sizes; the base of the logarithm cancels out. From
    // 100 to 1000 it is 10 x 3/2 = 15, from 1000 to 10000 it is 10 x 4/3, about 13.3.
    const double nlogn = (hi * std::log(double(hi))) / (lo * std::log(double(lo)));
    if (frame.count(lo) && frame.count(hi)) {
      // A growth of 12x from 100 to 1000 is 0.80 of the allowed 15x and meets the goal.
      const double g = frame[hi] / frame[lo];
      rows.push_back({what, Times(g), Times(nlogn) + " (n log n)", Times(g / nlogn), "<= n log n", g <= nlogn,
                      r.Spread("BM_TriggerFrame/" + std::to_string(hi), "BM_TriggerFrame/" + std::to_string(lo))});
    } else {
      missing(what, "<= n log n");
    }
  }

  // The program.
  // Start-up rows: the time to the child's signal after its first frame; its whole run (with
  // the shutdown and the exit, which come after the frame is seen) for information.
  auto wholeRun = [&](const std::string& name) {
    if (auto w = r.Counter(name, "whole_run_ms"))
      rows.push_back({"  the whole run, start to exit (for information)", Fmt(*w, "ms"), "", "", "-", std::nullopt,
                      r.Spread(name, "", "whole_run_ms")});
  };
  const std::string headless = "Start-up to first frame, headless (to the frame's signal)";
  // Judged on real time, because the work is done by a child process. The child's CPU time is
  // shown beside it but covers its whole run, so the two do not measure the same span.
  if (auto t = r.Ns("BM_HeadlessFirstFrame", true)) {
    auto cpu = r.Counter("BM_HeadlessFirstFrame", "child_cpu_ms");
    rows.push_back({headless, Time(*t), cpu ? "CPU " + Fmt(*cpu, "ms") + " (whole run)" : "", "", "<= 30 ms", *t <= 30e6,
                    r.Spread("BM_HeadlessFirstFrame", "", "real_time")});
  } else missing(headless, "<= 30 ms");
  // Both results are needed, as the second row below is their difference: 12 ms to the first frame
  // with 4 ms of loading leaves 8 ms.
  if (auto load = r.Ns("BM_ProgramLoad", true); load && r.Ns("BM_HeadlessFirstFrame", true)) {
    const double first = *r.Ns("BM_HeadlessFirstFrame", true);
    rows.push_back({"  of which loading the process (--version, for information)", Time(*load), "", "", "-", std::nullopt,
                    r.Spread("BM_ProgramLoad", "", "real_time")});
    // The difference of two medians has no repetitions of its own, so the spread stays empty.
    rows.push_back(
        {"  the rest: the game's start-up to its first frame (for information)", Time(first - *load), "", "", "-", std::nullopt});
  }
  // Outside the blocks above, so this row depends on its counter alone.
  wholeRun("BM_HeadlessFirstFrame");
  if (auto m = r.Counter("BM_HeadlessFirstFrame", "peak_rss_mb"))
    rows.push_back({"Peak memory (max RSS), headless", Fmt(*m, "MB"), "", "", "<= 40 MB", *m <= 40.0});
  else missing("Peak memory (max RSS), headless", "<= 40 MB");
  const std::string windowed = "Start-up to first frame, windowed on Xvfb (to the presented frame)";
  if (auto t = r.Ns("BM_WindowedFirstFrame", true)) {
    auto cpu = r.Counter("BM_WindowedFirstFrame", "child_cpu_ms");
    rows.push_back({windowed, Time(*t), cpu ? "CPU " + Fmt(*cpu, "ms") + " (whole run)" : "", "", "<= 300 ms", *t <= 300e6,
                    r.Spread("BM_WindowedFirstFrame", "", "real_time")});
    wholeRun("BM_WindowedFirstFrame");
  } else {
    missing(windowed, "<= 300 ms");
  }
  // Looked up apart from the time, so a result without the memory counter still gets a "not run"
  // row here.
  if (auto m = r.Counter("BM_WindowedFirstFrame", "peak_rss_mb"))
    rows.push_back({"Peak memory (max RSS), windowed on Xvfb", Fmt(*m, "MB"), "", "", "<= 200 MB", *m <= 200.0});
  else missing("Peak memory (max RSS), windowed on Xvfb", "<= 200 MB");

  // The first level in the window (software GL), against the same frames headless.
  if (auto frame = r.Ns("BM_WindowedLevelFrame", true)) {
    const std::string name = "BM_WindowedLevelFrame";
    char fps[32];
    // Frames per second from nanoseconds per frame: 16.7 ms is 16,700,000 ns and gives 59.9 fps.
    // Inside this block the name frame means the window's frame time and hides the map of trigger
    // times.
    std::snprintf(fps, sizeof fps, "%.1f fps", 1e9 / *frame);
    rows.push_back({"First level in the window on Xvfb (software GL): frames per second", fps, Time(*frame) + " a frame", "", "-",
                    std::nullopt, r.Spread(name, "", "real_time")});
    // Draw calls are reported without a goal, and the overlay's share is added when its counter
    // exists.
    if (auto calls = r.Counter(name, "draw_calls")) {
      auto overlay = r.Counter(name, "overlay_draw_calls");
      rows.push_back({"  draw calls per frame (renderer and overlay)", Fmt(*calls, ""),
                      overlay ? "overlay " + Fmt(*overlay, "") : "", "", "-", std::nullopt});
    }
    // The headless level is the baseline for the ratio, but the verdict looks at the 2 ms limit
    // alone. Both sides use the same counter, so the spread can be read under one field name.
    auto game = r.Counter(name, "game_cpu_ms"), headless = r.Counter("BM_HeadlessLevelFrame", "game_cpu_ms");
    if (game)
      rows.push_back({"  the game's own CPU per frame, apart from the GL driver's (main thread)", Fmt(*game, "ms"),
                      headless ? "headless " + Fmt(*headless, "ms") : "", headless ? Times(*game / *headless) : "", "<= 2 ms",
                      *game <= 2.0, r.Spread(name, headless ? "BM_HeadlessLevelFrame" : "", "game_cpu_ms")});
    else missing("  the game's own CPU per frame, apart from the GL driver's (main thread)", "<= 2 ms");
    // Kept apart from the game's own CPU, because with software GL the drawing itself runs on the
    // processor.
    if (auto driver = r.Counter(name, "driver_cpu_ms"))
      rows.push_back({"  the GL driver's CPU per frame on the main thread (for information)", Fmt(*driver, "ms"), "", "", "-",
                      std::nullopt, r.Spread(name, "", "driver_cpu_ms")});
  } else {
    // Both rows are added by hand here, because the code that would report the second one lies
    // inside the branch not taken.
    missing("First level in the window on Xvfb (software GL): frames per second", "-");
    missing("  the game's own CPU per frame, apart from the GL driver's (main thread)", "<= 2 ms");
  }

  // Measures of the game's own play, once it can shoot.
  if (auto t = r.Ns("BM_FullLevel")) {
    // The counter holds the seconds of play in the level and the measure holds the nanoseconds
    // spent simulating it. 60 s of play in 50 ms gives 60e9 / 50e6 = 1200x.
    auto realTime = r.Counter("BM_FullLevel", "level_seconds");
    const double speed = realTime ? *realTime * 1e9 / *t : 0;
    rows.push_back({"Full level simulated headless vs real time", Time(*t), realTime ? Fmt(*realTime, "s") + " of play" : "",
                    Times(speed), ">= 1000x real time", speed >= 1000, r.Spread("BM_FullLevel")});
  } else {
    rows.push_back({"Full level simulated headless vs real time", "not built", "", "", ">= 1000x real time", std::nullopt});
  }
  if (auto t = r.Ns("BM_StressFrame")) {
    // The baseline is the same scene's own frame without the extra buttons, measured beside it.
    auto base = r.Ns("BM_LevelFrame");
    // The level's plain frame gives the ratio, while the goal is the absolute 2 ms, so the verdict
    // does not need it.
    rows.push_back({"Stress frame: 2,000 flying buttons + 500 seated presses vs the level's own frame", Time(*t),
                    base ? Time(*base) : "", base ? Times(*t / *base) : "", "<= 2 ms", *t <= 2e6,
                    r.Spread("BM_StressFrame", base ? "BM_LevelFrame" : "")});
  } else {
    rows.push_back({"Stress frame: 2,000 flying buttons + 500 seated presses vs the level's own frame", "not built", "", "",
                    "<= 2 ms", std::nullopt});
  }
  return rows;
}

// Returns 2 for wrong arguments, 1 when the output cannot be written and 0 otherwise. A missed
// goal does not change the code; it shows as "NO" in the table and false in the JSON.
int Run(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: bench_report <folder with bench_*.json> <output.json>\n";
    return 2;
  }
  const std::string dir = argv[1];
  Results results;
  // A new benchmark binary has to be added to this list, as the folder is not searched.
  for (const char* name :
       {"bench_signal", "bench_pool", "bench_tween", "bench_physics", "bench_startup", "bench_game", "bench_window"})
    results.Load(dir + "/" + name + ".json");
  const std::vector<Row> rows = Build(results);
  const std::string machine = MachineLine();

  // Builds a Markdown table. The verdict has three states: yes, NO, or "-" where there is nothing
  // to judge.
  std::ostringstream table;
  table << "| measure | value | baseline | ratio | goal | met? | spread |\n|---|---|---|---|---|---|---|\n";
  for (const Row& row : rows)
    table << "| " << row.measure << " | " << row.value << " | " << row.baseline << " | " << row.ratio << " | " << row.goal
          << " | " << (row.met ? (*row.met ? "yes" : "NO") : "-") << " | " << row.spread << " |\n";
  std::cout << "Machine: " << machine << "\n\n" << table.str();

  // Holds the same cells as text, so a reader of the JSON gets formatted values such as "1.50 ms"
  // and not raw numbers. An absent verdict becomes null and stays distinct from false.
  Json out;
  out["machine"] = machine;
  out["rows"] = Json::array();
  for (const Row& row : rows)
    out["rows"].push_back({{"measure", row.measure},
                           {"value", row.value},
                           {"baseline", row.baseline},
                           {"ratio", row.ratio},
                           {"goal", row.goal},
                           {"met", row.met ? Json(*row.met) : Json(nullptr)},
                           {"spread", row.spread}});
  // Written after the table has been printed, so the figures are still on screen if this fails.
  std::ofstream file(argv[2]);
  file << out.dump(2) << "\n";
  // A file that could not be opened leaves the stream in a failed state, so this test covers that
  // case as well.
  if (!file) {
    std::cerr << "bench_report: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A result file of an unexpected shape (a member of another type) ends with a message.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // The JSON library's type errors derive from std::exception, so they arrive here and give exit
    // code 1.
    std::cerr << "bench_report: " << e.what() << "\n";
    return 1;
  }
}
