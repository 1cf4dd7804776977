#pragma once
// Counts every call of the global allocator (the replaced operator new in AllocCounter.cpp),
// so that a benchmark can report how many allocations one operation makes.
#include <cstdint>

namespace bench {

uint64_t AllocationCount();

// Allocations made between construction and Count().
class AllocationScope {
 public:
  AllocationScope() : start_(AllocationCount()) {}
  uint64_t Count() const { return AllocationCount() - start_; }

 private:
  uint64_t start_;
};

}  // namespace bench
