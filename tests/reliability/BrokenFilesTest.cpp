// Damaged save files and damaged asset and level files: each gets one clear line naming the
// file, the game goes on with usable values, a damaged save is kept aside for whoever wants
// to look at it, and nothing crashes.
#include <sys/stat.h>

#include <functional>
#include <random>

#include "Reliability.h"
#include "engine/HeadlessHost.h"
#include "engine/Log.h"
#include "flow/GameData.h"
#include "flow/GameManager.h"
#include "flow/LevelData.h"
#include "player/PlayerData.h"

namespace {

namespace fs = std::filesystem;
using namespace Project::Zarnick;
using reliability::ReadFile;
using reliability::WriteFile;

// The seed is fixed and the generator's sequence is set by the standard, so a failing run can be
// repeated with the same bytes. The low eight bits of each number are used, so zero bytes and
// control characters occur too.
std::string Garbage(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng() & 0xff);
  return out;
}

// Lines a player or developer would see: warnings and errors, except the first-run notes of
// saves that do not exist yet.
std::vector<std::string> Complaints(const engine::LogCapture& log, bool firstRunNotes = true) {
  std::vector<std::string> out;
  // With firstRunNotes false, the notes about missing saves are dropped. The asset test needs
  // this, because it empties the save folder before each row and those notes say nothing about the
  // damaged file.
  for (const auto& e : log.Entries())
    if (e.type != engine::LogType::Info && (firstRunNotes || !e.message.starts_with("Can Not Found Save:")))
      out.push_back(e.message);
  return out;
}

// Puts each line on its own row in a failure message, so a wrong count also shows what was logged.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out;
}

// ---------------------------------------------------------------- saves

struct GameValues {
  bool useTutorial, UseVibrate, UseSound;
  int playerLevel, currency, jackpotStageIndex;
  // Takes a snapshot of the six saved members, so that a row can state its expected result as one
  // value.
  static GameValues Of(const GameData& g) {
    return {g.useTutorial, g.UseVibrate, g.UseSound, g.playerLevel, g.currency, g.jackpotStageIndex};
  }
  friend bool operator==(const GameValues&, const GameValues&) = default;
};

// Each test writes a damaged file into the save folder first and fetches the asset afterwards,
// because the save is read while the asset is being loaded.
class BrokenSaves : public reliability::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
    // The folder must exist before a test can place a file in it.
    Stellkit::AutoSaveS::CreateSaveFolder();
  }
  fs::path SaveFile() const { return data / "QuorSave" / "GameData.json"; }
  // Finds kept files by their form, GameData.json, then something in between, then .corrupt. The
  // middle part is left open, so no test depends on how it is chosen.
  std::vector<fs::path> Aside() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(data / "QuorSave"))
      if (e.path().filename().string().starts_with("GameData.json.") && e.path().filename().string().ends_with(".corrupt"))
        out.push_back(e.path());
    return out;
  }
};

