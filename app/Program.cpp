#include "Program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AutoSaveS.h"
#include "DataFolderLock.h"
#include "FirstFrameSignal.h"
#include "SaveTroubleNotice.h"
#include "StopRequest.h"
#include "bot/Record.h"
#include "bot/Session.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "flow/ContentValidator.h"
#include "flow/GameBoot.h"

#if ZARNICK_HAS_WINDOW
#include "WindowedGame.h"
#endif

namespace zarnick::app {
namespace fs = std::filesystem;

namespace {

struct Options {
  bool headless = false;
  bool bot = false;
  int frames = 0;
  int levels = 0;
  uint64_t seed = 1;
  std::string screenshot;
  std::string dataDir;
  std::string assets;
  std::string safeArea;
  bool json = false;
  std::string record;
  std::string replay;
  std::vector<std::string> validate;
};

// Headless without --levels or --frames: a short session.
constexpr int kDefaultHeadlessLevels = 3;

// A record of days of play is far below this; a longer file is not a record worth reading whole.
constexpr off_t kMaxRecordBytes = off_t{256} << 20;

// Reads the whole of a record file. Only a regular file of a bounded size: a device (/dev/zero)
// never ends, a pipe waits for a writer, and a folder has no bytes. The open does not wait
// either (O_NONBLOCK), so a pipe is refused at once, not after a writer came.
bool ReadRecordFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("cannot read the file (") + std::strerror(errno) + ")";
    return false;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    error = std::string("cannot read the file (") + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISDIR(st.st_mode)) return error = "a folder, not a record file", false;
  if (!S_ISREG(st.st_mode)) return error = "not a regular file (a device, a pipe or a socket), so not a record file", false;
  const std::string limit = "larger than " + std::to_string(kMaxRecordBytes >> 20) + " MB, so not a record file";
  if (st.st_size > kMaxRecordBytes) return error = limit, false;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  // The file may grow while it is read: one byte past the limit is enough to refuse it.
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > static_cast<size_t>(kMaxRecordBytes)) return error = limit, false;
      bytes.resize(std::min(bytes.size() + 65536, static_cast<size_t>(kMaxRecordBytes) + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot read the file (") + std::strerror(errno) + ")";
      return false;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return true;
}

// Reads a record file for --replay; false with one line naming the file.
bool LoadReplay(const std::string& path, Record& record, std::string& error) {
  std::string bytes, reason;
  if (!ReadRecordFile(path, bytes, reason)) {
    error = "--replay " + path + ": " + reason;
    return false;
  }
  if (!ParseRecord(bytes, record, reason)) {
    error = "--replay " + path + ": not a usable record (" + reason + ")";
    return false;
  }
  if (record.program != ZARNICK_VERSION) {
    error = "--replay " + path + ": recorded by zarnick " + record.program +
            ", this is zarnick " ZARNICK_VERSION " (a run replays only on the version that made it)";
    return false;
  }
  return true;
}

// "L,B,R,T": four insets in pixels, none negative.
bool ParseSafeArea(const std::string& text, engine::Rect& insets) {
  float v[4];
  char tail = 0;
  if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
  for (float x : v)
    if (!(x >= 0.0f && x < 100000.0f)) return false;
  insets = engine::Rect(v[0], v[1], v[2], v[3]);
  return true;
}

// Applies the insets to the current screen size (the headless host's virtual screen).
void ApplySafeArea(const engine::Rect& in) {
  float w = static_cast<float>(engine::Screen::width), h = static_cast<float>(engine::Screen::height);
  engine::Screen::safeArea = engine::Rect(std::min(in.x, w), std::min(in.y, h), std::max(0.0f, w - in.x - in.width),
                                          std::max(0.0f, h - in.y - in.height));
}

// The assets live beside the installed program (bin/../share/zarnick/assets); a program still
// in its build folder reads the source tree's. An installed copy never reads the source tree,
// even where it still exists, so it cannot run on assets other than its own.
struct AssetSearch {
  std::vector<fs::path> tried;
  std::optional<fs::path> found;
};

AssetSearch SearchAssets(const char* argv0) {
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::weakly_canonical(fs::absolute(argv0), ec);
  AssetSearch search;
  search.tried.push_back((exe.parent_path() / ZARNICK_ASSETS_FROM_BIN).lexically_normal());
  const fs::path buildDir = fs::weakly_canonical(ZARNICK_BUILD_DIR, ec);
  const auto [end, _] = std::mismatch(buildDir.begin(), buildDir.end(), exe.begin(), exe.end());
  if (!ec && end == buildDir.end()) search.tried.push_back(ZARNICK_BUILD_ASSETS);
  for (const fs::path& candidate : search.tried)
    if (fs::is_directory(candidate, ec)) {
      search.found = candidate;
      break;
    }
  return search;
}

// The folder to read: the one named on the command line, else the one found (else the first
// place looked in, so that what reads it names that place).
fs::path FindAssets(const char* argv0, const std::string& flag) {
  if (!flag.empty()) return flag;
  AssetSearch search = SearchAssets(argv0);
  return search.found ? *search.found : search.tried.front();
}

// The usual shape of a program's help: a metavariable after each option and its default at the
// end of its line. Applied to every option, also ones added later; only the help shows it.
void ApplyHelpConventions(CLI::App& cli, const std::string& assetsDefault) {
  static const std::map<std::string, std::string> metavars = {
      {"--seed", "S"},      {"--screenshot", "FILE"}, {"--data-dir", "DIR"},      {"--assets", "DIR"}, {"--safe-area", "L,B,R,T"},
      {"--record", "FILE"}, {"--replay", "FILE"},     {"--validate", "[FILE...]"}};
  if (CLI::Option* assets = cli.get_option_no_throw("--assets")) assets->default_str(assetsDefault);
  for (CLI::Option* o : cli.get_options()) {
    const std::string name = o->get_lnames().empty() ? o->get_name() : "--" + o->get_lnames().front();
    if (name == "--help" || name == "--version") continue;
    // A flag takes no value; an option that may stand alone (a bare --validate) is off unless given.
    const bool flag = o->get_expected_max() == 0;
    std::string description = o->get_description();
    if (description.find("(default") == std::string::npos) {
      std::string value = flag ? "" : o->get_default_str();
      if (value.empty()) value = o->get_expected_min() == 0 ? "off" : "none";
      description += " (default: " + value + ")";
      o->description(description);
    }
    if (flag) continue;
    auto known = metavars.find(name);
    std::string type = o->get_type_name();
    type = type.substr(0, type.find(':'));
    o->option_text(known != metavars.end() ? known->second : type == "INT" || type == "UINT" ? "N" : type);
  }
  cli.footer(
      "Exit status: 0 when the game ran (also when SIGTERM or SIGINT ended it); 2 for a wrong flag, no\n"
      "display or a data folder another zarnick is using; 1 when it could not start otherwise (e.g. no\n"
      "assets, no level to play) or its progress could not be saved.");
}

// A run ended by a signal ended as asked: one line says so, and the exit code is the run's own.
void ReportStopSignal() {
  if (const int signal = StopRequest::Received()) std::fprintf(stderr, "zarnick: stopped by %s\n", StopRequest::Name(signal));
}

}  // namespace

