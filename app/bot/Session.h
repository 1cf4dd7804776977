#pragma once
// One run of the bot (or of a recorded run) from the first frame to the summary: the per-frame
// turn (watch, decide, feed the pointer), the progress line of each level, the end (levels or
// frames reached, or a level the bot cannot finish), the summary and the record file.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bot/Bot.h"
#include "bot/Pointer.h"
#include "bot/Record.h"
#include "bot/Watch.h"

namespace zarnick::app {

struct SessionOptions {
  int levels = 0;       // stop after this many levels (0: no limit)
  int64_t frames = 0;   // stop after this many frames (0: no limit)
  uint64_t seed = 1;
  bool json = false;    // the summary as one JSON document on stdout; progress lines go to stderr
  std::string recordPath;
  std::optional<Record> replay;  // play these events instead of the bot
  std::string replayPath;
  std::string programVersion;
};

class Session {
 public:
  // A level that runs this long in game time is one the bot cannot finish.
  static constexpr double kStuckSeconds = 600.0;

  explicit Session(SessionOptions options);

  // The frame's turn, before its input is sampled. Asks the application to quit in the last frame.
  void BeforeFrame();
  // After the last frame, before the game shuts down: the summary (wall time given by the host), the record file, and the
  // replay's verdict. Returns the exit code.
  int Finish(double wallSeconds);

  int64_t framesRun() const { return frame_; }
  // The game ended itself for this reason (a level that did not build): the run failed.
  void Fail(std::string failure);

 private:
  void PrintLevel(const LevelReport& r);
  void Stop(std::string failure = {});

  SessionOptions options_;
  Pointer pointer_;
  Watch watch_;
  std::unique_ptr<Bot> bot_;
  std::vector<LevelReport> levels_;
  int64_t frame_ = 0;
  bool stopping_ = false;
  std::string failure_;
  uint64_t checksum_ = 0;
  int currencyEnd_ = 0;
  double gameSeconds_ = 0;
  FILE* progress_ = stdout;
};

}  // namespace zarnick::app
