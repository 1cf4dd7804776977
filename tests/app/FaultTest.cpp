// The program under faults, run as a child: stopped by a signal or by the display server, a
// second game on the same data folder, a data folder that takes no saves, record files that are
// not files, a damaged level list, and the validator finding the files the game would miss.
#include <dlfcn.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "ProgramFixture.h"

namespace {
using namespace apptest;
using nlohmann::json;

json Summary(const std::string& out) {
  json j = json::parse(out, nullptr, false);
  if (j.is_discarded()) ADD_FAILURE() << "no JSON summary in: " << out;
  return j;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class FaultTest : public ProgramTest {};

// A signal ends the game at the end of a frame, as closing the window does: the summary comes,
// the saves on disk are those of the state it ended in, and the exit code is 0.
TEST_F(FaultTest, SigtermAndSigintEndTheGameCleanly) {
  struct Case {
    const char* what;
    int signal;
    bool windowed;
  };
  const Case cases[] = {
      {"headless, SIGTERM", SIGTERM, false},
      {"headless, SIGINT", SIGINT, false},
      {"windowed, SIGTERM", SIGTERM, true},
      {"windowed, SIGINT", SIGINT, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.windowed && (!ZARNICK_PROGRAM_WINDOWED || !std::getenv("DISPLAY"))) {
      ADD_FAILURE() << "no window to test: run under xvfb-run (scripts/test does)";
      continue;
    }
    const std::string data = (dir / (std::string("data-") + (c.windowed ? "w" : "h") + std::to_string(c.signal))).string();
    std::vector<std::string> args{c.windowed ? "--bot" : "--headless", "--levels", "1000", "--json", "--data-dir", data};
    // Headless: a level played to its end and saved. Windowed (paced to real time): the run begun.
    Running game(*this, args, 2, c.windowed ? std::vector<std::string>{NoLeakCheck()} : std::vector<std::string>{});
    ASSERT_TRUE(game.WaitFor(c.windowed ? "level_start" : "level 1 (")) << game.Finish().err;
    game.Signal(c.signal);
    const Outcome o = game.Finish();
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_NE(o.err.find(std::string("stopped by ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT")), std::string::npos) << o.err;
    const json j = Summary(o.out);
    if (j.is_discarded()) continue;
    EXPECT_TRUE(j["ok"].get<bool>()) << o.out;
    EXPECT_LT(j["levels"].get<int>(), 1000);
    if (!c.windowed) {
      EXPECT_GE(j["levels"].get<int>(), 1);
      const json saved = json::parse(ReadAll(fs::path(data) / "QuorSave" / "GameData.json"), nullptr, false);
      ASSERT_FALSE(saved.is_discarded());
      EXPECT_EQ(saved["currency"], j["currencyEnd"]) << "the saves hold the state the game ended in";
      EXPECT_GE(saved["playerLevel"].get<int>(), 1);
    }
  }
}

// The pieces of Xlib the test needs, from the library itself (the program under test loads
// its own copy through SDL).
struct Xlib {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F Fn(const char* name) {
    return lib ? reinterpret_cast<F>(dlsym(lib, name)) : nullptr;
  }
  ~Xlib() {
    if (lib) dlclose(lib);
  }
};

// Destroys the top-level window that process `pid` owns (its _NET_WM_PID) on $DISPLAY, the way
// another client or the session can; false when there is none.
bool DestroyWindowOf(pid_t pid) {
  Xlib x;
  auto open = x.Fn<void* (*)(const char*)>("XOpenDisplay");
  auto rootOf = x.Fn<unsigned long (*)(void*)>("XDefaultRootWindow");
  auto tree = x.Fn<int (*)(void*, unsigned long, unsigned long*, unsigned long*, unsigned long**, unsigned*)>("XQueryTree");
  auto atom = x.Fn<unsigned long (*)(void*, const char*, int)>("XInternAtom");
  auto property = x.Fn<int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*, int*,
                               unsigned long*, unsigned long*, unsigned char**)>("XGetWindowProperty");
  auto destroy = x.Fn<int (*)(void*, unsigned long)>("XDestroyWindow");
  auto sync = x.Fn<int (*)(void*, int)>("XSync");
  auto xfree = x.Fn<int (*)(void*)>("XFree");
  auto close = x.Fn<int (*)(void*)>("XCloseDisplay");
  if (!open || !rootOf || !tree || !atom || !property || !destroy || !sync || !xfree || !close) return false;
  void* display = open(nullptr);
  if (!display) return false;
  const unsigned long pidAtom = atom(display, "_NET_WM_PID", 0), cardinal = 6 /* XA_CARDINAL */;
  unsigned long root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (tree(display, rootOf(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      unsigned long type = 0, items = 0, after = 0;
      int format = 0;
      unsigned char* value = nullptr;
      if (property(display, children[i], pidAtom, 0, 1, 0, cardinal, &type, &format, &items, &after, &value) == 0 && value) {
        if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(value)) == pid) {
          destroy(display, children[i]);
          found = true;
        }
        xfree(value);
      }
    }
    if (children) xfree(children);
  }
  sync(display, 0);
  close(display);
  return found;
}

