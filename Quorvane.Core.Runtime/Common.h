#pragma once
// The save wipe: every preference and every file and folder under the persistent data folder,
// optionally followed by quitting. The wipe never leaves the data folder: a symbolic link found
// inside it is removed as a link, never followed, and DeleteFiles refuses folders outside it.
#include <filesystem>
#include <string>

namespace Quorvane {

class Common {
 public:
  static void DeleteAllSaveAndQuit();
  static void DeleteAllSave();
  // Deletes the files under `sourceDir`, depth first, logging "delete:<path>" for each;
  // folders stay. A file that cannot be deleted throws (filesystem_error) and ends the wipe.
  static void DeleteFiles(const std::string& sourceDir);
};

}  // namespace Quorvane
