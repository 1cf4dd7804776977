// The save loader on arbitrary file contents, for each of the game's three saved objects,
// loaded the way the game loads them: the data asset with its first-run values from the game's
// assets, enabled (which loads its save file). Nothing may crash; whatever is loaded must
// survive a save and a second load unchanged, without a warning.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "AutoSaveS.h"
#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Log.h"
#include "flow/GameData.h"
#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"

namespace {

namespace fs = std::filesystem;
using namespace Project::Zarnick;

fs::path g_folder;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Clear() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_folder, ec)) fs::remove_all(e.path(), ec);
}

// One saved object: the input as its file, loaded through its asset, saved, and loaded again
// by a fresh object of its type.
template <class T>
void Round(const char* asset, const uint8_t* data, size_t size) {
  Clear();
  engine::Assets::UnloadAll();
  const fs::path file = g_folder / (std::string(asset) + ".json");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  T* loaded = engine::Assets::Get<T>(asset);  // enabling the asset loads the save, as in the game
  if (!loaded) {
    std::fprintf(stderr, "the game's asset %s did not load\n", asset);
    std::abort();
  }
  if (loaded->fullSavePath() != file) {
    std::fprintf(stderr, "%s saves to %s, not %s\n", asset, loaded->fullSavePath().c_str(), file.c_str());
    std::abort();
  }
  loaded->Save();
  const std::string first = ReadAll(file);

  T again;
  again.name = asset;
  again.savePath = loaded->savePath;
  engine::LogCapture log;
  again.Load();
  for (const auto& e : log.Entries())
    if (e.type != engine::LogType::Info) {
      std::fprintf(stderr, "%s: a saved file did not load back: %s\n", asset, e.message.c_str());
      std::abort();
    }
  again.Save();
  if (ReadAll(file) != first) {
    std::fprintf(stderr, "%s: values changed between a save and the next load\n", asset);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEnabled(false);
  std::string base =
      (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) + "/zarnick-fuzz-save-XXXXXX";
  if (!::mkdtemp(base.data())) std::abort();
  engine::Application::SetPersistentDataPath(base);
  engine::Assets::SetRoot(ZARNICK_FUZZ_ASSETS);
  Stellkit::AutoSaveS::CreateSaveFolder();
  g_folder = Stellkit::AutoSaveS::SaveFolder();
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_folder.parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Round<GameData>("GameData", data, size);
  Round<PlayerData>("PlayerData", data, size);
  Round<PlayerSocketButtonBulletValueData>("PlayerSocketButtonBulletValueData", data, size);
  return 0;
}