TEST_F(FaultTest, AWindowDestroyedByTheDisplayServerEndsTheGameCleanly) {
  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
  Running game(*this, {"--bot", "--levels", "1000", "--json", "--data-dir", DataDir()}, 2, {NoLeakCheck()});
  ASSERT_TRUE(game.WaitFor("level_start")) << game.Finish().err;
  ASSERT_TRUE(DestroyWindowOf(game.pid())) << "no window of the game found on $DISPLAY";
  const Outcome o = game.Finish();
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_NE(o.err.find("destroyed by the display server"), std::string::npos) << o.err;
  const json j = Summary(o.out);
  if (!j.is_discarded()) {
    EXPECT_TRUE(j["ok"].get<bool>()) << o.out;
  }
}

TEST_F(FaultTest, ASecondGameOnTheSameDataFolderIsRefused) {
  Running first(*this, {"--headless", "--levels", "1000", "--json", "--data-dir", DataDir()}, 2);
  ASSERT_TRUE(first.WaitFor("level 1 (")) << first.Finish().err;

  // The same folder, also when named through a link to it.
  const fs::path link = dir / "link-to-data";
  fs::create_directory_symlink(DataDir(), link);
  for (const std::string& folder : {DataDir(), link.string()}) {
    SCOPED_TRACE(folder);
    Outcome second = Run({"--headless", "--levels", "1", "--data-dir", folder});
    EXPECT_EQ(second.code, 2) << second.err;
    EXPECT_EQ(Lines(second.err), 1) << second.err;
    EXPECT_NE(second.err.find(folder), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("in use by another zarnick"), std::string::npos) << second.err;
  }
  // Another folder plays beside it.
  Outcome other = Run({"--headless", "--frames", "30", "--data-dir", (dir / "other").string()});
  EXPECT_EQ(other.code, 0) << other.err;

  first.Signal(SIGTERM);
  Outcome o = first.Finish();
  EXPECT_EQ(o.code, 0) << o.err;
  // Gone with the process that held it: the folder is free again.
  Outcome after = Run({"--headless", "--frames", "30", "--data-dir", DataDir()});
  EXPECT_EQ(after.code, 0) << after.err;
}

// A data folder that takes no saves: the run plays on in memory, the log says so once, and the
// summary and exit code report that its progress was not kept. The folder is a tmpfs in a
// mount namespace of the child's own (unshare), made read-only, or filled up before the start.
TEST_F(FaultTest, ARunWhoseSavesFailSaysSoOnceAndIsNoSuccess) {
  if (RunCommand({"unshare", "-rm", "true"}).code != 0) GTEST_SKIP() << "unshare -rm is not allowed here (no user namespaces)";
  struct Case {
    const char* what;
    const char* prepare;  // shell, with the folder in $D
  };
  const Case cases[] = {
      {"read-only folder", "mount -t tmpfs -o size=1m tmpfs \"$D\" && mount -o remount,ro \"$D\""},
      {"full disk",
       "mount -t tmpfs -o size=64k tmpfs \"$D\" && mkdir \"$D/QuorSave\" && { cat /dev/zero > \"$D/fill\" 2>/dev/null; true; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const std::string script = std::string("D=\"$1\"; shift; ") + c.prepare + " && exec \"$@\"";
    Outcome o = RunCommand({"unshare", "-rm", "sh", "-c", script, "sh", data.string(), ZARNICK_PROGRAM, "--headless", "--levels",
                            "1", "--json", "--data-dir", data.string()});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_EQ(Count(o.err, ":Save:"), 1) << "one log line for all the failed saves: " << o.err;
    EXPECT_NE(o.err.find("progress is not kept"), std::string::npos) << o.err;
    const json j = Summary(o.out);
    if (j.is_discarded()) continue;
    EXPECT_FALSE(j["ok"].get<bool>());
    EXPECT_GT(j["failedSaves"].get<int>(), 1);
    EXPECT_EQ(j["levels"], 1) << "the game played on";
    EXPECT_GT(j["currencyEnd"].get<int>(), j["currencyStart"].get<int>()) << "in memory";
  }
}

TEST_F(FaultTest, AReplayReadsOnlyARegularFileOfABoundedSize) {
  const fs::path fifo = dir / "record.fifo", huge = dir / "huge.rec";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    std::ofstream(huge, std::ios::binary) << "zarnick-record 1\n";
  }
  fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse: no gigabyte written
  struct Case {
    std::string file;
    const char* mustMention;
  };
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo.string(), "not a regular file"},
      {dir.string(), "a folder"},
      {huge.string(), "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outcome o = Run({"--headless", "--replay", c.file, "--data-dir", DataDir()});
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find("--replay " + c.file + ": "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.mustMention), std::string::npos) << c.mustMention << " in: " << o.err;
  }
}

// A copy of the game's assets with one thing done to it.
fs::path DamagedAssets(const fs::path& where, const std::function<void(const fs::path&)>& damage) {
  fs::remove_all(where);
  fs::copy(ZARNICK_TEST_ASSETS, where, fs::copy_options::recursive);
  damage(where);
  return where;
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary | std::ios::trunc) << text; }

