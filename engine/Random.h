#pragma once
// One seeded random source for the game. Range(float) includes both ends; Range(int)
// excludes the upper end (Range(0, 3) gives 0, 1 or 2).
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  static void InitState(uint64_t seed);
  static float Range(float min, float max);
  static int Range(int min, int max);
  static float value();  // [0, 1]
  static std::mt19937_64& Engine();
};

}  // namespace engine
