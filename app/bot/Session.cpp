/*
 * Runs one session over the game's frames and judges it at the end. The constructor either loads a
 * replay into the pointer or creates a bot that uses it; BeforeFrame then observes, decides, feeds
 * input and counts the frame, until a limit or a stuck level makes Stop ask for the quit. Finish
 * reads the state the last frame left, so it must come after the loop and before shutdown. It adds
 * up the level reports, writes the record, checks a replay and prints the summary, and each
 * problem it reports turns the exit code to 1.
 */
#include "bot/Session.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "AutoSaveS.h"
#include "bot/Checksum.h"
#include "engine/Application.h"
#include "engine/Time.h"

namespace zarnick::app {
namespace fs = std::filesystem;

namespace {

// Written next to the target and renamed over it, so a cut-off run leaves no half file.
bool WriteFileAtomically(const fs::path& path, const std::string& bytes, std::string& error) {
  // In the target's own folder, because a rename does not work across file systems.
  const fs::path tmp = path.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return error = "cannot write " + tmp.string(), false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes the buffered bytes out now, so that a full disk shows in the stream state tested
    // next. The end of the block closes the file before it is renamed.
    out.flush();
    if (!out) return error = "cannot write " + tmp.string(), false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    // Reusing ec is fine here: the rename's failure has already been acted on, and the message
    // does not quote it.
    fs::remove(tmp, ec);
    return error = "cannot write " + path.string(), false;
  }
  return true;
}

}  // namespace

Session::Session(SessionOptions options) : options_(std::move(options)) {
  if (options_.replay) {
    // The record's length replaces the caller's frame limit. No bot is made, so in BeforeFrame a
    // null bot_ means a replay.
    pointer_.Load(options_.replay->events);
    options_.frames = options_.replay->frames;
    options_.levels = 0;  // a replay ends where its record ended
  } else {
    // The bot works through pointer_, which is declared before bot_ and is therefore built earlier
    // and destroyed later.
    bot_ = std::make_unique<Bot>(pointer_);
  }
  if (options_.json) progress_ = stderr;
}

// The first call decides: later ones return at once, so the quit is requested once.
void Session::Stop(std::string failure) {
  if (stopping_) return;
  stopping_ = true;
  failure_ = std::move(failure);
  engine::Application::Quit();
}

// Keeps a reason that is already set and, unlike Stop, does not ask for a quit.
void Session::Fail(std::string failure) {
  if (failure_.empty()) failure_ = std::move(failure);
}

void Session::BeforeFrame() {
  // A call after Stop must not feed or count anything, or the record would grow past the last
  // frame.
  if (stopping_) return;
  watch_.Observe(frame_);
  // Collected before the limits are tested, so a level that has just ended counts towards the
  // level limit in this same call.
  if (auto done = watch_.TakeFinished()) {
    PrintLevel(*done);
    levels_.push_back(*done);
  }
  // The bot comes before the feed, so a gesture it schedules for this frame still goes out in this
  // frame.
  if (bot_) bot_->Step(frame_);
  pointer_.Feed(frame_);
  // From here frame_ is a count that includes this frame. With a limit of 3 the calls start at 0,
  // 1 and 2; the third raises it to 3 and stops. The stuck tests apply to the bot alone.
  ++frame_;
  // This frame still runs; it is the last one.
  if (options_.levels > 0 && static_cast<int>(levels_.size()) >= options_.levels) Stop();
  else if (options_.frames > 0 && frame_ >= options_.frames) Stop();
  else if (bot_ && watch_.started() && watch_.levelSeconds() > kStuckSeconds)
    Stop("level " + std::to_string(watch_.current().level) + " (" + watch_.current().layout + ") is not finished after " +
         std::to_string(static_cast<int>(kStuckSeconds)) + " s of game time; the bot is stuck");
  else if (bot_ && !watch_.started() && engine::Time::timeAsDouble > kStuckSeconds)
    Stop("no level has started after " + std::to_string(static_cast<int>(kStuckSeconds)) +
         " s of game time; the bot has nothing to play");
}

// Flushed after each line, so that progress shows at once even when the output is a buffered pipe.
void Session::PrintLevel(const LevelReport& r) {
  std::fprintf(progress_, "level %d (%s): %.1f s, money %d, jackpot stage %d, upgrades %d (cost %d)\n", r.level, r.layout.c_str(),
               r.seconds, r.money, r.stage, r.upgrades, r.upgradeCost);
  std::fflush(progress_);
}

