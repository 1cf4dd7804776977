// The byte the program writes to the descriptor named in ZARNICK_FIRST_FRAME_FD once its first
// frame is out, which a parent uses to time the start-up: once per run, only after a frame, and
// never anywhere when no usable descriptor is named.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ProgramFixture.h"

namespace {
using namespace apptest;

// A pipe the child inherits (no close-on-exec), so that its write end has the same number there.
struct InheritedPipe {
  int read = -1, write = -1;
  InheritedPipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~InheritedPipe() {
    CloseWrite();
    if (read >= 0) ::close(read);
  }
  void CloseWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  // Everything the child wrote; call after it has exited.
  std::string Drain() {
    CloseWrite();
    std::string got;
    char buf[64];
    ssize_t n;
    while ((n = ::read(read, buf, sizeof buf)) != 0) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
};

const std::string kVariable = "ZARNICK_FIRST_FRAME_FD=";

TEST_F(ProgramTest, TheFirstFrameIsSignalledWithOneByteOnTheNamedDescriptor) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool needsWindow;
  };
  const std::vector<Case> cases = {
      {"headless", {"--headless", "--frames", "3"}, false},
      {"windowed", {"--frames", "3"}, true},
      {"windowed with the bot", {"--bot", "--frames", "3"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsWindow && (!ZARNICK_PROGRAM_WINDOWED || !std::getenv("DISPLAY"))) continue;
    InheritedPipe pipe;
    ASSERT_GE(pipe.write, 0);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--data-dir", DataDir()});
    Outcome o = Run(args, {}, {kVariable + std::to_string(pipe.write)});
    EXPECT_EQ(o.code, 0) << o.err;
    // Three frames, one byte: the signal is for the first frame only.
    EXPECT_EQ(pipe.Drain(), std::string(1, '\1'));
    EXPECT_EQ(o.err.find("ZARNICK_FIRST_FRAME_FD"), std::string::npos) << o.err;
  }
}

TEST_F(ProgramTest, ARunThatEndsBeforeItsFirstFrameSignalsNothing) {
  fs::create_directories(dir / "no-assets");
  InheritedPipe pipe;
  ASSERT_GE(pipe.write, 0);
  Outcome o = Run({"--headless", "--frames", "3", "--data-dir", DataDir(), "--assets", (dir / "no-assets").string()}, {},
                  {kVariable + std::to_string(pipe.write)});
  EXPECT_EQ(o.code, 1) << o.err;
  EXPECT_EQ(pipe.Drain(), "");
}

// Without a usable descriptor the run is as without the variable: nothing is written anywhere
// (not to the inherited pipe, not to the standard streams); a value given but unusable says so
// in one line.
TEST_F(ProgramTest, AMissingOrUnusableDescriptorIsIgnored) {
  InheritedPipe pipe;
  ASSERT_GE(pipe.write, 0);
  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  struct Case {
    const char* what;
    std::vector<std::string> set;
    bool warns;
  };
  const std::string readEnd = std::to_string(pipe.read);
  const std::vector<Case> cases = {
      {"no variable", {}, false},
      {"not a number", {kVariable + "abc"}, true},
      {"empty", {kVariable}, true},
      {"trailing text", {kVariable + std::to_string(pipe.write) + "x"}, true},
      {"leading space", {kVariable + " " + std::to_string(pipe.write)}, true},
      {"negative", {kVariable + "-1"}, true},
      {"too large", {kVariable + "99999999999999999999"}, true},
      {"standard output", {kVariable + "1"}, true},
      {"standard error", {kVariable + "2"}, true},
      {"closed", {kVariable + std::to_string(closed[1])}, true},
      {"read end only", {kVariable + readEnd}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Run({"--headless", "--frames", "3", "--data-dir", DataDir()}, {"ZARNICK_FIRST_FRAME_FD"}, c.set);
    EXPECT_EQ(o.code, 0) << o.err;
    size_t lines = 0;
    for (size_t at = o.err.find("ZARNICK_FIRST_FRAME_FD"); at != std::string::npos;
         at = o.err.find("ZARNICK_FIRST_FRAME_FD", at + 1))
      ++lines;
    EXPECT_EQ(lines, c.warns ? 1u : 0u) << o.err;
    EXPECT_EQ(o.out.find('\1'), std::string::npos);
    EXPECT_EQ(o.err.find('\1'), std::string::npos);
  }
  EXPECT_EQ(pipe.Drain(), "");
}

// A parent that stopped listening (the read end closed) must not take the game down with it.
TEST_F(ProgramTest, AClosedReaderDoesNotEndTheRun) {
  InheritedPipe pipe;
  ASSERT_GE(pipe.write, 0);
  ::close(pipe.read);
  pipe.read = -1;
  Outcome o = Run({"--headless", "--frames", "3", "--data-dir", DataDir()}, {}, {kVariable + std::to_string(pipe.write)});
  EXPECT_EQ(o.code, 0) << o.err;
}

}  // namespace
