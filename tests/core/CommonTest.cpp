// The save wipe, and the debug options page that triggers it.
#include <algorithm>
#include <fstream>

#include "Common.h"
#include "CoreTest.h"
#include "DebugOptionsQuorCore.h"
#include "engine/Application.h"
#include "engine/DebugOptions.h"

using namespace Quorvane;
namespace fs = std::filesystem;

namespace {

// Runs the save wipe on real files and links in a private folder, then checks through the captured
// log and the disk what went and what stayed. SetUp makes data_ the application's data folder and
// puts outside_ beside it under the same base_, so a wipe that followed a link or a ".." would
// show up as damage in outside_. The later tests go through the quit path and the debug page,
// whose state is process-wide and is cleared in TearDown before the base fixture removes the
// folders.
class CommonTest : public coretest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    outside_ = base_ / "outside";
    fs::create_directories(outside_ / "keep");
    Write(outside_ / "keep" / "precious.txt");
    Write(outside_ / "lonely.txt");
    // a, b and s/c, plus links to a folder and a file outside the data folder.
    Write(data_ / "a");
    Write(data_ / "b");
    fs::create_directories(data_ / "s");
    Write(data_ / "s" / "c");
    fs::create_directory_symlink(outside_ / "keep", data_ / "linkedFolder");
    fs::create_symlink(outside_ / "lonely.txt", data_ / "s" / "linkedFile");
  }
  void TearDown() override {
    engine::Application::ResetQuit();
    engine::Application::quitting().RemoveAllListeners();
    engine::DebugOptions::Clear();
    DataFolderTest::TearDown();
  }
  static void Write(const fs::path& p) { std::ofstream(p) << "x"; }

  // Keeps the order of the log. Only messages that begin with the seven characters "delete:"
  // count, and the rest is made relative to data_, so data_/s/c comes back as "s/c".
  // lexically_relative works on the text alone, so it still works once the file is gone and does
  // not resolve links.
  std::vector<std::string> Deleted() const {
    std::vector<std::string> out;
    for (const auto& e : log.Entries())
      if (e.message.rfind("delete:", 0) == 0) out.push_back(fs::path(e.message.substr(7)).lexically_relative(data_).string());
    return out;
  }
  void ExpectOutsideUntouched() const {
    EXPECT_TRUE(fs::exists(outside_ / "keep" / "precious.txt"));
    EXPECT_TRUE(fs::exists(outside_ / "lonely.txt"));
  }
  fs::path outside_;
};

TEST_F(CommonTest, DeleteFilesTakesFilesBeforeSubfoldersKeepsFoldersAndNeverFollowsLinks) {
  Common::DeleteFiles(data_.string());
  auto deleted = Deleted();
  // Three entries lie directly in data_ and two in s; the folder s itself is not reported. The
  // test must stop here on another size, because the iterators below step three entries in.
  ASSERT_EQ(deleted.size(), 5u);
  // Files directly in the folder (listing order) come before those of its sub-folder.
  std::vector<std::string> top(deleted.begin(), deleted.begin() + 3);
  // A directory lists its entries in no fixed order, so each group is sorted by itself. The split
  // at three still proves that the upper group came first.
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"a", "b", "linkedFolder"}));
  std::vector<std::string> nested(deleted.begin() + 3, deleted.end());
  std::sort(nested.begin(), nested.end());
  EXPECT_EQ(nested, (std::vector<std::string>{"s/c", "s/linkedFile"}));
  EXPECT_TRUE(fs::is_directory(data_ / "s"));
  EXPECT_TRUE(fs::is_empty(data_ / "s"));
  ExpectOutsideUntouched();
}

TEST_F(CommonTest, DeleteFilesRefusesAFolderOutsideTheDataFolder) {
  Common::DeleteFiles(outside_.string());
  // This path lies inside data_ as text but leads through the link to outside_/keep, so comparing
  // the text alone would let it pass.
  Common::DeleteFiles((data_ / "linkedFolder").string());
  Common::DeleteFiles((data_ / ".." / "outside").string());
  EXPECT_TRUE(Deleted().empty());
  ExpectOutsideUntouched();
  // One entry for each refused call, and nothing else logged.
  EXPECT_EQ(log.Count(), 3u);
}

TEST_F(CommonTest, DeleteAllSaveRemovesPreferencesAndTheWholeDataFolder) {
  engine::Preferences::SetInt("level", 3);
  Common::DeleteAllSave();
  EXPECT_EQ(LogCount("DeleteAllSave", engine::LogType::Warning), 1u);
  EXPECT_FALSE(fs::exists(data_));
  ExpectOutsideUntouched();
  EXPECT_FALSE(engine::Preferences::HasKey("level"));
}

TEST_F(CommonTest, DeleteAllSaveAndQuitWipesAgainWhileTheAppShutsDown) {
  bool savedOnTheWayOut = false;
  engine::Application::quitting().AddListener(
      static_cast<void*>(&savedOnTheWayOut), +[](void* flag) {
    // Something writes while quitting, before the wipe's own quitting handler runs.
        *static_cast<bool*>(flag) = true;
        // The first wipe has already removed the folder, so it must be made again before late.json
        // can be opened.
        fs::create_directories(engine::Application::persistentDataPath());
        std::ofstream(engine::Application::persistentDataPath() / "late.json") << "{}";
      });
  Common::DeleteAllSaveAndQuit();
  EXPECT_TRUE(engine::Application::QuitRequested());
  EXPECT_TRUE(savedOnTheWayOut);
  // One warning from the call itself and one from the quitting handler, whose wipe takes late.json
  // with it.
  EXPECT_EQ(LogCount("DeleteAllSave", engine::LogType::Warning), 2u);
  EXPECT_FALSE(fs::exists(data_));
  ExpectOutsideUntouched();
}

TEST_F(CommonTest, TheFifthPressOfTheDebugOptionWipesAndQuits) {
  // Lies beside data_, so the wipe does not reach the settings.
  const fs::path assets = base_ / "assets";
  fs::create_directories(assets / "resources" / "Quorvane");
  std::ofstream(assets / "resources" / "Quorvane" / "QuorvaneSettings.json")
      << R"({"type": "QuorvaneSettings", "fields": {"buildNumber": 77}})";
  engine::Assets::SetRoot(assets);

  engine::Application::RunStartupHooks(engine::StartupMoment::AfterSceneLoad);  // the page's Init
  EXPECT_EQ(LogCount("buildNumber:77", engine::LogType::Warning), 1u);
  ASSERT_EQ(engine::DebugOptions::Categories(), (std::vector<std::string>{"QuorVane"}));
  for (int press = 1; press <= 4; ++press)
    ASSERT_TRUE(engine::DebugOptions::Invoke("QuorVane", "DebugOptionsQuorCore", "DeleteSave_x5"));
  // One from the startup hook plus one for each of the four presses.
  EXPECT_EQ(LogCount("buildNumber:77", engine::LogType::Warning), 5u);
  EXPECT_TRUE(fs::exists(data_ / "a"));
  EXPECT_FALSE(engine::Application::QuitRequested());

  engine::DebugOptions::Invoke("QuorVane", "DebugOptionsQuorCore", "DeleteSave_x5");
  // The fifth press wipes instead of logging the build number, so the count stays at five.
  EXPECT_EQ(LogCount("buildNumber:77", engine::LogType::Warning), 5u);
  EXPECT_TRUE(engine::Application::QuitRequested());
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_EQ(Utilities::DebugOptionsQuorCore::ins.clickDelete, 5);
}

}  // namespace
