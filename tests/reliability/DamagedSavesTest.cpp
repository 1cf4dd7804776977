// Saves are input: each damaged save of the table is played through the real program by its
// bot. Every run must play its levels, repair each damaged member with a line naming the file
// and the member, and balance its books: the currency at the end is the start plus what was
// earned minus the prices of the upgrades that were counted. A purchase cut short by a crash
// at each of its writes (a child process that ends itself there) is found paid and counted or
// neither, and the next start finishes it.
#include <signal.h>
#include <sys/wait.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "../app/ProgramFixture.h"
#include "Reliability.h"
#include "engine/Assets.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketParent.h"
#include "player/PlayerSpawner.h"
#include "player/PlayerUpgrade.h"
#include "player/Purchase.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Project::Zarnick;

// Prices by upgrade type (Range, FireRate, Income, Power), from the shipped tables.
std::vector<int> Prices(int type) {
  static const char* kTables[] = {"RangeConfigData", "FireRateConfigData", "IncomeConfigData", "PowerConfigData"};
  const json t =
      json::parse(apptest::ReadAll(fs::path(ZARNICK_TEST_ASSETS) / "data" / "upgrades" / (std::string(kTables[type]) + ".json")));
  std::vector<int> out;
  for (const auto& row : t["fields"]["UpgradeDataList"]) out.push_back(row["money"].get<int>());
  return out;
}

// What the purchases from `from` to `to` purchases of `type` cost (past the table's end the
// last row is paid again).
long Cost(int type, int from, int to) {
  const std::vector<int> rows = Prices(type);
  long sum = 0;
  for (int l = from; l < to; ++l) sum += rows[static_cast<size_t>(std::min<int>(l, static_cast<int>(rows.size()) - 1))];
  return sum;
}

// Upgrade levels by type as a save file lists them (the first entry of a type counts).
std::array<int, 4> Levels(const json& player) {
  std::array<int, 4> out{-1, -1, -1, -1};
  if (!player.contains("upgradeData")) return out;
  for (const auto& e : player["upgradeData"]) {
    const int t = e["type"].get<int>();
    if (t >= 0 && t < 4 && out[static_cast<size_t>(t)] == -1) out[static_cast<size_t>(t)] = e["level"].get<int>();
  }
  return out;
}

class DamagedSaves : public apptest::ProgramTest {
 protected:
  fs::path Saves() const { return dir / "data" / "QuorSave"; }
  json File(const std::string& base) const { return json::parse(apptest::ReadAll(Saves() / (base + ".json"))); }
  void Write(const std::string& base, const std::string& text) {
    fs::create_directories(Saves());
    std::ofstream(Saves() / (base + ".json"), std::ios::binary | std::ios::trunc) << text;
  }
  apptest::Outcome Play(int levels) {
    return Run(
        {"--headless", "--levels", std::to_string(levels), "--seed", "7", "--json", "--data-dir", (dir / "data").string()});
  }
};

constexpr const char* kGame = R"({"useTutorial": false, "UseVibrate": false, "UseSound": false, "playerLevel": %LEVEL%,
                                  "currency": %MONEY%, "jackpotStageIndex": %STAGE%})";
constexpr const char* kFullUpgrades = R"({"upgradeData": [{"type": 0, "level": 0}, {"type": 1, "level": 0},
                                          {"type": 2, "level": 0}, {"type": 3, "level": 0}]})";
constexpr const char* kFullSockets = R"({"playerSocketButtonBulletValueData": [{"SocketDirection": 0, "Value": 1},
  {"SocketDirection": 1, "Value": 1}, {"SocketDirection": 2, "Value": 1}, {"SocketDirection": 3, "Value": 1}]})";

std::string Game(const std::string& level, const std::string& money, const std::string& stage = "0") {
  std::string s = kGame;
  for (auto [key, value] : {std::pair{"%LEVEL%", level}, {"%MONEY%", money}, {"%STAGE%", stage}})
    s.replace(s.find(key), std::string(key).size(), value);
  return s;
}

