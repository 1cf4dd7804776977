// Upgrade tables and the saved upgrade levels and socket values.
#include <nlohmann/json.hpp>
#include "GameTestScene.h"

#include "player/PlayerData.h"
#include "player/PlayerSocketButtonBulletValueData.h"
#include "player/UpgradesConfigData.h"

namespace {

using namespace Project::Zarnick;

// Covers the lookup that turns a saved level into a table row.
class UpgradeData : public gametest::GameTest {};

TEST_F(UpgradeData, RowLookupRepeatsTheLastRowPastTheEnd) {
  auto* table = engine::Assets::Get<UpgradesConfigData>("FireRateConfig");
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(engine::Assets::Errors().empty()) << engine::Assets::Errors().front();
  // Pairs a saved level with the index of the row it should select. The table has three rows, so
  // levels 3 and 7 both end on index 2.
  struct Case {
    int level;
    int row;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{7, 2}}) {
    Data d = table->GetUpgradeValue(c.level);
    // A row's own level is one more than its index: saved level 1 selects index 1, whose level is
    // 2.
    EXPECT_EQ(d.level, c.row + 1) << "level " << c.level;
    EXPECT_EQ(d.money, table->UpgradeDataList[static_cast<size_t>(c.row)].money) << "level " << c.level;
  }
  EXPECT_FLOAT_EQ(table->GetUpgradeValue(7).amount, 0.3f);
}

}  // namespace

namespace {

using namespace Project::Zarnick;

class SavedUpgrades : public gametest::GameTest {
 protected:
  // Parses the file afresh on each call, so a check sees what is on disk and not the asset in
  // memory. A file that is not valid JSON throws and fails the test.
  nlohmann::json Saved(const char* base) { return nlohmann::json::parse(ReadFile(SaveFile(base))); }
};

TEST_F(SavedUpgrades, EachPurchaseRaisesTheLevelAndSavesAtOnce) {
  auto* player = engine::Assets::Get<PlayerData>("PlayerData");
  ASSERT_NE(player, nullptr);
  player->Upgrade(UpgradeType::Power);
  // Power is stored as type 3 at index 3, and it starts at level 1 here, so one purchase gives 2.
  EXPECT_EQ(Saved("PlayerSave")["upgradeData"][3], (nlohmann::json{{"type", 3}, {"level", 2}}));
  player->Upgrade(UpgradeType::Power);
  EXPECT_EQ(player->GetUpgradeLevel(UpgradeType::Power), 3);
  EXPECT_EQ(Saved("PlayerSave")["upgradeData"][3]["level"], 3);
  EXPECT_EQ(player->GetUpgradeLevel(UpgradeType::Income), 0);
  // A type that is not in the list reads as level 0 instead of failing.
  EXPECT_EQ(player->GetUpgradeLevel(static_cast<UpgradeType>(9)), 0);

  // The row in force is the one of the purchase made last.
  auto* table = engine::Assets::Get<UpgradesConfigData>("FireRateConfig");
  EXPECT_EQ(table->GetLastUpgradeLevel(UpgradeType::Power, *player).level, 3);
  player->Upgrade(UpgradeType::FireRate);
  // After one purchase the row in force is the first, with level 1. A lookup with the saved level
  // itself would already give the second row, the one to buy next.
  EXPECT_EQ(table->GetLastUpgradeLevel(UpgradeType::FireRate, *player).level, 1);
}

TEST_F(SavedUpgrades, SocketValuesAreReplacedAndSurviveARestart) {
  auto* values = engine::Assets::Get<PlayerSocketButtonBulletValueData>("SocketValues");
  ASSERT_NE(values, nullptr);
  // Upgrade stores the given value as it is; it does not add to the old one.
  values->Upgrade(SocketDirection::Up, 4);
  values->Upgrade(SocketDirection::Middle2, 1);  // may go down
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Up), 4);
  EXPECT_EQ(values->GetUpgradeLevel(static_cast<SocketDirection>(-1)), 0);

  engine::Assets::UnloadAll();  // a new process: the asset's own values, then the file
  // Unloading drops the old asset, so the pointer has to be fetched again before use.
  values = engine::Assets::Get<PlayerSocketButtonBulletValueData>("SocketValues");
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Up), 4);
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Middle2), 1);
  // Down was not touched and keeps the asset's value, so loading the file does not disturb the
  // other entries.
  EXPECT_EQ(values->GetUpgradeLevel(SocketDirection::Down), 1);
  EXPECT_EQ(Saved("SocketValueSave")["playerSocketButtonBulletValueData"][0],
            (nlohmann::json{{"SocketDirection", 0}, {"Value", 4}}));
}

}  // namespace
