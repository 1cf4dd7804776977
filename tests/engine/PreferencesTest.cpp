/*
 * Checks a static key-value store against a real file on disk, inside a temporary data folder that
 * the fixture creates per test. The store is never opened explicitly: a read or write uses
 * whatever folder Application names at that moment, so tests steer it by changing that path.
 * Preferences::Close drops the open store, which makes the next read prove what reached the disk.
 * The last test also counts captured log entries, to tell a silent success from a refusal that is
 * reported.
 */
#include "engine/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/Application.h"
#include "engine/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application::persistentDataPath();
    // Process id plus test name keeps test processes running at the same time out of each other's
    // stores.
    dir_ = fs::temp_directory_path() / ("zarnick-prefs-" + std::to_string(::getpid()) + "-" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    Application::SetPersistentDataPath(dir_);
  }
  void TearDown() override {
    // The store is closed before its folder is deleted. The path comes last because it is shared
    // by the whole process and must not keep pointing at the removed folder.
    Preferences::Close();
    fs::remove_all(dir_);
    Application::SetPersistentDataPath(saved_);
  }
  fs::path saved_, dir_;
};

}  // namespace

TEST_F(PreferencesTest, ValuesRoundTripByTypeAndOtherTypesReadAsTheDefault) {
  // Quotes and SQL text must come back as plain data, and the two escaped bytes are one UTF-8
  // character that must survive unchanged.
  Preferences::SetString("s", "caf\xc3\xa9 with 'quotes'; DROP TABLE prefs;--");
  Preferences::SetInt("i", std::numeric_limits<int>::min());
  Preferences::SetFloat("f", 2.5f);
  Preferences::SetString("empty", "");

  EXPECT_EQ(Preferences::GetString("s"), "caf\xc3\xa9 with 'quotes'; DROP TABLE prefs;--");
  EXPECT_EQ(Preferences::GetInt("i", 3), std::numeric_limits<int>::min());
  EXPECT_EQ(Preferences::GetFloat("f"), 2.5f);
  // A stored empty string is a value, so the default "x" must not replace it.
  EXPECT_EQ(Preferences::GetString("empty", "x"), "");
  EXPECT_TRUE(Preferences::HasKey("empty"));

  // Nothing is converted between types: asking for the string as an int gives 9, and even the int
  // read as a float gives the default 1.5.
  EXPECT_EQ(Preferences::GetInt("s", 9), 9);
  EXPECT_EQ(Preferences::GetFloat("i", 1.5f), 1.5f);
  EXPECT_EQ(Preferences::GetString("f", "d"), "d");
  EXPECT_EQ(Preferences::GetString("missing", "d"), "d");

  Preferences::SetInt("s", 4);  // a key holds one value; writing another type replaces it
  EXPECT_EQ(Preferences::GetInt("s"), 4);
  EXPECT_EQ(Preferences::GetString("s", "gone"), "gone");
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAll) {
  Preferences::SetInt("a", 1);
  Preferences::SetInt("b", 2);
  Preferences::DeleteKey("a");
  EXPECT_FALSE(Preferences::HasKey("a"));
  EXPECT_TRUE(Preferences::HasKey("b"));
  // Deleting an unknown key has to pass quietly.
  Preferences::DeleteKey("never-set");
  Preferences::DeleteAll();
  EXPECT_FALSE(Preferences::HasKey("b"));
  Preferences::SetInt("c", 3);  // still usable after a wipe of the table
  EXPECT_EQ(Preferences::GetInt("c"), 3);
}

TEST_F(PreferencesTest, ValuesSurviveClosingAndFollowTheDataFolder) {
  Preferences::SetFloat("volume", 0.25f);
  Preferences::Save();
  Preferences::Close();
  EXPECT_TRUE(fs::exists(dir_ / "prefs.sqlite3"));
  EXPECT_EQ(Preferences::GetFloat("volume"), 0.25f) << "re-opened from the file";

  // Another data folder is another store; coming back finds the first one again.
  Application::SetPersistentDataPath(dir_ / "other");
  EXPECT_FALSE(Preferences::HasKey("volume"));
  Preferences::SetInt("n", 1);
  // No Close is needed when switching folders; the changed path alone must select the other store.
  Application::SetPersistentDataPath(dir_);
  EXPECT_EQ(Preferences::GetFloat("volume"), 0.25f);
  EXPECT_FALSE(Preferences::HasKey("n"));

  // A store whose file was removed under it starts again empty instead of writing into
  // the unlinked file.
  fs::remove_all(dir_);
  EXPECT_FALSE(Preferences::HasKey("volume"));
  Preferences::SetInt("after", 5);
  Preferences::Close();
  EXPECT_EQ(Preferences::GetInt("after"), 5);
}

// Links on the way to the data folder are kept to; only a link at the store's own file is
// refused, and said so once.
TEST_F(PreferencesTest, LinksOnTheWayAreFollowedALinkAtTheFileIsRefused) {
  const fs::path real = dir_ / "real";
  fs::create_directories(real / "inner");
  fs::create_directory_symlink(real, dir_ / "folder-link");
  const struct {
    const char* name;
    fs::path dataFolder;
    fs::path fileLandsIn;
  } kept[] = {
      {"the data folder is a link", dir_ / "folder-link", real},
      {"a folder above it is a link", dir_ / "folder-link" / "inner", real / "inner"},
  };
  for (const auto& c : kept) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Application::SetPersistentDataPath(c.dataFolder);
    Preferences::SetInt("kept", 7);
    Preferences::Save();
    Preferences::Close();
    EXPECT_EQ(Preferences::GetInt("kept"), 7);
    // symlink_status does not follow a link at the final name, so this passes only if a real file
    // was created in the target folder.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.fileLandsIn / "prefs.sqlite3")));
    EXPECT_EQ(log.Count(), 0u);
    Preferences::Close();
  }

  const fs::path planted = dir_ / "planted";
  fs::create_directories(planted);
  {
    std::ofstream(dir_ / "victim.txt") << "not a database";
  }
  fs::create_symlink(dir_ / "victim.txt", planted / "prefs.sqlite3");
  Application::SetPersistentDataPath(planted);
  LogCapture log;
  Preferences::SetInt("lost", 1);
  // Three accesses in all, two writes and the HasKey below, must still yield a single log entry.
  Preferences::SetInt("lost", 2);
  EXPECT_FALSE(Preferences::HasKey("lost"));
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_NE(log.Entries()[0].message.find((planted / "prefs.sqlite3").string()), std::string::npos);
  EXPECT_NE(log.Entries()[0].message.find("symbolic link"), std::string::npos);
  // Unchanged text here shows that neither write went through the link into its target.
  std::ifstream in(dir_ / "victim.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a database");
}
