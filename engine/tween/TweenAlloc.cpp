#include "engine/tween/TweenAlloc.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TWEEN_PLAIN_ALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TWEEN_PLAIN_ALLOC 1
#endif
#endif

namespace engine::tweenalloc {
#ifndef ENGINE_TWEEN_PLAIN_ALLOC
namespace {

constexpr std::size_t kGrain = 16;                // every block is a multiple of this
constexpr std::size_t kLargest = 512;             // larger objects go to the general allocator
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* free = nullptr;
  char* cursor = nullptr;  // the unused rest of the newest chunk
  char* end = nullptr;
};

struct Pools {
  SizeClass classes[kClasses];
  std::vector<char*> chunks;  // kept for the life of the process
};

// Never destroyed: tweens may still be dropped while static objects go away at exit.
Pools& P() {
  static Pools* pools = new Pools();
  return *pools;
}

// Blocks larger than a cache line are whole lines, in chunks aligned to lines, so that an
// object of two or three lines (a tween) starts a line and the step over tweens reads no
// line more than it needs.
constexpr std::size_t kLine = 64;
std::size_t BlockOf(std::size_t size) {
  const std::size_t unit = size > kLine ? kLine : kGrain;
  return (size + unit - 1) / unit * unit;
}
std::size_t ClassOf(std::size_t size) { return BlockOf(size) / kGrain - 1; }

}  // namespace
#endif

void* Allocate(std::size_t size) {
#ifndef ENGINE_TWEEN_PLAIN_ALLOC
  if (size > 0 && size <= kLargest) {
    SizeClass& c = P().classes[ClassOf(size)];
    if (FreeBlock* b = c.free) {
      c.free = b->next;
      return b;
    }
    const std::size_t block = BlockOf(size);
    if (static_cast<std::size_t>(c.end - c.cursor) < block) {
      char* chunk = static_cast<char*>(::operator new(kChunkBytes, std::align_val_t{kLine}));
      P().chunks.push_back(chunk);
      c.cursor = chunk;
      c.end = chunk + kChunkBytes;
    }
    void* p = c.cursor;
    c.cursor += block;
    return p;
  }
#endif
  return ::operator new(size);
}

void Free(void* p, [[maybe_unused]] std::size_t size) {
  if (!p) return;
#ifndef ENGINE_TWEEN_PLAIN_ALLOC
  if (size > 0 && size <= kLargest) {
    SizeClass& c = P().classes[ClassOf(size)];
    auto* b = static_cast<FreeBlock*>(p);
    b->next = c.free;
    c.free = b;
    return;
  }
#endif
  // The unsized form: clang leaves sized deallocation off unless asked for.
  ::operator delete(p);
}

}  // namespace engine::tweenalloc