TEST_F(DamagedSaves, EachIsRepairedWithALineThePlayIsWholeAndTheCurrencyBalances) {
  struct Case {
    const char* name;
    std::string game, player, sockets;
    std::vector<std::string> lines;  // "<file>: <member>" the log must name
    int startCurrency;               // after the repair
  };
  const std::string max = std::to_string(INT_MAX);
  const Case cases[] = {
      {"negative level", Game("-1", "0"), kFullUpgrades, kFullSockets, {"GameData.json: playerLevel"}, 0},
      {"very negative level", Game("-7", "0"), kFullUpgrades, kFullSockets, {"GameData.json: playerLevel"}, 0},
      {"level at the top of int", Game(max, "0"), kFullUpgrades, kFullSockets, {"GameData.json: playerLevel"}, 0},
      {"upgrade list missing an entry",
       Game("1", "300"),
       R"({"upgradeData": [{"type": 0, "level": 0}, {"type": 2, "level": 0}]})",
       kFullSockets,
       {"PlayerData.json: upgradeData"},
       300},
      {"empty upgrade list", Game("1", "1000"), R"({"upgradeData": []})", kFullSockets, {"PlayerData.json: upgradeData"}, 1000},
      {"upgrade levels off the table",
       Game("1", "400"),
       R"({"upgradeData": [{"type": 0, "level": -3}, {"type": 1, "level": 999}, {"type": 2, "level": 0}, {"type": 3, "level": 0},
                           {"type": 3, "level": 5}, {"type": 9, "level": 1}]})",
       kFullSockets,
       {"PlayerData.json: upgradeData"},
       400},
      {"socket list missing a direction",
       Game("1", "0"),
       kFullUpgrades,
       R"({"playerSocketButtonBulletValueData": [{"SocketDirection": 0, "Value": 1}, {"SocketDirection": 1, "Value": 1},
                                                 {"SocketDirection": 3, "Value": 1}]})",
       {"PlayerSocketButtonBulletValueData.json: playerSocketButtonBulletValueData"},
       0},
      {"socket value at the top of int",
       Game("1", "0"),
       kFullUpgrades,
       R"({"playerSocketButtonBulletValueData": [{"SocketDirection": 0, "Value": )" + max +
           R"(}, {"SocketDirection": 1, "Value": 1}, {"SocketDirection": 2, "Value": 1}, {"SocketDirection": 3, "Value": 0}]})",
       {"PlayerSocketButtonBulletValueData.json: playerSocketButtonBulletValueData"},
       0},
      {"stage beyond every row", Game("1", "0", "1000000"), kFullUpgrades, kFullSockets, {"GameData.json: jackpotStageIndex"}, 0},
      {"negative currency", Game("1", "-50"), kFullUpgrades, kFullSockets, {"GameData.json: currency"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "data");
    Write("GameData", c.game);
    Write("PlayerData", c.player);
    Write("PlayerSocketButtonBulletValueData", c.sockets);
    std::array<int, 4> before = Levels(json::parse(c.player));

    const apptest::Outcome o = Play(2);
    ASSERT_EQ(o.code, 0) << o.err;
    const json summary = json::parse(o.out, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << o.out;
    EXPECT_EQ(summary["levels"], 2);
    for (const auto& level : summary["perLevel"]) EXPECT_GT(level["money"].get<int>(), 0) << "a level was played";
    for (const std::string& line : c.lines) {
      const size_t at = o.err.find(line);
      EXPECT_NE(at, std::string::npos) << "no line naming " << line << " in:\n" << o.err;
      EXPECT_EQ(o.err.find(line, at + 1), std::string::npos) << "one line per member";
    }

    const json game = File("GameData");
    const std::array<int, 4> after = Levels(File("PlayerData"));
    const std::vector<size_t> rows = {Prices(0).size(), Prices(1).size(), Prices(2).size(), Prices(3).size()};
    long spent = 0;
    for (int t = 0; t < 4; ++t) {
      const int start = std::clamp(before[static_cast<size_t>(t)], 0, static_cast<int>(rows[static_cast<size_t>(t)]));
      ASSERT_GE(after[static_cast<size_t>(t)], start) << "type " << t;
      ASSERT_LE(after[static_cast<size_t>(t)], static_cast<int>(rows[static_cast<size_t>(t)])) << "type " << t;
      spent += Cost(t, start, after[static_cast<size_t>(t)]);
    }
    const long expected = static_cast<long>(c.startCurrency) + summary["money"].get<long>() - spent;
    EXPECT_EQ(game["currency"].get<long>(), expected) << o.err;
    EXPECT_EQ(summary["currencyEnd"].get<long>(), expected);
    EXPECT_GE(game["playerLevel"].get<int>(), 0);
    EXPECT_LE(game["jackpotStageIndex"].get<int>(), 10);
    const json sockets = File("PlayerSocketButtonBulletValueData");
    for (const auto& e : sockets["playerSocketButtonBulletValueData"]) {
      EXPECT_GE(e["Value"].get<int>(), 1);
      EXPECT_LE(e["Value"].get<int>(), 100);
    }
  }
}

