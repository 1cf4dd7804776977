// The headless bot as a player's bug report and a balancing tool use it: runs that repeat bit for
// bit, records that replay to the same saves and the same final state, damaged records refused,
// ten levels in a row, and (when asked for) the long soak.
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>

#include "ProgramFixture.h"
#include "bot/Record.h"

namespace {
using namespace apptest;
using nlohmann::json;
using zarnick::app::Record;
using zarnick::app::RecordedEvent;

// Every save file of a data folder, by name, with its bytes.
std::map<std::string, std::string> Saves(const fs::path& dataDir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dataDir / "QuorSave")) out[e.path().filename().string()] = ReadAll(e.path());
  return out;
}

// The summary without the wall-clock figures, which are all a second run may change.
json Comparable(const std::string& out) {
  json j = json::parse(out, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "no JSON summary in: " << out;
    return {};
  }
  j.erase("wall");
  return j;
}

std::string Line(const std::string& text, const std::string& prefix) {
  const size_t at = text.find(prefix);
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

class BotTest : public ProgramTest {};

TEST_F(BotTest, TwoRunsWithOneSeedGiveTheSameSummaryAndTheSameSaves) {
  Outcome a = Run({"--headless", "--levels", "2", "--seed", "7", "--json", "--data-dir", (dir / "a").string()});
  Outcome b = Run({"--headless", "--levels", "2", "--seed", "7", "--json", "--data-dir", (dir / "b").string()});
  ASSERT_EQ(a.code, 0) << a.err;
  ASSERT_EQ(b.code, 0) << b.err;
  const json ja = Comparable(a.out);
  EXPECT_EQ(ja, Comparable(b.out));
  EXPECT_EQ(ja["levels"], 2);
  EXPECT_EQ(ja["perLevel"].size(), 2u);
  EXPECT_EQ(a.err.find("level 1 ("), b.err.find("level 1 (")) << "progress lines go to stderr with --json";
  EXPECT_EQ(Saves(dir / "a"), Saves(dir / "b"));
  EXPECT_FALSE(Saves(dir / "a").empty());
}

// The saves on disk at exit are the whole progress: a second run on them goes on where the first
// ended, with the level after the last one won (built when it comes up) and the money kept.
TEST_F(BotTest, ASecondRunGoesOnFromTheSavesOfTheFirst) {
  const std::string data = (dir / "returning").string();
  Outcome first = Run({"--headless", "--levels", "2", "--seed", "7", "--json", "--data-dir", data});
  ASSERT_EQ(first.code, 0) << first.err;
  const std::map<std::string, std::string> saved = Saves(data);
  Outcome second = Run({"--headless", "--levels", "1", "--seed", "7", "--json", "--data-dir", data});
  ASSERT_EQ(second.code, 0) << second.err;
  const json a = Comparable(first.out), b = Comparable(second.out);
  ASSERT_EQ(b["perLevel"].size(), 1u);
  EXPECT_EQ(b["perLevel"][0]["level"], 3);
  EXPECT_NE(second.err.find("level 3 (Level_2)"), std::string::npos) << second.err;
  EXPECT_EQ(b["currencyStart"], a["currencyEnd"]);
  const json game = json::parse(saved.at("GameData.json"), nullptr, false);
  ASSERT_FALSE(game.is_discarded());
  EXPECT_EQ(game["playerLevel"], 2);
  EXPECT_EQ(game["currency"], a["currencyEnd"]);
}

TEST_F(BotTest, ARecordedRunReplaysToTheSameSavesAndChecksum) {
  const std::string record = (dir / "run.rec").string();
  Outcome played =
      Run({"--headless", "--levels", "2", "--seed", "3", "--record", record, "--data-dir", (dir / "played").string()});
  ASSERT_EQ(played.code, 0) << played.err;
  const std::string checksum = Line(played.out, "zarnick: checksum ");
  ASSERT_FALSE(checksum.empty()) << played.out;
  EXPECT_NE(played.out.find("level 2 ("), std::string::npos) << played.out;

  Outcome replayed = Run({"--headless", "--replay", record, "--data-dir", (dir / "replayed").string()});
  ASSERT_EQ(replayed.code, 0) << replayed.err;
  EXPECT_EQ(Line(replayed.out, "zarnick: checksum "), checksum);
  EXPECT_EQ(Line(replayed.out, "level 2 ("), Line(played.out, "level 2 ("));
  EXPECT_EQ(Saves(dir / "replayed"), Saves(dir / "played"));

  // The record holds what the game was fed, and nothing that reads the clock.
  Record r;
  std::string error;
  ASSERT_TRUE(zarnick::app::ParseRecord(ReadAll(record), r, error)) << error;
  EXPECT_EQ(r.seed, 3u);
  EXPECT_EQ(r.program, ZARNICK_PROGRAM_VERSION);
  EXPECT_FALSE(r.events.empty());
  EXPECT_EQ(r.events.front().kind, RecordedEvent::Kind::Press);
}

TEST_F(BotTest, AReplayThatEndsElsewhereSaysSo) {
  // Same input, another seed written in: the run must not pass for the recorded one.
  const std::string record = (dir / "run.rec").string();
  ASSERT_EQ(Run({"--headless", "--frames", "400", "--record", record, "--data-dir", (dir / "a").string()}).code, 0);
  Record r;
  std::string error;
  ASSERT_TRUE(zarnick::app::ParseRecord(ReadAll(record), r, error)) << error;
  r.checksum ^= 1;
  std::ofstream(record, std::ios::binary | std::ios::trunc) << zarnick::app::WriteRecord(r);
  Outcome o = Run({"--headless", "--replay", record, "--data-dir", (dir / "b").string()});
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.err.find("diverged"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(record), std::string::npos) << o.err;
}

TEST_F(BotTest, AWindowedReplayEndsOnTheHeadlessChecksum) {
  if (!ZARNICK_PROGRAM_WINDOWED) GTEST_SKIP() << "built without the window";
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
  const std::string record = (dir / "run.rec").string();
  Outcome played = Run({"--headless", "--frames", "90", "--record", record, "--data-dir", (dir / "a").string()});
  ASSERT_EQ(played.code, 0) << played.err;
  Outcome windowed = Run({"--replay", record, "--data-dir", (dir / "b").string()}, {}, {NoLeakCheck()});
  ASSERT_EQ(windowed.code, 0) << windowed.err;
  EXPECT_EQ(Line(windowed.out, "zarnick: checksum "), Line(played.out, "zarnick: checksum "));
}

TEST_F(BotTest, ADamagedOrForeignRecordIsRefusedNamingTheFile) {
  const std::string good = [&] {
    Record r;
    r.program = ZARNICK_PROGRAM_VERSION;
    r.frames = 100;
    r.events = {{40, RecordedEvent::Kind::Press, 270, 300}, {42, RecordedEvent::Kind::Release, 270, 300}};
    return zarnick::app::WriteRecord(r);
  }();
  Record other;
  other.program = "0.0.1";
  other.frames = 10;
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* mustMention;
  };
  const Case cases[] = {
      {"empty", "", "not a zarnick record"},
      {"cut inside an event", good.substr(0, good.find("42 release") + 5), "ends early"},
      {"one digit changed", replace(good, "270 300", "271 300"), "crc"},
      {"crc line gone", good.substr(0, good.rfind("crc ")), "ends early"},
      {"binary garbage",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\xff\xfe",
                   11),
       "not a zarnick record"},
      {"another format", replace(good, "zarnick-record 1", "zarnick-record 2"), "format 2"},
      {"another program version", zarnick::app::WriteRecord(other), "0.0.1"},
      {"events out of order", replace(good, "42 release", "12 release"), "out of order"},
      {"event past the last frame", replace(good, "frames 100", "frames 41"), "past the end"},
      {"huge event count", replace(good, "events 2", "events 99999999999"), "event count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = dir / "damaged.rec";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    Outcome o = Run({"--headless", "--replay", file.string(), "--data-dir", DataDir()});
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_EQ(Lines(o.err), 1) << o.err;
    EXPECT_NE(o.err.find(file.string()), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.mustMention), std::string::npos) << c.mustMention << " in: " << o.err;
    EXPECT_FALSE(fs::exists(dir / "data" / "QuorSave")) << "refused before the game started";
  }
  for (const fs::path& missing : {dir / "nothing-here.rec", dir}) {
    Outcome o = Run({"--headless", "--replay", missing.string(), "--data-dir", DataDir()});
    EXPECT_EQ(o.code, 2) << o.err;
    EXPECT_NE(o.err.find(missing.string()), std::string::npos) << o.err;
  }
}

