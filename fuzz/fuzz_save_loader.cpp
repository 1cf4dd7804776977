// The save loader on arbitrary file contents: it must never crash, and whatever it accepts
// must survive a save and a second load unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AutoSaveS.h"
#include "engine/Application.h"
#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;

enum class Tier { Low = 0, Mid = 2, High = 9 };

struct Item {
  ENGINE_RECORD(Item, tier, level, label)
  Tier tier = Tier::Low;
  int level = 0;
  std::string label;
  friend bool operator==(const Item&, const Item&) = default;
};

// Every kind of saved field the game's objects use, and a few more.
class FuzzSave : public Stellkit::AutoSaveS {
  ENGINE_DATA_ASSET(FuzzSave, Stellkit::AutoSaveS, flag, count, ratio, title, tier, items, values)
  STELLKIT_RUNTIME_DATA(flag, count, ratio, title, tier, items, values)
  bool flag = true;
  int count = 5;
  float ratio = 0.5f;
  std::string title = "start";
  Tier tier = Tier::Mid;
  std::vector<Item> items{{Tier::High, 3, "a"}};
  std::vector<int> values{1, 2};

  bool SameValues(const FuzzSave& o) const {
    return flag == o.flag && count == o.count && ratio == o.ratio && title == o.title && tier == o.tier && items == o.items &&
           values == o.values;
  }
};
ENGINE_REGISTER_TYPE(FuzzSave)

fs::path g_file;

void Clear() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(g_file.parent_path(), ec)) fs::remove_all(e.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  engine::Log::SetConsoleEnabled(false);
  std::string base =
      (fs::is_directory("/dev/shm") ? std::string("/dev/shm") : fs::temp_directory_path().string()) + "/zarnick-fuzz-save-XXXXXX";
  if (!::mkdtemp(base.data())) std::abort();
  engine::Application::SetPersistentDataPath(base);
  Stellkit::AutoSaveS::CreateSaveFolder();
  g_file = fs::path(base) / "QuorSave" / "fuzz.json";
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_file.parent_path().parent_path(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Clear();
  std::ofstream(g_file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  FuzzSave loaded;
  loaded.savePath = "fuzz";
  loaded.Load();
  loaded.Save();

  FuzzSave again;
  again.savePath = "fuzz";
  engine::LogCapture log;
  again.Load();
  for (const auto& e : log.Entries())
    if (e.type != engine::LogType::Info) {
      std::fprintf(stderr, "a saved file did not load back: %s\n", e.message.c_str());
      std::abort();
    }
  if (!again.SameValues(loaded)) {
    std::fprintf(stderr, "values changed between a save and the next load\n");
    std::abort();
  }
  return 0;
}
