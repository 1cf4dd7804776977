// Per-device preferences: migration from plain keys, sentinels, bools and HasKey.
#include <fstream>
#include <limits>

#include "CoreTest.h"
#include "DevicePrefs.h"

namespace Quorvane {
// Checks the per-device layer by writing on one side and reading on the other, with DevicePrefs
// above and the plain Preferences store below. The access struct yields the per-device key, so a
// test can look at the exact entry in the store. Order matters inside the tests, since a first
// read through DevicePrefs can move a plain value.
struct DevicePrefsAccess {
  static std::string PerDeviceKey(const std::string& key) { return DevicePrefs::PerDeviceKey(key); }
};
}  // namespace Quorvane

using namespace Quorvane;
using engine::Preferences;

namespace {

using DevicePrefsTest = coretest::DataFolderTest;

std::string Device(const std::string& key) { return DevicePrefsAccess::PerDeviceKey(key); }

TEST_F(DevicePrefsTest, PerDeviceKeyIsTheDerivedIdentifierFollowedByTheKey) {
  const auto& id = engine::Application::deviceUniqueIdentifier();
  EXPECT_EQ(Device("Sound"), id + "Sound");
  std::string raw;
  std::ifstream("/etc/machine-id") >> raw;
  // The string stays empty when the file is missing or unreadable. Searching for an empty string
  // succeeds at position 0, so the check would then fail for no reason.
  if (!raw.empty()) {
    EXPECT_EQ(Device("").find(raw), std::string::npos);  // never the raw machine id
  }
}

TEST_F(DevicePrefsTest, AValueUnderThePlainKeyMovesToThePerDeviceKeyOnItsFirstRead) {
  Preferences::SetString("volume", "0.5");
  EXPECT_EQ(DevicePrefs::GetString("volume", "1"), "0.5");
  EXPECT_FALSE(Preferences::HasKey("volume"));
  EXPECT_EQ(Preferences::GetString(Device("volume"), "none"), "0.5");
  // The plain entry is gone by now, so this second read can only come from the per-device one.
  EXPECT_EQ(DevicePrefs::GetString("volume", "1"), "0.5");

  Preferences::SetInt("level", 12);
  EXPECT_EQ(DevicePrefs::GetInt("level", 7), 12);
  EXPECT_FALSE(Preferences::HasKey("level"));
  // The fallback -1 differs from the stored 12, so a missing entry cannot pass for a moved one.
  EXPECT_EQ(Preferences::GetInt(Device("level"), -1), 12);

  Preferences::SetFloat("speed", 2.5f);
  EXPECT_EQ(DevicePrefs::GetFloat("speed", 1.0f), 2.5f);
  EXPECT_FALSE(Preferences::HasKey("speed"));
  EXPECT_EQ(Preferences::GetFloat(Device("speed"), -1.0f), 2.5f);

  // The per-device value wins over a plain one, which is then left alone.
  DevicePrefs::SetInt("both", 1);
  Preferences::SetInt("both", 2);
  EXPECT_EQ(DevicePrefs::GetInt("both"), 1);
  EXPECT_TRUE(Preferences::HasKey("both"));
}

TEST_F(DevicePrefsTest, NothingStoredGivesTheDefaultAndWritesNothing) {
  EXPECT_EQ(DevicePrefs::GetString("s", "fallback"), "fallback");
  EXPECT_EQ(DevicePrefs::GetInt("i", 7), 7);
  EXPECT_EQ(DevicePrefs::GetFloat("f", 1.25f), 1.25f);
  // Both keys are checked, because a default written back under either one would later look like a
  // stored value.
  for (const char* key : {"s", "i", "f"}) {
    EXPECT_FALSE(Preferences::HasKey(key));
    EXPECT_FALSE(Preferences::HasKey(Device(key)));
  }
}

TEST_F(DevicePrefsTest, AStoredSentinelReadsAsNothingStored) {
  DevicePrefs::SetInt("i", std::numeric_limits<int>::min());
  EXPECT_EQ(DevicePrefs::GetInt("i", 3), 3);
  DevicePrefs::SetFloat("f", std::numeric_limits<float>::lowest());
  EXPECT_EQ(DevicePrefs::GetFloat("f", 4.0f), 4.0f);
  DevicePrefs::SetString("s", DevicePrefs::unexistingString);
  EXPECT_EQ(DevicePrefs::GetString("s", "d"), "d");
  Preferences::SetInt("plain", std::numeric_limits<int>::min());  // not migrated either
  EXPECT_EQ(DevicePrefs::GetInt("plain", 5), 5);
  // The plain sentinel counts as nothing stored, so the read leaves the entry where it was.
  EXPECT_TRUE(Preferences::HasKey("plain"));
}

TEST_F(DevicePrefsTest, BoolsUseTheIntStoreAndIgnorePlainKeysHasKeySeesBoth) {
  EXPECT_TRUE(DevicePrefs::GetBool("vibration", true));
  // Asked with both defaults, since one alone could match a fixed answer.
  EXPECT_FALSE(DevicePrefs::GetBool("vibration", false));
  DevicePrefs::SetBool("vibration", false);
  EXPECT_FALSE(DevicePrefs::GetBool("vibration", true));
  // False is stored as 0, while -1 would mean that no entry exists.
  EXPECT_EQ(Preferences::GetInt(Device("vibration"), -1), 0);
  DevicePrefs::SetBool("vibration", true);
  EXPECT_TRUE(DevicePrefs::GetBool("vibration", false));

  Preferences::SetInt("sound", 1);
  EXPECT_FALSE(DevicePrefs::GetBool("sound", false));  // no read of the plain key
  // The value exists only under the plain key, which HasKey accepts although GetBool has just
  // ignored it.
  EXPECT_TRUE(DevicePrefs::HasKey("sound"));
  EXPECT_TRUE(Preferences::HasKey("sound"));
  EXPECT_TRUE(DevicePrefs::HasKey("vibration"));
  EXPECT_FALSE(DevicePrefs::HasKey("missing"));
}

TEST_F(DevicePrefsTest, ValuesSurviveReopeningTheStore) {
  DevicePrefs::SetString("name", "zarn");
  DevicePrefs::SetFloat("volume", 0.25f);
  // Closing forces the reads below to open the store again and take the values from there. 0.25 is
  // exact in binary, so the float can be compared for equality.
  Preferences::Close();
  EXPECT_EQ(DevicePrefs::GetString("name", ""), "zarn");
  EXPECT_EQ(DevicePrefs::GetFloat("volume"), 0.25f);
}

}  // namespace