TEST_F(BrokenSaves, EachDamagedSaveGetsOneLineUsableValuesAndIsKeptAside) {
  // What the asset holds: the values of a first run.
  const GameValues assetValues{true, true, true, 0, 0, 0};
  // A save the player made before the damage; the truncated row cuts it inside a member.
  const std::string progress =
      "{\n  \"useTutorial\": false,\n  \"UseVibrate\": false,\n  \"UseSound\": true,\n  \"playerLevel\": 12,\n"
      "  \"currency\": 4500,\n  \"jackpotStageIndex\": 3\n}";
  // Copy means the damaged text is found unchanged in a second file. Moved is for what cannot be
  // read as a file, a directory or a locked file, which is put out of the way whole.
  enum class Kept { Nothing, Copy, Moved };
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> damage;
    std::string complaint;  // a piece of the one line
    GameValues values;
    Kept kept;
    // Marks a row that relies on the system refusing access, which does not happen for root.
    bool needsPermissions = false;
  };
  // An empty file counts as no save at all, so nothing is kept. The truncated row ends in the
  // middle of 4500, after "45". Its result is the asset's values throughout, so even the complete
  // members before the cut, such as playerLevel 12, are not used when the text does not parse.
  const std::vector<Row> rows = {
      {"empty", [](const fs::path& f) { WriteFile(f, ""); }, "Can Not Found Save:GameData", assetValues, Kept::Nothing},
      {"truncated mid-member", [&](const fs::path& f) { WriteFile(f, progress.substr(0, progress.find("4500") + 2)); },
       SaveFile().string(), assetValues, Kept::Copy},
      {"binary garbage", [](const fs::path& f) { WriteFile(f, Garbage(4096, 7)); }, SaveFile().string(), assetValues, Kept::Copy},
      {"10 MB of whitespace", [](const fs::path& f) { WriteFile(f, std::string(10u << 20, ' ') + "\n\t\r"); },
       SaveFile().string(), assetValues, Kept::Copy},
      {"not an object", [](const fs::path& f) { WriteFile(f, "[{\"currency\": 5}]"); }, SaveFile().string(), assetValues,
       Kept::Copy},
      // Members before the wrong one are taken, the rest keep the asset's values.
      {"wrong member types",
       [](const fs::path& f) {
         // This text parses, so members are taken in order up to the first bad one: useTutorial
         // becomes false, UseVibrate stops the reading, and the later members stay as in the
         // asset.
         WriteFile(f, R"({"useTutorial": false, "UseVibrate": "yes", "playerLevel": 3.5, "currency": [1]})");
       },
       SaveFile().string() + ": UseVibrate",
       {false, true, true, 0, 0, 0},
       Kept::Copy},
      {"number out of range", [](const fs::path& f) { WriteFile(f, R"({"currency": 99999999999})"); },
       SaveFile().string() + ": currency", assetValues, Kept::Copy},
      {"a directory where the file should be",
       [](const fs::path& f) {
         fs::create_directory(f);
         // The file inside lets the check further down see that the directory was moved with its
         // content and not replaced by an empty one.
         WriteFile(f / "inside", "x");
       },
       SaveFile().string() + ": not a file", assetValues, Kept::Moved},
      {"no permission",
       [&](const fs::path& f) {
         // The text has to be written while the file is still accessible; the permissions go
         // afterwards.
         WriteFile(f, progress);
         fs::permissions(f, fs::perms::none);
       },
       SaveFile().string(), assetValues, Kept::Moved, true},
  };

  size_t tried = 0;
  std::vector<std::string> skipped;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needsPermissions && reliability::RunningAsRoot()) {
      // Root reads any file: the row would prove nothing.
      skipped.push_back(std::string(row.name) + " (running as root, permission checks do not apply)");
      std::cout << "skipped row \"" << row.name << "\": running as root, where permission checks do not apply" << std::endl;
      continue;
    }
    ++tried;
    // An earlier row may have left a locked file behind, which could get in the way of clearing
    // the folder.
    RestorePermissions(data);
    fs::remove_all(data / "QuorSave");
    Stellkit::AutoSaveS::CreateSaveFolder();
    // Without unloading, Get would hand back the asset already in memory and the new damage would
    // never be read.
    engine::Assets::UnloadAll();
    row.damage(SaveFile());
    // The damaged text is remembered before the game runs, because the game may write a new save
    // over it. A locked file cannot be read back, so the text written into it is used instead.
    const std::string damagedText = fs::is_regular_file(SaveFile()) && !row.needsPermissions ? ReadFile(SaveFile()) : progress;

    // Capturing starts after the damage is done and right before the load, so the one line
    // expected can only come from loading.
    engine::LogCapture log;
    auto* game = engine::Assets::Get<GameData>("GameData");  // enabling the asset loads the save
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->isLoaded);
    const auto complaints = Complaints(log);
    ASSERT_EQ(complaints.size(), 1u) << Joined(complaints);
    EXPECT_NE(complaints[0].find(row.complaint), std::string::npos) << complaints[0];
    EXPECT_TRUE(GameValues::Of(*game) == row.values);

    const auto aside = Aside();
    // A moved file may still be locked, and its content is compared next.
    RestorePermissions(data);
    switch (row.kept) {
      case Kept::Nothing: EXPECT_TRUE(aside.empty()); break;
      case Kept::Copy:
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadFile(aside[0]), damagedText);
        // The line must also name the kept file, so that its reader knows where to look.
        EXPECT_NE(complaints[0].find(aside[0].string()), std::string::npos) << complaints[0];
        break;
      case Kept::Moved:
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(complaints[0].find(aside[0].string()), std::string::npos) << complaints[0];
        if (fs::is_directory(aside[0])) EXPECT_EQ(ReadFile(aside[0] / "inside"), "x");
        else EXPECT_EQ(ReadFile(aside[0]), progress);
        break;
    }

    // The game goes on saving, and what it saves loads back without a word.
    game->AddCurrency(25);
    // A second object reads the save from disk, so the check does not depend on the asset in
    // memory. It is not loaded as an asset, so its savePath has to be set by hand.
    GameData reread;
    reread.savePath = "GameData";
    engine::LogCapture quiet;
    reread.Load();
    EXPECT_TRUE(Complaints(quiet).empty()) << Joined(Complaints(quiet));
    // For each row here the starting currency is 0, so 25 is expected.
    EXPECT_EQ(reread.currency, row.values.currency + 25);
    // Saving and loading again must neither remove the kept file nor add another one.
    EXPECT_EQ(Aside().size(), row.kept == Kept::Nothing ? 0u : 1u);  // the kept copy stays
  }
  // The figure states how many rows really ran, so a run as root does not look like a complete
  // one.
  std::string line = "broken saves: " + std::to_string(tried) + " of " + std::to_string(rows.size()) + " damaged files tried";
  for (const auto& s : skipped) line += "; skipped: " + s;
  reliability::WriteFigure("broken-saves", line);
}