// Problems are reported on stderr and set the code without an early return, so the record and the
// summary still come out after a failed run.
int Session::Finish(double wallSeconds) {
  // The state the last frame left: nothing has run since, and nothing has shut down yet.
  checksum_ = SceneChecksum();
  currencyEnd_ = watch_.currency();
  gameSeconds_ = engine::Time::timeAsDouble;
  int money = 0, upgrades = 0, cost = 0, best = 0;
  for (const auto& l : levels_) {
    money += l.money;
    upgrades += l.upgrades;
    cost += l.upgradeCost;
    // The best stage is a maximum, while the other figures are sums.
    best = std::max(best, l.stage);
  }
  const double simulated = engine::Time::unscaledTimeAsDouble;
  const double ratio = wallSeconds > 0 ? simulated / wallSeconds : 0.0;
  int code = 0;

  if (!failure_.empty()) {
    std::fprintf(stderr, "zarnick: %s\n", failure_.c_str());
    code = 1;
  }
  // The game played on in memory; a run whose progress did not reach the disk is no success.
  const int failedSaves = Stellkit::AutoSaveS::failedSaves();
  if (failedSaves > 0) {
    std::fprintf(stderr, "zarnick: %d save%s failed (data folder %s): this run's progress is not kept\n", failedSaves,
                 failedSaves == 1 ? "" : "s", engine::Application::persistentDataPath().c_str());
    code = 1;
  }
  if (!options_.recordPath.empty()) {
    Record r;
    r.program = options_.programVersion;
    r.seed = options_.seed;
    r.screenWidth = engine::Screen::width;
    r.screenHeight = engine::Screen::height;
    r.frames = frame_;
    r.checksum = checksum_;
    r.events = pointer_.fed();
    std::string error;
    if (!WriteFileAtomically(options_.recordPath, WriteRecord(r), error)) {
      std::fprintf(stderr, "zarnick: --record: %s\n", error.c_str());
      code = 1;
    }
  }
  std::string verdict;
  if (options_.replay) {
    // The length is compared first: a checksum taken at a different frame would say nothing about
    // divergence.
    if (frame_ != options_.replay->frames) {
      verdict = "stopped after " + std::to_string(frame_) + " of its " + std::to_string(options_.replay->frames) + " frames";
    } else if (checksum_ != options_.replay->checksum) {
      verdict = "diverged: it ends on checksum " + ChecksumText(checksum_) + ", the record on " +
                ChecksumText(options_.replay->checksum);
    }
    if (!verdict.empty()) {
      std::fprintf(stderr, "zarnick: replay of %s %s\n", options_.replayPath.c_str(), verdict.c_str());
      code = 1;
    }
  }

  if (options_.json) {
    // The ordered variant keeps the keys in the order they are set here.
    nlohmann::ordered_json j;
    j["levels"] = levels_.size();
    j["frames"] = frame_;
    j["gameSeconds"] = gameSeconds_;
    j["money"] = money;
    j["upgrades"] = upgrades;
    j["upgradeCost"] = cost;
    j["bestStage"] = best;
    j["currencyStart"] = watch_.currencyAtStart();
    j["currencyEnd"] = currencyEnd_;
    j["seed"] = options_.seed;
    j["checksum"] = ChecksumText(checksum_);
    j["replayed"] = options_.replay.has_value();
    // Set after the steps that can raise the code, so it agrees with the returned exit code.
    j["ok"] = code == 0;
    if (!failure_.empty()) j["failure"] = failure_;
    if (failedSaves > 0) j["failedSaves"] = failedSaves;
    nlohmann::ordered_json per = nlohmann::ordered_json::array();
    for (const auto& l : levels_)
      per.push_back({{"level", l.level},
                     {"layout", l.layout},
                     {"seconds", l.seconds},
                     {"frames", l.frames},
                     {"money", l.money},
                     {"stage", l.stage},
                     {"upgrades", l.upgrades},
                     {"upgradeCost", l.upgradeCost},
                     {"objects", l.objects},
                     {"pooled", l.pooled},
                     {"pooledInUse", l.pooledInUse}});
    j["perLevel"] = per;
    // The only figures that differ between two runs of one seed.
    j["wall"] = {{"seconds", wallSeconds}, {"ratio", ratio}};
    std::printf("%s\n", j.dump(1).c_str());
  } else {
    std::printf(
        "zarnick: %zu levels in %lld frames, %.1f s of game time, money %d, upgrades %d (cost %d), best jackpot stage %d, "
        "currency %d -> %d\n",
        levels_.size(), static_cast<long long>(frame_), gameSeconds_, money, upgrades, cost, best, watch_.currencyAtStart(),
        currencyEnd_);
    std::printf("zarnick: checksum %s\n", ChecksumText(checksum_).c_str());
    std::printf("zarnick: wall time %.2f s, %.1fx real time\n", wallSeconds, ratio);
  }
  std::fflush(stdout);
  return code;
}

}  // namespace zarnick::app
