#pragma once
// A counter that moves whenever a parent, a list of components or a behaviour's switch changes
// anywhere: answers about the hierarchy may be kept while it stands.
#include <cstdint>

namespace engine {

class StructureVersion {
 public:
  static uint64_t Current() { return value_; }
  static void Bump() { ++value_; }

 private:
  static inline uint64_t value_ = 1;
};

}  // namespace engine
