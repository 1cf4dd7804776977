#pragma once
// One game per data folder. Two games saving into one folder would each overwrite the other's
// progress, the last writer silently winning; the second one is refused instead.
//
// The lock is flock() on the data folder itself rather than on a file inside it: a read-only
// folder can take no new file (and such a game still plays, in memory), and the save wipe
// empties the folder while the game runs, which would take a lock file with it and let a second
// game in. The kernel drops the lock when the process ends, however it ends.
#include <filesystem>
#include <string>

namespace zarnick::app {

enum class FolderLock {
  Held,         // this process has the folder to itself until it ends
  Busy,         // another process holds it
  Unavailable,  // the folder cannot be opened or locked (error says why); the game plays unguarded
};

// Makes the folder (and its parents) when missing, then locks it without waiting.
FolderLock LockDataFolder(const std::filesystem::path& folder, std::string& error);

}  // namespace zarnick::app
