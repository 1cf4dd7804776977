// The windowed backends are a module the program opens only when a window is asked for: a
// headless run loads none of the window libraries, and a program whose module is missing or
// unusable says so in one line naming the module's path, never a crash.
#include <array>
#include <cctype>
#include <set>
#include <string_view>

#include "ProgramFixture.h"

namespace {
using namespace apptest;

// Every object the dynamic loader opened for the child (the libraries it links and those it
// opened later with dlopen), as the loader's own debug log lists them.
std::set<std::string> LoadedObjects(const fs::path& logPrefix) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(logPrefix.parent_path())) {
    if (e.path().filename().string().rfind(logPrefix.filename().string(), 0) != 0) continue;
    std::istringstream log(ReadAll(e.path()));
    for (std::string line; std::getline(log, line);)
      if (const size_t at = line.find("file=");
          at != std::string::npos && (at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1])))) {
        const size_t from = at + 5, to = line.find_first_of(" \t", from);
        names.insert(fs::path(line.substr(from, to == std::string::npos ? std::string::npos : to - from)).filename().string());
      }
  }
  return names;
}

// Names of the windowed stack: the module itself, SDL, GL, ImGui, the mixer and what they pull in.
bool WindowLibrary(const std::string& name) {
  // Plain substring tests: GCC 12's <regex> trips a false maybe-uninitialized warning in the
  // sanitized build.
  static constexpr std::array<std::string_view, 12> kWindow = {
      "zarnick_window", "SDL", "libGL", "libEGL", "epoxy", "imgui", "libX11", "libxcb", "wayland", "asound", "pulse", "libdrm"};
  for (std::string_view w : kWindow)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

TEST_F(ProgramTest, HeadlessRunLoadsNoWindowLibraryAndTheWindowLoadsThemFromTheModule) {
  const fs::path headlessLog = dir / "headless-ld";
  Outcome o = Run({"--headless", "--frames", "1", "--data-dir", DataDir()}, {"DISPLAY", "WAYLAND_DISPLAY"},
                  {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + headlessLog.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::set<std::string> headless = LoadedObjects(headlessLog);
  ASSERT_FALSE(headless.empty()) << "the loader wrote no log";
  for (const std::string& name : headless) EXPECT_FALSE(WindowLibrary(name)) << "a headless run loaded " << name;

  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
  const fs::path windowLog = dir / "window-ld";
  o = Run({"--frames", "1", "--data-dir", DataDir()}, {},
          {NoLeakCheck(), "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + windowLog.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::set<std::string> windowed = LoadedObjects(windowLog);
  EXPECT_TRUE(windowed.count("zarnick_window.so")) << "the window did not come from the module";
  EXPECT_TRUE(std::any_of(windowed.begin(), windowed.end(), [](const std::string& n) { return n.rfind("libSDL2", 0) == 0; }));
}

// A copy of the program in a tree of its own, with whatever sits where its module belongs.
TEST_F(ProgramTest, AMissingOrUnusableModuleIsOneLineNamingItsPathAndExitCodeOne) {
  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  const fs::path bin = dir / "tree" / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "zarnick";
  std::error_code ec;
  fs::create_hard_link(ZARNICK_PROGRAM, program, ec);
  if (ec) fs::copy_file(ZARNICK_PROGRAM, program);
  const fs::path module = (bin / ZARNICK_MODULE_FROM_BIN).lexically_normal();

  struct Case {
    const char* what;
    const char* content;  // null: no file at all
    const char* copyOf;   // or a copy of this library
    const char* says;
  };
  const Case cases[] = {
      {"missing", nullptr, nullptr, "is missing"},
      {"not a shared library", "this is not an ELF file\n", nullptr, "cannot load the window module"},
      {"another library", nullptr, "/lib/x86_64-linux-gnu/libz.so.1", "is not a zarnick window module"},
  };
  for (const Case& c : cases) {
    fs::remove(module);
    fs::create_directories(module.parent_path());
    if (c.content) std::ofstream(module) << c.content;
    if (c.copyOf) {
      if (!fs::exists(c.copyOf)) continue;
      fs::copy_file(c.copyOf, module);
    }
    // A display is set, so only the module stands in the way of a window.
    Outcome o =
        RunCommand({program, "--frames", "1", "--data-dir", DataDir(), "--assets", ZARNICK_TEST_ASSETS}, {}, {"DISPLAY=:0"});
    EXPECT_EQ(o.code, 1) << c.what << ": " << o.err;
    EXPECT_EQ(Lines(o.err), 1) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(module.string()), std::string::npos) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << c.what << ": " << o.err;
    EXPECT_NE(o.err.find("--headless"), std::string::npos) << c.what << ": " << o.err;
  }
  // Headless, the same copy needs no module at all.
  Outcome o = RunCommand({program, "--headless", "--frames", "1", "--data-dir", DataDir(), "--assets", ZARNICK_TEST_ASSETS});
  EXPECT_EQ(o.code, 0) << o.err;
}

}  // namespace
