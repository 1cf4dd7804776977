// The save wipe next to symbolic links, hard links, read-only files and folders, and a
// missing folder: it never touches anything outside the data folder, and its failures are
// reported the way the core library promises (a file it cannot delete ends the wipe with the
// error; a folder it cannot remove is logged and the wipe returns).
#include <unistd.h>

#include <map>
#include <set>

#include "AutoSaveS.h"
#include "Common.h"
#include "Reliability.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Preferences.h"

namespace {

namespace fs = std::filesystem;
using Quorvane::Common;
using reliability::ReadFile;
using reliability::WriteFile;

// Every entry under `dir`, links not followed: what it is and what it holds.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(dir).string();
    if (it->is_symlink()) out[rel] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[rel] = "folder";
    else out[rel] = "file:" + ReadFile(it->path()) + ":" + std::to_string(static_cast<int>(fs::status(it->path()).permissions()));
  }
  return out;
}

class SaveWipe : public reliability::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    outside = root / "outside";
    fs::create_directories(outside / "folder" / "deep");
    WriteFile(outside / "folder" / "deep" / "precious.txt", "keep me");
    WriteFile(outside / "file.txt", "keep me too");
    WriteFile(outside / "readonly.txt", "read only");
    fs::permissions(outside / "readonly.txt", fs::perms::owner_read);
    fs::create_symlink(data, outside / "link-into-data");
  }
  void TearDown() override {
    engine::Preferences::Close();
    DataFolderTest::TearDown();
  }
  size_t Errors(const engine::LogCapture& log) const {
    size_t n = 0;
    for (const auto& e : log.Entries()) n += e.type == engine::LogType::Error || e.type == engine::LogType::Exception;
    return n;
  }
  fs::path outside;
};

TEST_F(SaveWipe, LinksAndReadOnlyFilesInsideNeverLeadOutside) {
  // The data folder as a player's machine may leave it.
  fs::create_directories(data / "QuorSave" / "nested");
  WriteFile(data / "QuorSave" / "GameData.json", "{}");
  WriteFile(data / "QuorSave" / "nested" / "x.json", "{}");
  WriteFile(data / "readonly.json", "{}");
  fs::permissions(data / "readonly.json", fs::perms::owner_read);
  fs::create_directory_symlink(outside / "folder", data / "QuorSave" / "linked-folder");
  fs::create_symlink(outside / "file.txt", data / "linked-file");
  fs::create_symlink(outside / "readonly.txt", data / "linked-readonly");
  fs::create_directory_symlink(root, data / "QuorSave" / "nested" / "link-to-parent");
  fs::create_directory_symlink(data, data / "loop");
  fs::create_symlink(root / "nothing-here", data / "dangling");
  fs::create_hard_link(outside / "file.txt", data / "hard-link");
  const auto before = Snapshot(outside);

  engine::LogCapture log;
  Common::DeleteAllSave();

  EXPECT_FALSE(fs::exists(fs::symlink_status(data)));
  EXPECT_EQ(Errors(log), 0u);
  // Every file and link under the data folder was named as it went, and nothing else.
  std::set<std::string> deleted;
  for (const auto& e : log.Entries())
    if (e.message.starts_with("delete:")) deleted.insert(fs::path(e.message.substr(7)).lexically_relative(data).string());
  deleted.erase("prefs.sqlite3");  // the preferences store's own file
  EXPECT_EQ(deleted, (std::set<std::string>{"QuorSave/GameData.json", "QuorSave/nested/x.json", "readonly.json",
                                            "QuorSave/linked-folder", "linked-file", "linked-readonly",
                                            "QuorSave/nested/link-to-parent", "loop", "dangling", "hard-link"}));
  // Outside: the same entries, contents and rights; the link into the data folder dangles now.
  EXPECT_EQ(Snapshot(outside), before);
  EXPECT_EQ(ReadFile(outside / "file.txt"), "keep me too");
  reliability::WriteFigure("save-wipe", "save wipe: " + std::to_string(deleted.size()) + " files and links deleted inside, " +
                                            std::to_string(before.size()) + " entries outside untouched");
}