TEST(RecordFile, WhatIsWrittenReadsBackTheSame) {
  Record r;
  r.program = "9.8.7";
  r.seed = 18446744073709551615ull;
  r.screenWidth = 1080;
  r.screenHeight = 2340;
  r.frames = 5000;
  r.checksum = 0x0123456789abcdefull;
  // Positions that only a full-precision text gives back exactly.
  r.events = {{0, RecordedEvent::Kind::Press, 0.1f, 1.0f / 3.0f},
              {0, RecordedEvent::Kind::Move, 540.000061f, -0.0f},
              {4999, RecordedEvent::Kind::Release, 1e-7f, 959.99994f}};
  Record back;
  std::string error;
  ASSERT_TRUE(zarnick::app::ParseRecord(zarnick::app::WriteRecord(r), back, error)) << error;
  EXPECT_EQ(back.program, r.program);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.screenWidth, r.screenWidth);
  EXPECT_EQ(back.screenHeight, r.screenHeight);
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.checksum, r.checksum);
  EXPECT_EQ(back.events, r.events);
}

// The bot through ten levels in a row: past the first cycle of layouts, where the tutorial is
// skipped, with the money it earned and spent adding up to the saved currency.
TEST_F(BotTest, TheBotFinishesTenLevelsInARow) {
  Outcome o = Run({"--headless", "--levels", "10", "--json", "--data-dir", DataDir()});
  ASSERT_EQ(o.code, 0) << o.err;
  const json j = Comparable(o.out);
  ASSERT_EQ(j["levels"], 10);
  EXPECT_TRUE(j["ok"].get<bool>());
  std::vector<std::string> layouts;
  for (const auto& l : j["perLevel"]) {
    layouts.push_back(l["layout"]);
    EXPECT_GE(l["stage"].get<int>(), 1) << l.dump();
  }
  EXPECT_EQ(std::count(layouts.begin(), layouts.end(), layouts.front()), 1) << "the tutorial layout comes once";
  EXPECT_EQ(j["money"].get<int>() - j["upgradeCost"].get<int>(), j["currencyEnd"].get<int>() - j["currencyStart"].get<int>());
  std::fprintf(stderr, "%s", o.err.c_str());  // the progress lines, for the CI log
}

