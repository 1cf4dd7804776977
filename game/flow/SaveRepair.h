#pragma once
// Saves are input: after a load, each saved object is brought back within what the game's
// content allows. Each repaired member gets one warning naming the file and the member, and
// the object is saved again so the repair is made once.
//
// - GameData: playerLevel within 0 .. kMaxPlayerLevel (a negative level places no level, one
//   near the top of int would wrap), currency not below 0, jackpotStageIndex within 0 .. the
//   highest cube Index of the level templates.
// - PlayerData: exactly one entry per upgrade type, in type order (the first of duplicates
//   counts, unknown types go, a missing type starts at 0), levels within 0 .. its table's rows.
// - PlayerSocketButtonBulletValueData: one entry per direction (a missing one gets 1, the
//   least a button is worth), values within 1 .. the highest of 1 and the power table's amounts.
#include <array>

namespace Project::Zarnick {

class GameData;
class LevelData;
class PlayerData;
class PlayerSocketButtonBulletValueData;
class UpgradesConfigData;

namespace SaveRepair {

inline constexpr int kMaxPlayerLevel = 1'000'000'000;

void Repair(GameData& data, const LevelData* levels);
// `tables` by UpgradeType (Range, FireRate, Income, Power); a missing table leaves its level
// unbounded above.
void Repair(PlayerData& data, const std::array<const UpgradesConfigData*, 4>& tables);
void Repair(PlayerSocketButtonBulletValueData& data, const UpgradesConfigData* powerTable);

}  // namespace SaveRepair

}  // namespace Project::Zarnick
