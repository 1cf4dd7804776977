#include "engine/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

#include "engine/Application.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Application::persistentDataPath();
    dir_ = fs::temp_directory_path() / ("zarnick-prefs-" + std::to_string(::getpid()) + "-" +
                                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    Application::SetPersistentDataPath(dir_);
  }
  void TearDown() override {
    Preferences::Close();
    fs::remove_all(dir_);
    Application::SetPersistentDataPath(saved_);
  }
  fs::path saved_, dir_;
};

}  // namespace

TEST_F(PreferencesTest, ValuesRoundTripByTypeAndOtherTypesReadAsTheDefault) {
  Preferences::SetString("s", "caf\xc3\xa9 with 'quotes'; DROP TABLE prefs;--");
  Preferences::SetInt("i", std::numeric_limits<int>::min());
  Preferences::SetFloat("f", 2.5f);
  Preferences::SetString("empty", "");

  EXPECT_EQ(Preferences::GetString("s"), "caf\xc3\xa9 with 'quotes'; DROP TABLE prefs;--");
  EXPECT_EQ(Preferences::GetInt("i", 3), std::numeric_limits<int>::min());
  EXPECT_EQ(Preferences::GetFloat("f"), 2.5f);
  EXPECT_EQ(Preferences::GetString("empty", "x"), "");
  EXPECT_TRUE(Preferences::HasKey("empty"));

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
