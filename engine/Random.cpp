#include "engine/Random.h"

#include <cmath>

namespace engine {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 gen(0x5eedu);
  return gen;
}

void Random::InitState(uint64_t seed) { Engine().seed(seed); }

// 24 random bits mapped onto [0, 1] inclusive: every float step equally likely, and the
// result does not depend on the standard library's distribution algorithms.
float Random::value() {
  uint64_t bits = Engine()() >> 40;  // 24 bits
  return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
  if (min == max) return min;
  if (min > max) std::swap(min, max);
  float r = min + (max - min) * value();
  return std::fmin(std::fmax(r, min), max);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection sampling keeps every value equally likely.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t x;
  do x = Engine()();
  while (x >= limit);
  return static_cast<int>(min + static_cast<int64_t>(x % span));
}

}  // namespace engine