// A purchase made in the main scene by a child process that ends itself right after write
// `crashAfter` of the purchase (the journal, the currency, the socket value, the count).
void PurchaseAndDie(const fs::path& data, bool power, int crashAfter) {
  engine::Application::SetPersistentDataPath(data);
  engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
  engine::Log::SetConsoleEnabled(false);
  engine::HeadlessHost host{1.0f / 60.0f};
  if (!engine::Assets::LoadScene("Main")) ::_exit(3);
  host.Step();
  Purchase::afterWrite = [crashAfter](int step) {
    if (step == crashAfter) ::_exit(0);
  };
  if (power) engine::FindObjectOfType<PlayerSpawner>()->PowerButtonClickMethod();
  else engine::FindObjectOfType<PlayerUpgrade>()->UpgradeRange();
  ::_exit(4);  // the purchase had fewer writes than asked for
}

TEST_F(DamagedSaves, APurchaseCutShortAtAnyWriteIsPaidAndCountedOrNeither) {
  struct Case {
    bool power;
    int crashAfter;
  };
  for (const Case c :
       {Case{false, 1}, Case{false, 2}, Case{false, 3}, Case{true, 1}, Case{true, 2}, Case{true, 3}, Case{true, 4}}) {
    SCOPED_TRACE(testing::Message() << (c.power ? "power" : "range") << ", crash after write " << c.crashAfter);
    fs::remove_all(dir / "data");
    Write("GameData", Game("1", "500"));
    Write("PlayerData", kFullUpgrades);
    Write("PlayerSocketButtonBulletValueData", kFullSockets);
    const int type = c.power ? 3 : 0;
    const long price = Cost(type, 0, 1);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) PurchaseAndDie(dir / "data", c.power, c.crashAfter);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    // On disk now: each file holds its value from before or after the purchase.
    const long currency = File("GameData")["currency"].get<long>();
    const int level = Levels(File("PlayerData"))[static_cast<size_t>(type)];
    EXPECT_TRUE(currency == 500 || currency == 500 - price) << currency;
    EXPECT_TRUE(level == 0 || level == 1) << level;
    EXPECT_TRUE(fs::exists(Saves() / "Purchase.journal.json")) << "the journal goes only after the last write";

    // The next start finishes what was begun: paid and counted.
    const apptest::Outcome o = Play(1);
    ASSERT_EQ(o.code, 0) << o.err;
    const json summary = json::parse(o.out, nullptr, false);
    ASSERT_FALSE(summary.is_discarded()) << o.out;
    const std::array<int, 4> after = Levels(File("PlayerData"));
    ASSERT_GE(after[static_cast<size_t>(type)], 1) << "the purchase is counted";
    long spent = Cost(type, 0, 1);
    for (int t = 0; t < 4; ++t) spent += Cost(t, t == type ? 1 : 0, after[static_cast<size_t>(t)]);
    EXPECT_EQ(File("GameData")["currency"].get<long>(), 500 + summary["money"].get<long>() - spent) << o.err;
    EXPECT_FALSE(fs::exists(Saves() / "Purchase.journal.json"));
    if (c.power) {
      // The power's socket value went out with the purchase (1 before, the row's amount after).
      int raised = 0;
      const json sockets = File("PlayerSocketButtonBulletValueData");
      for (const auto& e : sockets["playerSocketButtonBulletValueData"]) raised += e["Value"] != 1;
      EXPECT_GE(raised, 1);
    }
  }
}

}  // namespace
