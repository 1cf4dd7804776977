#pragma once
// A purchase as one step across the saves it touches.
//
// A purchase changes two files at least: the currency (GameData) and the purchase count
// (PlayerData), and the power purchase a socket's level-start value as well. Each file is
// replaced whole and atomically, but a crash between two of them would leave the player
// charged and not counted. So the purchase first writes a small journal beside the saves
// (QuorSave/Purchase.journal.json, atomically) holding every value before and after, then
// writes the saves, then removes the journal. On the next start, a journal still present
// means the purchase was under way: if each file holds either its before or its after value,
// all are set to their after values (paid and counted); anything else means the journal is
// stale (the files have moved on since) and it is dropped. A crash before the journal is whole
// leaves nothing changed. The save files keep their format; an older build simply ignores the
// journal file.
#include <filesystem>
#include <functional>

#include "player/SocketDirection.h"
#include "player/UpgradeType.h"

namespace Project::Zarnick {

class GameData;
class GameManager;
class PlayerData;
class PlayerSocketButtonBulletValueData;

struct SocketValueChange {
  PlayerSocketButtonBulletValueData* data = nullptr;
  SocketDirection direction = SocketDirection::Up;
  int value = 0;
};

class Purchase {
 public:
  // Charges `price` through the game manager and counts one purchase of `type` (and stores
  // `socket`'s value when given). False, with nothing charged or counted, when the journal
  // cannot be written.
  static bool Make(GameManager& gameManager, PlayerData& playerData, UpgradeType type, int price,
                   const SocketValueChange& socket = {});
  // Finishes a purchase that a crash interrupted (see above). Safe to call when there is none.
  static void Recover(GameData& gameData, PlayerData& playerData, PlayerSocketButtonBulletValueData* sockets);
  static std::filesystem::path JournalPath();

  // Test seam: called after each write of a purchase (1 the journal, 2 the currency, then the
  // socket value when there is one, then the count), so a test can end the process there.
  static inline std::function<void(int)> afterWrite;
};

}  // namespace Project::Zarnick