int Run(int argc, char** argv) {
  Options opt;
  CLI::App cli{"Zarnick: a one-finger runner that shoots numbered buttons.", "zarnick"};
  cli.set_version_flag("--version", std::string("zarnick ") + ZARNICK_VERSION);
  cli.add_flag("--headless", opt.headless, "Play without a window (a bot plays)");
  cli.add_flag("--bot", opt.bot, "Windowed: the bot plays instead of the mouse (headless always uses the bot)");
  cli.add_option("--frames", opt.frames, "Stop after this many frames (0: no limit)")
      ->check(CLI::Range(0, 100000000))
      ->capture_default_str();
  cli.add_option("--levels", opt.levels,
                 "Bot: stop after this many levels (0: no limit; headless plays 3 when neither this nor --frames is given)")
      ->check(CLI::Range(0, 100000000))
      ->capture_default_str();
  auto* seedOption = cli.add_option("--seed", opt.seed, "Seed of the random source")->capture_default_str();
  cli.add_flag("--json", opt.json, "Bot: print the summary as JSON (progress lines go to stderr)");
  auto* recordOption = cli.add_option("--record", opt.record, "Bot: write the run's input and seed to this file");
  auto* replayOption = cli.add_option("--replay", opt.replay, "Play a recorded run back (windowed or headless)");
  replayOption->excludes(recordOption)->excludes(seedOption);
  cli.add_option("--screenshot", opt.screenshot, "Windowed: write a PNG of the last frame and exit");
  cli.add_option("--data-dir", opt.dataDir, "Folder for saves and preferences (default: $XDG_DATA_HOME/zarnick)");
  cli.add_option("--assets", opt.assets, "Folder of the game's assets");
  cli.add_option("--safe-area", opt.safeArea, "Simulate a notch: insets L,B,R,T in pixels (default: the whole window)");
  CLI::Option* validate =
      cli.add_option("--validate", opt.validate, "Check the assets (or only the given asset files) and list what is wrong")
          ->expected(0, CLI::detail::expected_max_vector_size);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    const AssetSearch assets = SearchAssets(argv[0]);
    ApplyHelpConventions(cli, assets.found ? assets.found->string() : "none found");
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zarnick: %s (see --help)\n", e.what());
    return 2;
  }

  if (validate->count() > 0) {
    engine::Log::SetConsoleEnabled(false);
    const fs::path root = FindAssets(argv[0], opt.assets);
    std::vector<fs::path> files;
    for (const std::string& f : opt.validate)
      if (!f.empty()) files.push_back(f);  // a bare --validate leaves one empty value
    const std::vector<std::string> problems = Project::Zarnick::ContentValidator::Validate(root, files);
    for (const std::string& p : problems) std::fprintf(stderr, "%s\n", p.c_str());
    if (!problems.empty()) {
      std::fprintf(stderr, "zarnick: %zu problem%s found\n", problems.size(), problems.size() == 1 ? "" : "s");
      return 1;
    }
    std::printf("zarnick: %s: no problems found\n", files.empty() ? root.string().c_str() : "the given files");
    return 0;
  }

  std::optional<engine::Rect> insets;
  if (!opt.safeArea.empty()) {
    engine::Rect r;
    if (!ParseSafeArea(opt.safeArea, r)) {
      std::fprintf(stderr, "zarnick: --safe-area: expected four insets in pixels L,B,R,T (e.g. 0,34,0,44), got \"%s\"\n",
                   opt.safeArea.c_str());
      return 2;
    }
    insets = r;
  }
  Record replay;
  if (!opt.replay.empty()) {
    if (std::string error; !LoadReplay(opt.replay, replay, error)) {
      std::fprintf(stderr, "zarnick: %s\n", error.c_str());
      return 2;
    }
    opt.seed = replay.seed;
  }
  const bool scripted = opt.headless || opt.bot || !opt.replay.empty();
  if (!scripted && (opt.json || !opt.record.empty() || opt.levels > 0)) {
    std::fprintf(stderr, "zarnick: --levels, --json and --record need the bot: add --bot (or --headless)\n");
    return 2;
  }
  if (opt.headless && !opt.screenshot.empty()) {
    std::fprintf(stderr, "zarnick: --screenshot needs a window; leave out --headless (xvfb-run -a gives a virtual display)\n");
    return 2;
  }

  engine::MainThread::SetMainThread();
  // Taken before anything starts a thread or a process of its own, so none inherits it.
  FirstFrameSignal firstFrame = FirstFrameSignal::FromEnvironment();
  if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(fs::absolute(opt.dataDir));
  if (std::error_code ec; !opt.assets.empty() && !fs::is_directory(opt.assets, ec)) {
    std::fprintf(stderr, "zarnick: --assets: no folder \"%s\"\n", opt.assets.c_str());
    return 2;
  }
  if (const AssetSearch assets = SearchAssets(argv[0]); opt.assets.empty() && !assets.found) {
    std::string tried;
    for (const fs::path& dir : assets.tried) tried += (tried.empty() ? "" : ", ") + dir.string();
    std::fprintf(stderr, "zarnick: no assets folder found (looked in %s); name one with --assets DIR\n", tried.c_str());
    return 1;
  }
  engine::Assets::SetRoot(FindAssets(argv[0], opt.assets));
  engine::Random::InitState(opt.seed);

  const fs::path& dataFolder = engine::Application::persistentDataPath();
  if (std::string error; LockDataFolder(dataFolder, error) == FolderLock::Busy) {
    std::fprintf(stderr,
                 "zarnick: the data folder %s is in use by another zarnick; close that one, or give this one its own "
                 "folder with --data-dir DIR\n",
                 dataFolder.c_str());
    return 2;
  } else if (!error.empty()) {
    // Most likely a folder that cannot be written either; the saves will say so.
    engine::Log::Warning(error + "; playing without guarding it against a second zarnick");
  }
  StopRequest::Install();
  SaveTroubleNotice::Install();

  Project::Zarnick::BootSettings boot;
  boot.headless = opt.headless;

  std::unique_ptr<Session> session;
  if (scripted) {
    SessionOptions so;
    so.levels = opt.levels;
    so.frames = opt.frames;
    if (opt.headless && opt.levels == 0 && opt.frames == 0 && opt.replay.empty()) so.levels = kDefaultHeadlessLevels;
    so.seed = opt.seed;
    so.json = opt.json;
    so.recordPath = opt.record;
    so.programVersion = ZARNICK_VERSION;
    if (!opt.replay.empty()) {
      so.replay = replay;
      so.replayPath = opt.replay;
    }
    session = std::make_unique<Session>(std::move(so));
  }
  const auto wallStart = std::chrono::steady_clock::now();
  auto wallSeconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(); };

  if (!opt.headless) {
#if ZARNICK_HAS_WINDOW
    WindowedSettings window;
    window.frames = opt.frames;
    window.screenshot = opt.screenshot;
    window.safeAreaInsets = insets;
    if (firstFrame.armed()) window.firstFramePresented = [&firstFrame] { firstFrame.Send(); };
    int code = 0;
    if (session) {
      window.beforeFrame = [&session] { session->BeforeFrame(); };
      if (!opt.replay.empty()) window.size = {replay.screenWidth, replay.screenHeight};
      window.afterRun = [&] {
        if (const std::string& problem = Project::Zarnick::StopProblem(); !problem.empty()) session->Fail(problem);
        code = session->Finish(wallSeconds());
      };
    }
    int hostCode = RunWindowed(window, boot);
    ReportStopSignal();
    // The bot's summary says it for a scripted run; a player's game says it here.
    if (const int failed = Stellkit::AutoSaveS::failedSaves(); !session && failed > 0) {
      std::fprintf(stderr, "zarnick: %d save%s failed (data folder %s): this game's progress is not kept\n", failed,
                   failed == 1 ? "" : "s", dataFolder.c_str());
      if (code == 0) code = 1;
    }
    return hostCode != 0 ? hostCode : code;
#else
    std::fprintf(stderr, "zarnick: this build has no window; run with --headless\n");
    return 2;
#endif
  }

  if (!opt.replay.empty()) engine::Screen::SetSize(replay.screenWidth, replay.screenHeight);
  if (insets) ApplySafeArea(*insets);
  if (std::string error; !Project::Zarnick::BootGame(boot, error)) {
    std::fprintf(stderr, "zarnick: %s\n", error.c_str());
    Project::Zarnick::ShutdownGame();
    return 1;
  }
  engine::HeadlessHost host;
  // The bot's turn comes where the windowed host gives it: before the frame samples its input.
  const auto turn = engine::Engine::AddStageHook(engine::FrameStage::Input, [&session] { session->BeforeFrame(); }, -200);
  while (!engine::Application::QuitRequested()) {
    host.Step();
    firstFrame.Send();  // once, after the first frame (later calls do nothing)
  }
  engine::Engine::RemoveStageHook(turn);
  ReportStopSignal();
  if (const std::string& problem = Project::Zarnick::StopProblem(); !problem.empty()) session->Fail(problem);
  const int code = session->Finish(wallSeconds());
  Project::Zarnick::ShutdownGame();
  return code;
}

}  // namespace zarnick::app
