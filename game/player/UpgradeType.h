#pragma once
// The four purchasable upgrades. Stored as integers in the save files: keep the values.
#include <cstdint>

namespace Project::Zarnick {

enum class UpgradeType : int32_t {
  Range = 0,
  FireRate = 1,
  Income = 2,
  Power = 3,
};

}  // namespace Project::Zarnick
