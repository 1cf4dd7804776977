#include "Program.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "engine/MainThread.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"

namespace zarnick::app {
namespace fs = std::filesystem;

namespace {

struct Options {
  bool headless = false;
  int frames = 0;
  int levels = 0;
  uint64_t seed = 1;
  std::string screenshot;
  std::string dataDir;
  std::string assets;
};

// Assets next to the installed program (../share/zarnick/assets), else the source tree's.
fs::path FindAssets(const char* argv0, const std::string& flag) {
  if (!flag.empty()) return flag;
  std::error_code ec;
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0);
  for (fs::path candidate : {exe.parent_path().parent_path() / "share" / "zarnick" / "assets", exe.parent_path() / "assets"})
    if (fs::is_directory(candidate, ec)) return candidate;
  return ZARNICK_BUILD_ASSETS;
}

}  // namespace

int Run(int argc, char** argv) {
  Options opt;
  CLI::App cli{"Zarnick: a one-finger runner that shoots numbered buttons.", "zarnick"};
  cli.set_version_flag("--version", std::string("zarnick ") + ZARNICK_VERSION);
  cli.add_flag("--headless", opt.headless, "Play without a window (a bot plays)");
  cli.add_option("--frames", opt.frames, "Stop after this many frames (0: no limit)")->check(CLI::Range(0, 100000000))->capture_default_str();
  cli.add_option("--levels", opt.levels, "Headless: stop after this many levels (0: no limit)")->check(CLI::Range(0, 100000000))->capture_default_str();
  cli.add_option("--seed", opt.seed, "Seed of the random source")->capture_default_str();
  cli.add_option("--screenshot", opt.screenshot, "Windowed: write a PNG of the last frame and exit");
  cli.add_option("--data-dir", opt.dataDir, "Folder for saves and preferences (default: $XDG_DATA_HOME/zarnick)");
  cli.add_option("--assets", opt.assets, "Folder of the game's assets");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zarnick: %s (see --help)\n", e.what());
    return 2;
  }

  engine::MainThread::SetMainThread();
  if (!opt.dataDir.empty()) engine::Application::SetPersistentDataPath(fs::absolute(opt.dataDir));
  engine::Assets::SetRoot(FindAssets(argv[0], opt.assets));
  engine::Random::InitState(opt.seed);

  if (!opt.headless) {
    std::fprintf(stderr, "zarnick: this build has no window yet; run with --headless\n");
    return 2;
  }

  engine::Application::isHeadless = true;
  // The start-up moments in the engine's order; the first scene loads before the last one.
  for (auto moment : {engine::StartupMoment::SubsystemRegistration, engine::StartupMoment::AfterAssembliesLoaded,
                      engine::StartupMoment::BeforeSplashScreen, engine::StartupMoment::BeforeSceneLoad})
    engine::Application::RunStartupHooks(moment);
  engine::Application::RunStartupHooks(engine::StartupMoment::AfterSceneLoad);
  engine::HeadlessHost host;
  int frames = opt.frames > 0 ? opt.frames : 600;
  for (int i = 0; i < frames && !engine::Application::QuitRequested(); ++i) host.Step();
  engine::SceneManager::ResetAll();
  return 0;
}

}  // namespace zarnick::app