// A list member of the wrong shape must not leave a half-filled list behind.
TEST_F(BrokenSaves, ADamagedListKeepsTheAssetList) {
  // The first entry is valid and the second is not. Had the list been filled as it was read, level
  // 4 would remain in it.
  WriteFile(data / "QuorSave" / "PlayerData.json", R"({"upgradeData": [{"type": 0, "level": 4}, {"type": "x", "level": 1}]})");
  engine::LogCapture log;
  auto* player = engine::Assets::Get<PlayerData>("PlayerData");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(Complaints(log).size(), 1u) << Joined(Complaints(log));
  ASSERT_EQ(player->upgradeData.size(), 4u);
  // Four entries at level 0 are the asset's own list, untouched by the valid first entry.
  for (const auto& u : player->upgradeData) EXPECT_EQ(u.level, 0);
}

// ---------------------------------------------------------------- assets and levels

class BrokenAssets : public reliability::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    assets = root / "assets";
    // The assets are copied into the test's own folder, because the rows overwrite and delete
    // files that other tests also read.
    fs::copy(ZARNICK_TEST_ASSETS, assets, fs::copy_options::recursive);
    engine::Assets::SetRoot(assets);
    engine::Assets::ClearErrors();
  }
  void TearDown() override {
    // The asset root is static, so it is pointed back at the shared assets before the copy is
    // given up.
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
    engine::Assets::ClearErrors();
    DataFolderTest::TearDown();
  }
  fs::path assets;
};

// Builds valid JSON with the given number of nested objects around an empty one, so a complaint
// about it concerns the depth and not the syntax. Nested(2) is Level_1 holding one "n", which
// holds the empty object.
std::string Nested(int depth) {
  std::string s = R"({"name": "Level_1", "children": [)";
  for (int i = 1; i < depth; ++i) s += R"({"name": "n", "children": [)";
  s += "{}";
  for (int i = 0; i < depth; ++i) s += "]}";
  return s;
}

