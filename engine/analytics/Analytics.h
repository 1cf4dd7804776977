#pragma once
// Level events for the analytics service: each is appended as one JSON line to
// "analytics.jsonl" in the persistent data folder and written to the log, e.g.
//   {"event":"level_start","level":3,"time":12.5,"utc":"2024-05-01T10:00:00Z"}
// ("time": seconds on the engine's unscaled clock). A line is written in one piece, and one
// that could not be written whole is taken back; a write that fails is logged and the game
// goes on.
#include <filesystem>
#include <string>

namespace engine {

class Analytics {
 public:
  static bool LevelStart(int level);
  static bool LevelComplete(int level);
  static std::filesystem::path FilePath();

 private:
  static bool Record(const std::string& event, int level);
};

}  // namespace engine
