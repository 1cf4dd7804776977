// The real `zarnick` program, run as a child the way a player or a script runs it: exit codes,
// the one-line messages of its mistakes, and the screenshot it writes under a virtual display.
#include <algorithm>
#include <cstdlib>

#include "ProgramFixture.h"
#include "engine/render/Texture2D.h"

namespace {
using namespace apptest;

TEST_F(ProgramTest, ScreenshotUnderAVirtualDisplayIsAPortraitPngOfTheGame) {
  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
  const fs::path shot = dir / "shot.png";
  // Leak checks are off for this child only (see NoLeakCheck); the window tests check our own
  // code for leaks in-process.
  Outcome o = Run({"--screenshot", shot.string(), "--frames", "30", "--data-dir", DataDir()}, {}, {NoLeakCheck()});
  ASSERT_EQ(o.code, 0) << o.err;
  engine::Texture2D image;
  std::string error;
  ASSERT_TRUE(image.LoadFile(shot, &error)) << shot << ": " << error;
  EXPECT_EQ(image.width, 540);
  EXPECT_EQ(image.height, 960);
  // Not a blank frame: the picture has sky, road and interface, so many distinct colours.
  std::vector<engine::Color32> px = image.GetPixels32();
  std::vector<uint32_t> seen;
  for (size_t i = 0; i < px.size(); i += 97) seen.push_back((px[i].r >> 3) << 10 | (px[i].g >> 3) << 5 | (px[i].b >> 3));
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GT(seen.size(), 40u);
}

TEST_F(ProgramTest, TheBotDrivesTheWindowTheSameWayEveryRun) {
  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
  // Mid-run, after the first touch: the same frame twice, pixel for pixel.
  std::string shots[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path shot = dir / ("bot" + std::to_string(i) + ".png");
    Outcome o = Run(
        {"--bot", "--frames", "70", "--screenshot", shot.string(), "--data-dir", (dir / ("data" + std::to_string(i))).string()},
        {}, {NoLeakCheck()});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find("level_start"), std::string::npos) << "the bot's touch started the run: " << o.err;
    shots[i] = ReadAll(shot);
    ASSERT_FALSE(shots[i].empty());
  }
  EXPECT_TRUE(shots[0] == shots[1]) << "two scripted runs drew different frames";
}

TEST_F(ProgramTest, UserMistakesExitWithCodeTwoAndOneLineNamingTheProblem) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> unset;
    std::vector<std::string> mustMention;
  };
  const Case cases[] = {
      {"unknown flag", {"--bogus-flag"}, {}, {"--bogus-flag"}},
      {"bad value", {"--frames", "lots"}, {}, {"--frames"}},
      {"bad safe area", {"--safe-area", "1,2,3", "--headless"}, {}, {"--safe-area"}},
      {"no such assets folder", {"--assets", "/nonexistent/assets", "--headless"}, {}, {"--assets", "/nonexistent/assets"}},
      {"bot flags without the bot", {"--json", "--frames", "5"}, {}, {"--json", "--bot"}},
      {"a seed beside a replay", {"--replay", "x.rec", "--seed", "4", "--headless"}, {}, {"--replay", "--seed"}},
      {"no display",
       {"--frames", "5"},
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
       ZARNICK_PROGRAM_WINDOWED ? std::vector<std::string>{"--headless", "xvfb-run"} : std::vector<std::string>{"--headless"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", DataDir()});
    Outcome o = Run(args, c.unset);
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_EQ(o.err.find("terminate called"), std::string::npos) << o.err;
    for (const auto& word : c.mustMention) EXPECT_NE(o.err.find(word), std::string::npos) << word << " in: " << o.err;
  }
}

// GNU conventions: --version is one line "name X.Y.Z"; --help (and -h) goes to stdout, names
// every option with its default, and both exit 0 without touching the data folder.
TEST_F(ProgramTest, HelpAndVersionFollowTheUsualConventions) {
  Outcome version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(version.err.empty()) << version.err;
  std::istringstream words(version.out);
  std::string name, number, rest;
  words >> name >> number;
  std::getline(words, rest);
  EXPECT_EQ(name, "zarnick") << version.out;
  EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 2) << version.out;
  EXPECT_TRUE(!number.empty() && number.front() >= '0' && number.front() <= '9') << version.out;
  EXPECT_EQ(Lines(version.out), 1) << version.out;

  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    Outcome help = Run({flag, "--data-dir", DataDir()});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.err.empty()) << help.err;
    EXPECT_EQ(help.out.rfind("Zarnick", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Usage: zarnick"), std::string::npos) << help.out;
    for (const char* option : {"--headless", "--levels N", "--seed S", "--frames N", "--screenshot FILE", "--data-dir DIR"})
      EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option << " in:\n" << help.out;
    // Every option but help and version states its default (an option's text may wrap).
    std::istringstream lines(help.out);
    std::string line, entry;
    std::vector<std::string> entries;
    while (std::getline(lines, line)) {
      if (line.rfind("  -", 0) == 0) {
        if (!entry.empty()) entries.push_back(entry);
        entry = line;
      } else if (!entry.empty() && line.rfind("    ", 0) == 0) {
        entry += line;
      } else if (!entry.empty()) {
        entries.push_back(entry);
        entry.clear();
      }
    }
    if (!entry.empty()) entries.push_back(entry);
    EXPECT_GE(entries.size(), 8u) << help.out;
    for (const auto& e : entries) {
      if (e.find("--help") != std::string::npos || e.find("--version") != std::string::npos) continue;
      EXPECT_NE(e.find("(default: "), std::string::npos) << e;
    }
    EXPECT_FALSE(fs::exists(DataDir())) << "asking for help plays nothing";
  }
}

TEST_F(ProgramTest, HeadlessRunPlaysItsFramesWithoutADisplay) {
  Outcome o = Run({"--headless", "--frames", "60", "--data-dir", DataDir()}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("60 frames"), std::string::npos) << o.out;
  EXPECT_TRUE(fs::is_directory(DataDir())) << "saves go to the folder given";
}

TEST_F(ProgramTest, ValidateChecksTheAssetsAndExitsOneWithTheListOfProblems) {
  Outcome o = Run({"--validate"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.out.find("no problems found"), std::string::npos) << o.out;

  // A broken copy of one level, named on the command line: its problems, one per line.
  const fs::path levels = dir / "assets" / "prefabs" / "levels";
  fs::create_directories(levels);
  std::ofstream(levels / "Level_9.json") << R"({"name": "Level_9", "components": [{"type": "LevelEntity"}],
    "children": [{"prefab": "NoSuchGate"}]})";
  o = Run({"--validate", (levels / "Level_9.json").string()});
  EXPECT_EQ(o.code, 1) << o.out;
  EXPECT_NE(o.err.find("assets/prefabs/levels/Level_9.json: children[0].prefab: template \"NoSuchGate\" not found"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("assets/prefabs/levels/Level_9.json: Level_9: the level has no jackpot row"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("problems found"), std::string::npos) << o.err;
}

}  // namespace