TEST_F(BrokenAssets, EachDamagedLevelOrDataFileGetsALineNamingItAndNothingCrashes) {
  struct Row {
    const char* name;
    const char* file;  // under the asset root
    std::function<void(const fs::path&)> damage;
    std::string complaint;  // the line about the file itself
    // Keeps damage to one file from causing complaints about unrelated assets.
    std::string mention;    // every other line is about the same asset (a reference to it)
    // Two lines are usual for a level: one for the file itself and one for the reference that
    // could not be resolved. With 0 the total is not compared, but at least one line about the
    // file is still required.
    size_t lines;           // how many lines in all; 0: one per bad member
    bool needsPermissions = false;
  };
  const std::vector<Row> rows = {
      {"empty level", "prefabs/levels/Level_1.json", [](const fs::path& f) { WriteFile(f, ""); }, "Level_1.json: not valid JSON",
       "Level_1", 2},
      {"truncated level", "prefabs/levels/Level_1.json",
       [](const fs::path& f) {
         // Half of the real file gives a beginning that looks right and an end that is missing.
         const std::string text = ReadFile(f);
         WriteFile(f, text.substr(0, text.size() / 2));
       },
       "Level_1.json: not valid JSON", "Level_1", 2},
      {"binary garbage level", "prefabs/levels/Level_1.json", [](const fs::path& f) { WriteFile(f, Garbage(4096, 11)); },
       "Level_1.json: not valid JSON", "Level_1", 2},
      {"10 MB of whitespace", "prefabs/levels/Level_1.json", [](const fs::path& f) { WriteFile(f, std::string(10u << 20, ' ')); },
       "Level_1.json: not valid JSON", "Level_1", 2},
      {"wrong member types in a level", "prefabs/levels/Level_1.json",
       [](const fs::path& f) {
         // Several members are wrong at once: the position, the layer, the component list, and
         // children with a bad prefab, an unknown template, a bare number and unknown or misshapen
         // components. Each may bring its own line, so the total is left open.
         WriteFile(f, R"({"name": "Level_1", "position": "far", "layer": 99, "components": {"LevelEntity": 1},
                        "children": [{"prefab": 5}, {"prefab": "NoSuchTemplate"}, 7,
                                     {"components": [{"type": "NoSuchComponent"}, {"type": "Transform", "fields": {"x": []}}]}]})");
       },
       "Level_1.json: position", "Level_1", 0},
      {"a level nested beyond reason", "prefabs/levels/Level_1.json", [](const fs::path& f) { WriteFile(f, Nested(100000)); },
       "nested deeper than", "Level_1", 2},
      {"a directory where the level should be", "prefabs/levels/Level_1.json",
       [](const fs::path& f) {
         // The file has to go first, since a directory cannot be created under a name already in
         // use.
         fs::remove(f);
         fs::create_directory(f);
       },
       "Level_1.json: not a file", "Level_1", 2},
      {"wrong member types in a data asset", "data/GameData.json",
       [](const fs::path& f) { WriteFile(f, R"({"type": "GameData", "fields": {"savePath": "GameData", "currency": "lots"}})"); },
       "GameData.json: fields.currency", "GameData", 1},
      {"unknown data asset type", "data/LevelData.json", [](const fs::path& f) { WriteFile(f, R"({"type": "Nothing"})"); },
       "LevelData.json: type", "LevelData", 0},
      {"no permission", "prefabs/levels/Level_1.json", [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
       "Level_1.json: cannot read", "Level_1", 2, true},
  };

  size_t tried = 0;
  std::vector<std::string> skipped;
  const fs::path pristine = root / "pristine";
  // Taken before any damage, this copy is the source from which the asset folder is rebuilt for
  // each row.
  fs::copy(assets, pristine, fs::copy_options::recursive);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.needsPermissions && reliability::RunningAsRoot()) {
      skipped.push_back(std::string(row.name) + " (running as root, permission checks do not apply)");
      std::cout << "skipped row \"" << row.name << "\": running as root, where permission checks do not apply" << std::endl;
      continue;
    }
    ++tried;
    // Access is restored first so the old folder can be deleted. Assets and scenes are dropped as
    // well, so nothing loaded for the previous row can hide the damage of this one.
    RestorePermissions(assets);
    engine::Assets::UnloadAll();
    engine::SceneManager::ResetAll();
    fs::remove_all(assets);
    fs::copy(pristine, assets, fs::copy_options::recursive);
    engine::Assets::SetRoot(assets);
    // With no save present, each row begins as a first run, which the currency and tutorial checks
    // below rely on.
    fs::remove_all(data / "QuorSave");
    Stellkit::AutoSaveS::CreateSaveFolder();
    row.damage(assets / row.file);

    // The whole game starts on the damaged content.
    engine::LogCapture log;
    ASSERT_TRUE(engine::Assets::LoadScene("Main"));
    engine::HeadlessHost host(1.0f / 60.0f);
    // Half a second of play, so that errors arising after the scene has loaded are caught too.
    host.RunFrames(30);
    // A level is built when it comes up in play; ask for each, as the level cycle would.
    if (auto* levels = engine::Assets::Get<LevelData>("LevelData"))
      for (const auto& level : levels->levelTemplates) (void)level.get();
    RestorePermissions(assets);

    const auto complaints = Complaints(log, false);
    size_t aboutTheFile = 0;
    for (const auto& c : complaints) {
      EXPECT_NE(c.find(row.mention), std::string::npos) << c;
      // Adds one for each line that contains the expected complaint; the other lines have to
      // mention the asset but may word it differently.
      aboutTheFile += c.find(row.complaint) != std::string::npos;
    }
    EXPECT_GE(aboutTheFile, 1u) << Joined(complaints);
    if (row.lines) {
      EXPECT_EQ(complaints.size(), row.lines) << Joined(complaints);
    }
    // The scene's manager must have come up in spite of the damaged content.
    EXPECT_TRUE(GameManager::instance);
    auto* game = engine::Assets::Get<GameData>("GameData");
    ASSERT_NE(game, nullptr);
    // In the row with currency "lots" the bad member is not taken and the value stays 0, while
    // savePath in the same file is still read.
    EXPECT_EQ(game->currency, 0);
    EXPECT_EQ(game->savePath, "GameData");
    // The first run plays the tutorial level, which no row damages.
    ASSERT_TRUE(GameManager::instance->cLevel || std::string(row.file) == "data/LevelData.json");
  }
  std::string line = "broken assets: " + std::to_string(tried) + " of " + std::to_string(rows.size()) + " damaged files tried";
  for (const auto& s : skipped) line += "; skipped: " + s;
  reliability::WriteFigure("broken-assets", line);
}

}  // namespace
