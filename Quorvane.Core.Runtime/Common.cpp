#include "Common.h"

#include <system_error>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace Quorvane {
namespace fs = std::filesystem;
namespace {

bool Inside(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), i = p.begin();
  for (; r != root.end(); ++r, ++i)
    if (i == p.end() || *r != *i) return false;
  return true;
}

void DeleteAllSaveOnQuit(void*) { Common::DeleteAllSave(); }

}  // namespace

void Common::DeleteAllSave() {
  engine::Log::Warning("DeleteAllSave");
  engine::Preferences::DeleteAll();
  engine::Preferences::Save();
  engine::Preferences::Close();  // its file goes with the folder; the next use starts afresh
  std::error_code ec;
  // A data folder that is itself a link (a chosen --data-dir) is wiped where it points.
  const fs::path named = engine::Application::persistentDataPath();
  const fs::path root = fs::weakly_canonical(named, ec);
  if (ec || !fs::is_directory(fs::symlink_status(root, ec))) return;
  DeleteFiles(root.string());
  // What is left: the folders (links inside are removed, not followed). Behind a link the
  // folder itself stays, emptied: removing it would leave the link dangling, and every later
  // save (and the next start's save folder) would fail on it.
  if (fs::is_symlink(fs::symlink_status(named.lexically_normal(), ec))) {
    for (const auto& entry : fs::directory_iterator(root, ec)) {
      std::error_code one;
      fs::remove_all(entry.path(), one);
      if (one) engine::Log::Error("DeleteAllSave: " + entry.path().string() + ": " + one.message());
    }
    if (ec) engine::Log::Error("DeleteAllSave: " + root.string() + ": " + ec.message());
    return;
  }
  fs::remove_all(root, ec);
  if (ec) engine::Log::Error("DeleteAllSave: " + root.string() + ": " + ec.message());
}

void Common::DeleteFiles(const std::string& sourceDir) {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(engine::Application::persistentDataPath(), ec);
  const fs::path dir = fs::absolute(sourceDir, ec).lexically_normal();
  // Only real folders inside the data folder; a linked folder would lead out of it.
  if (fs::is_symlink(dir, ec) || !Inside(root, fs::weakly_canonical(dir, ec))) {
    engine::Log::Error("DeleteFiles: refused outside the data folder: " + sourceDir);
    return;
  }
  if (!fs::is_directory(dir, ec)) {
    engine::Log::Error("DeleteFiles: no such folder: " + sourceDir);
    return;
  }
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const auto st = entry.symlink_status();
    if (fs::is_directory(st)) {
      folders.push_back(entry.path());
      continue;
    }
    engine::Log::Info("delete:" + entry.path().string());
    fs::remove(entry.path());  // a link is removed itself, its target is untouched
  }
  for (const auto& f : folders) DeleteFiles(f.string());
}

void Common::DeleteAllSaveAndQuit() {
  DeleteAllSave();
  // Runs once more while the app shuts down, removing whatever was saved on the way out.
  engine::Application::quitting().AddListener(nullptr, &DeleteAllSaveOnQuit);
  engine::Application::Quit();
}

}  // namespace Quorvane
