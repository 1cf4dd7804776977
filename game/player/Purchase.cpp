/*
 * Carries out a purchase as several separate saves that can be finished after an interruption.
 * Make first writes a journal with the values before and after, then applies the changes one by
 * one and removes the journal last. Recover reads a journal left behind, checks that each saved
 * value is on one side or the other, and brings the late ones forward. It has to run before the
 * loaded values change or another purchase overwrites the journal.
 */
#include "player/Purchase.h"

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AutoSaveS.h"
#include "engine/Log.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"

namespace Project::Zarnick {

namespace fs = std::filesystem;
using engine::Log;
using nlohmann::json;

namespace {

// Tells the optional hook how many writes are done, the journal being number 1.
void Step(int n) {
  if (Purchase::afterWrite) Purchase::afterWrite(n);
}

// The error-code overload does not throw; a journal that could not be removed stays for the next
// Recover.
void RemoveJournal() {
  std::error_code ec;
  fs::remove(Purchase::JournalPath(), ec);
}

int SocketValue(const PlayerSocketButtonBulletValueData& data, SocketDirection d) { return data.GetUpgradeLevel(d); }

}  // namespace

fs::path Purchase::JournalPath() { return Stellkit::AutoSaveS::SaveFolder() / "Purchase.journal.json"; }

// Returns false with nothing charged if there is no game data or the journal cannot be written.
// Price and table end are not tested here, so the caller must have done it.
bool Purchase::Make(GameManager& gameManager, PlayerData& playerData, UpgradeType type, int price,
                    const SocketValueChange& socket) {
  GameData* gameData = gameManager.gameData;
  if (!gameData) return false;
  // Earnings of this frame not written yet go first: the journal's "before" values are then
  // the ones on disk, which is what a recovery compares against.
  Stellkit::AutoSaveS::SavePending();
  const int level = playerData.GetUpgradeLevel(type);
  // The "after" values must equal what DecreaseCurrency and Upgrade produce below, since Recover
  // accepts exact matches only.
  json j = json::object();
  j["upgrade"] = static_cast<int>(type);
  j["levelBefore"] = level;
  j["levelAfter"] = level + 1;
  j["currencyBefore"] = gameData->currency;
  j["currencyAfter"] = GameData::Subtracted(gameData->currency, price);
  // The presence of "socket" is what tells Recover that a socket value belongs to the purchase.
  if (socket.data) {
    j["socket"] = static_cast<int>(socket.direction);
    j["socketBefore"] = SocketValue(*socket.data, socket.direction);
    j["socketAfter"] = socket.value;
  }
  std::string error;
  if (!Stellkit::AutoSaveS::WriteFileAtomically(JournalPath(), j.dump(2), error)) {
    // Without the journal a crash in between could charge without counting: no purchase.
    Log::Error("Purchase:" + JournalPath().string() + ": " + error + ": the purchase is not made");
    return false;
  }
  Step(1);
  gameManager.DecreaseCurrency(price);
  Step(2);
  if (socket.data) {
    socket.data->Upgrade(socket.direction, socket.value);
    Step(3);
  }
  playerData.Upgrade(type);
  // The level is write 4 when a socket was changed, otherwise 3.
  Step(socket.data ? 4 : 3);
  RemoveJournal();
  return true;
}

void Purchase::Recover(GameData& gameData, PlayerData& playerData, PlayerSocketButtonBulletValueData* sockets) {
  const fs::path path = JournalPath();
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, broken text gives a discarded value that is no object, so every `num`
  // call fails and the journal is dropped below.
  const json j = json::parse(text.str(), nullptr, false);
  // Leaves `out` alone on failure. A missing key, a fraction such as 3.0 or a number beyond 32
  // bits all fail.
  auto num = [&j](const char* key, int& out) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer()) return false;
    const auto v = j[key].get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int>(v);
    return true;
  };
  int type = 0, levelBefore = 0, levelAfter = 0, currencyBefore = 0, currencyAfter = 0;
  // The bounds on type, and on direction below, come before the casts to the enums.
  const bool whole = num("upgrade", type) && num("levelBefore", levelBefore) && num("levelAfter", levelAfter) &&
                     num("currencyBefore", currencyBefore) && num("currencyAfter", currencyAfter) && type >= 0 && type <= 3;
  int direction = 0, socketBefore = 0, socketAfter = 0;
  const bool hasSocket = whole && j.contains("socket");
  const bool socketWhole = !hasSocket || (num("socket", direction) && num("socketBefore", socketBefore) &&
                                          num("socketAfter", socketAfter) && direction >= 0 && direction <= 3);
  if (!whole || !socketWhole) {
    // The journal is written atomically, so this is damage from outside: nothing to finish.
    Log::Warning("Purchase:Recover:" + path.string() + ": not a purchase journal, dropped");
    RemoveJournal();
    return;
  }
  const auto upgrade = static_cast<UpgradeType>(type);
  const auto dir = static_cast<SocketDirection>(direction);
  auto either = [](int now, int before, int after) { return now == before || now == after; };
  // With currency 500 to 380 and level 2 to 3 in the journal, saves of 380 and 2 pass and only the
  // level is raised. A currency of 450 matches neither side, so nothing is touched.
  const bool inStep = either(gameData.currency, currencyBefore, currencyAfter) &&
                      either(playerData.GetUpgradeLevel(upgrade), levelBefore, levelAfter) &&
                      (!hasSocket || !sockets || either(SocketValue(*sockets, dir), socketBefore, socketAfter));
  if (!inStep) {
    Log::Warning("Purchase:Recover:" + path.string() + ": the saves have moved on since this purchase, journal dropped");
    RemoveJournal();
    return;
  }
  // Each value is set to its recorded result, not charged or counted again, and only if it
  // differs, so repeating an interrupted recovery gives the same end state.
  if (gameData.currency != currencyAfter) {
    gameData.currency = currencyAfter;
    gameData.Save();
  }
  if (hasSocket && sockets && SocketValue(*sockets, dir) != socketAfter) sockets->Upgrade(dir, socketAfter);
  if (playerData.GetUpgradeLevel(upgrade) != levelAfter) {
    playerData.SetUpgradeLevel(upgrade, levelAfter);
    playerData.Save();
  }
  Log::Info("Purchase:Recover:" + path.string() + ": an interrupted purchase is finished (paid and counted)");
  // Removed after the last write, so a recovery cut short can start over.
  RemoveJournal();
}

}  // namespace Project::Zarnick