TEST_F(FaultTest, ADamagedLevelListEndsTheRunWithAnErrorNamingTheFile) {
  const std::string list = ReadAll(fs::path(ZARNICK_TEST_ASSETS) / "data" / "LevelData.json");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    std::vector<std::string> mustMention;
  };
  const Case cases[] = {
      {"cut short",
       [&](const fs::path& a) { Write(a / "data" / "LevelData.json", list.substr(0, list.size() / 2)); },
       {"data/LevelData.json", "not valid JSON"}},
      {"an empty list",
       [](const fs::path& a) {
         Write(a / "data" / "LevelData.json", R"({"type": "LevelData", "fields": {"levelTemplates": []}})");
       },
       {"data/LevelData.json", "levelTemplates"}},
      {"a list of the wrong type",
       [](const fs::path& a) {
         Write(a / "data" / "LevelData.json", R"({"type": "LevelData", "fields": {"levelTemplates": {"a": 1}}})");
       },
       {"data/LevelData.json", "levelTemplates", "expected an array"}},
      {"the file missing", [](const fs::path& a) { fs::remove(a / "data" / "LevelData.json"); }, {"data/LevelData.json"}},
      {"no templates folder",
       [](const fs::path& a) { fs::remove_all(a / "prefabs"); },
       {"data/LevelData.json", "levelTemplates[0]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path assets = DamagedAssets(dir / "assets", c.damage);
    for (const char* mode : {"--headless", "--bot"}) {
      SCOPED_TRACE(mode);
      if (std::string(mode) == "--bot" && (!ZARNICK_PROGRAM_WINDOWED || !std::getenv("DISPLAY"))) continue;
      Outcome o = Run({mode, "--levels", "1", "--assets", assets.string(), "--data-dir", DataDir()}, {}, {NoLeakCheck()});
      EXPECT_EQ(o.code, 1) << o.err;
      const std::string last = o.err.substr(o.err.rfind("zarnick: ") == std::string::npos ? 0 : o.err.rfind("zarnick: "));
      for (const std::string& word : c.mustMention) EXPECT_NE(last.find(word), std::string::npos) << word << " in: " << o.err;
    }
  }
}

// A level is built when it comes up, so a broken one past the first is found in play: the game
// ends there with a line naming the list, the member and the file, the levels before it played
// and saved.
TEST_F(FaultTest, ALevelThatDoesNotBuildWhenItComesUpEndsTheRunWithItsReason) {
  const fs::path assets = DamagedAssets(dir / "assets", [](const fs::path& a) {
    const fs::path level = a / "prefabs" / "levels" / "Level_1.json";
    const std::string text = ReadAll(level);
    Write(level, text.substr(0, text.size() / 2));
  });
  // Headless only: the windowed bot is paced to real time, and a level takes tens of seconds.
  {
    const std::string data = DataDir();
    Outcome o = Run({"--headless", "--levels", "3", "--json", "--assets", assets.string(), "--data-dir", data});
    EXPECT_EQ(o.code, 1) << o.err;
    const size_t at = o.err.rfind("zarnick: ");
    ASSERT_NE(at, std::string::npos) << o.err;
    const std::string last = o.err.substr(at);
    for (const char* word : {"data/LevelData.json", "levelTemplates[1]", "Level_1.json", "not valid JSON"})
      EXPECT_NE(last.find(word), std::string::npos) << word << " in: " << o.err;
    const json j = Summary(o.out);
    if (!j.is_discarded()) {
      EXPECT_FALSE(j["ok"].get<bool>()) << o.out;
      EXPECT_NE(j.value("failure", "").find("Level_1.json"), std::string::npos) << o.out;
    }
    const json saved = json::parse(ReadAll(fs::path(data) / "QuorSave" / "GameData.json"), nullptr, false);
    ASSERT_FALSE(saved.is_discarded());
    EXPECT_EQ(saved["playerLevel"], 1) << "the tutorial was won and saved";
  }
}

TEST_F(FaultTest, ValidateChecksEveryFileTheGameLoads) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
    std::string mustMention;
  };
  const Case cases[] = {
      {"the main scene removed", [](const fs::path& a) { fs::remove(a / "scenes" / "Main.json"); },
       "scenes/Main.json: no such file"},
      {"a texture missing", [](const fs::path& a) { fs::remove(a / "textures" / "Coin.png"); }, "textures/Coin.png"},
      {"a garbage texture", [](const fs::path& a) { Write(a / "textures" / "Coin.png", "not a picture at all"); },
       "textures/Coin.png"},
      {"a sound missing", [](const fs::path& a) { fs::remove(a / "audio" / "pool.wav"); }, "audio/pool.wav: no such file"},
      {"a garbage sound", [](const fs::path& a) { Write(a / "audio" / "pool.wav", "RIFF junk"); },
       "audio/pool.wav: not a PCM WAV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path assets = DamagedAssets(dir / "assets", c.damage);
    Outcome o = Run({"--validate", "--assets", assets.string()});
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.err.find(c.mustMention), std::string::npos) << c.mustMention << " in: " << o.err;
  }
}

}  // namespace