// The soak: the bot over many levels in the sanitized build (ZARNICK_SOAK_LEVELS, set by the CI
// script; skipped otherwise). No leak at exit. Pools bounded: the objects out of their pools when
// a level ends do not trend upwards after the first cycle of layouts (one object kept per level
// would), and the scene grows only by the pools' new copies, which a stronger player's fire
// needs. Currency conserved: what the pickups paid is in the saved currency, less what the
// upgrades cost at their shown prices. The figures go to <build>/figures/soak.txt.
TEST_F(BotTest, Soak) {
  const char* levelsText = std::getenv("ZARNICK_SOAK_LEVELS");
  if (!levelsText || std::atoi(levelsText) <= 0) GTEST_SKIP() << "set ZARNICK_SOAK_LEVELS to soak (the CI script does)";
  const int levels = std::atoi(levelsText);
  const auto start = std::chrono::steady_clock::now();
  Outcome o = Run({"--headless", "--levels", std::to_string(levels), "--json", "--seed", "11", "--data-dir", DataDir()});
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(o.code, 0) << o.err.substr(o.err.size() > 4000 ? o.err.size() - 4000 : 0);
  EXPECT_EQ(o.err.find("LeakSanitizer"), std::string::npos) << o.err;
  const json j = Comparable(o.out);
  ASSERT_EQ(j["levels"], levels);
  const json& per = j["perLevel"];
  ASSERT_GE(per.size(), 8u) << "too few levels to see a trend";

  // The first cycle ends where a layout comes round again.
  size_t cycle = per.size();
  for (size_t i = 1; i < per.size() && cycle == per.size(); ++i)
    for (size_t k = 0; k < i; ++k)
      if (per[k]["layout"] == per[i]["layout"]) cycle = i;

  // Maxima over the first cycle, over what follows up to the middle, and over the second half.
  struct Span {
    size_t inUse = 0, pooled = 0, objects = 0;
  } first, early, late;
  for (size_t i = 0; i < per.size(); ++i) {
    Span& s = i < cycle ? first : i < per.size() / 2 ? early : late;
    s.inUse = std::max<size_t>(s.inUse, per[i]["pooledInUse"]);
    s.pooled = std::max<size_t>(s.pooled, per[i]["pooled"]);
    s.objects = std::max<size_t>(s.objects, per[i]["objects"]);
  }
  const size_t firstHalfInUse = std::max(first.inUse, early.inUse);
  const size_t firstHalfPooled = std::max(first.pooled, early.pooled);
  const size_t firstHalfObjects = std::max(first.objects, early.objects);
  EXPECT_LE(late.inUse, firstHalfInUse) << "objects left out of their pools pile up";
  // A pooled copy is an object with a few children and components; a kept level is thousands.
  constexpr size_t kObjectsPerCopy = 64;
  const size_t newCopies = late.pooled > firstHalfPooled ? late.pooled - firstHalfPooled : 0;
  EXPECT_LE(late.objects, firstHalfObjects + kObjectsPerCopy * (newCopies + 1)) << "the scene grows beyond its pools";

  const int money = j["money"], cost = j["upgradeCost"], rise = j["currencyEnd"].get<int>() - j["currencyStart"].get<int>();
  EXPECT_EQ(money - cost, rise) << "pickups paid " << money << ", upgrades cost " << cost;
  const json saved = json::parse(ReadAll(fs::path(DataDir()) / "QuorSave" / "GameData.json"), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved["currency"], j["currencyEnd"]) << "the saved currency is the one the game ended with";

  fs::create_directories(ZARNICK_FIGURES_DIR);
  std::ofstream figures(fs::path(ZARNICK_FIGURES_DIR) / "soak.txt", std::ios::trunc);
  char line[640];
  std::snprintf(line, sizeof line,
                "soak: %d levels (%lld frames, %.0f s of game time) in %.0f s wall, no leak reported; out of their pools "
                "at a level's end: at most %zu in the first cycle of %zu levels, %zu up to the middle, %zu in the second "
                "half; pools' copies %zu / %zu / %zu; live objects %zu / %zu / %zu; pickups paid %d, upgrades cost %d, "
                "saved currency rose %d%s\n",
                levels, static_cast<long long>(j["frames"].get<int64_t>()), j["gameSeconds"].get<double>(), wall, first.inUse,
                cycle, early.inUse, late.inUse, first.pooled, early.pooled, late.pooled, first.objects, early.objects,
                late.objects, money, cost, rise, HasFailure() ? "; FAILED" : "");
  figures << line;
  std::fprintf(stderr, "%s", line);
}

}  // namespace