// A data folder given as a link (a --data-dir that is one) is emptied where it points; the
// folder and the link stay, so the next start makes its save folder there and saves again.
TEST_F(SaveWipe, ALinkedDataFolderIsEmptiedAndKeptWithItsLink) {
  const fs::path link = root / "linked-data";
  fs::create_directory_symlink(data, link);
  engine::Application::SetPersistentDataPath(link);
  engine::Preferences::SetInt("k", 1);
  engine::Preferences::Save();
  fs::create_directories(link / "QuorSave" / "nested");
  WriteFile(link / "QuorSave" / "GameData.json", "{}");
  WriteFile(link / "QuorSave" / "nested" / "x.json", "{}");
  fs::create_directory_symlink(outside / "folder", link / "linked-folder");
  const auto before = Snapshot(outside);

  engine::LogCapture log;
  Common::DeleteAllSave();

  EXPECT_EQ(Errors(log), 0u);
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), data);
  ASSERT_TRUE(fs::is_directory(fs::symlink_status(data)));
  EXPECT_TRUE(fs::is_empty(data));
  EXPECT_EQ(Snapshot(outside), before);

  Stellkit::AutoSaveS::CreateSaveFolder();  // as the next start does
  EXPECT_TRUE(fs::is_directory(data / "QuorSave"));
  engine::Preferences::SetInt("after", 2);
  engine::Preferences::Save();
  EXPECT_EQ(engine::Preferences::GetInt("after", 0), 2);
}

TEST_F(SaveWipe, AMissingFolderIsNoFailure) {
  fs::remove_all(data);
  engine::Preferences::SetInt("k", 1);
  engine::LogCapture log;
  EXPECT_NO_THROW(Common::DeleteAllSave());
  EXPECT_EQ(Errors(log), 0u);
  EXPECT_FALSE(engine::Preferences::HasKey("k"));

  // Asked for a folder of the data folder that is not there: said so, nothing thrown.
  fs::create_directories(data);
  engine::LogCapture second;
  EXPECT_NO_THROW(Common::DeleteFiles((data / "gone").string()));
  ASSERT_EQ(second.Count(), 1u);
  EXPECT_NE(second.Entries()[0].message.find((data / "gone").string()), std::string::npos);
  EXPECT_EQ(second.Entries()[0].message.find("outside"), std::string::npos) << second.Entries()[0].message;
  EXPECT_EQ(Snapshot(outside).size(), 6u);
}

TEST_F(SaveWipe, AFileThatCannotGoEndsTheWipeWithTheError) {
  if (reliability::RunningAsRoot()) GTEST_SKIP() << "running as root, where permission checks do not apply";
  fs::create_directories(data / "locked");
  WriteFile(data / "locked" / "stuck.json", "{}");
  WriteFile(data / "first.json", "{}");
  fs::permissions(data / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const auto before = Snapshot(outside);

  try {
    Common::DeleteAllSave();
    ADD_FAILURE() << "the wipe reported success";
  } catch (const fs::filesystem_error& e) {
    EXPECT_NE(std::string(e.what()).find("stuck.json"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(data / "first.json"));  // files listed before it went
  EXPECT_TRUE(fs::exists(data / "locked" / "stuck.json"));
  EXPECT_EQ(Snapshot(outside), before);
}

TEST_F(SaveWipe, AFolderThatCannotGoIsLoggedAndTheWipeReturns) {
  if (reliability::RunningAsRoot()) GTEST_SKIP() << "running as root, where permission checks do not apply";
  // Its files can go (the inner folder is writable), the inner folder itself cannot.
  fs::create_directories(data / "locked" / "inner");
  WriteFile(data / "locked" / "inner" / "x.json", "{}");
  fs::permissions(data / "locked", fs::perms::owner_read | fs::perms::owner_exec);

  engine::LogCapture log;
  EXPECT_NO_THROW(Common::DeleteAllSave());
  EXPECT_FALSE(fs::exists(data / "locked" / "inner" / "x.json"));
  ASSERT_EQ(Errors(log), 1u);
  for (const auto& e : log.Entries())
    if (e.type == engine::LogType::Error) {
      EXPECT_NE(e.message.find("DeleteAllSave"), std::string::npos) << e.message;
    }
}

}  // namespace
