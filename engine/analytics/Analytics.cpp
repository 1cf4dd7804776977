/*
 * Builds one JSON line per level event, appends it to a file in the persistent data folder and
 * echoes the event to the log. Both public calls go through Record, which opens and closes the
 * file each time, so nothing is held between events. A failure on the way is logged and comes back
 * as false.
 */
#include "engine/analytics/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

std::filesystem::path Analytics::FilePath() { return Application::persistentDataPath() / "analytics.jsonl"; }

bool Analytics::LevelStart(int level) { return Record("level_start", level); }
bool Analytics::LevelComplete(int level) { return Record("level_complete", level); }

namespace {
std::string UtcNow() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
}  // namespace

bool Analytics::Record(const std::string& event, int level) {
  nlohmann::ordered_json j;
  j["event"] = event;
  j["level"] = level;
  j["time"] = Time::unscaledTimeAsDouble;
  j["utc"] = UtcNow();
  // dump() without an indent stays on one line and escapes line breaks inside strings, so one
  // record is one line.
  const std::string line = j.dump() + "\n";
  Log::Info("Analytics: " + event + " level " + std::to_string(level));

  const std::filesystem::path path = FilePath();
  auto fail = [&](const std::string& why) {
    Log::Error("Analytics: could not write " + path.string() + ": " + why);
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Tested through ec because create_directories also returns false when the folder already
  // exists.
  if (ec) return fail(ec.message());
  // A link planted at the log's name is not followed (it would append wherever it points).
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat before{};
  const bool sized = ::fstat(fd, &before) == 0;
  // One write with O_APPEND: the line lands whole at the end, even with another writer.
  ssize_t written = ::write(fd, line.data(), line.size());
  // Saved at once, since the calls below may overwrite errno.
  int writeErrno = errno;
  if (written > 0 && written != static_cast<ssize_t>(line.size()) && sized) {
    if (::ftruncate(fd, before.st_size) != 0) writeErrno = errno;  // take back the broken line
  }
  ::close(fd);
  if (written != static_cast<ssize_t>(line.size())) return fail(written < 0 ? std::strerror(writeErrno) : "short write");
  return true;
}

}  // namespace engine
