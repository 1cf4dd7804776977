#pragma once
// Storage of tweens and their drivers. A game starts and ends them by the thousand per
// second; blocks of a few sizes carved from large chunks and reused through free lists spare
// the general allocator, and tweens made one after another sit side by side for the frame's
// step, which visits them in creation order. Blocks over a cache line start a line. Main thread only, like the tweens themselves.
// Under AddressSanitizer every block comes from the general allocator, so that a use after
// free is still caught.
#include <cstddef>

namespace engine::tweenalloc {

void* Allocate(std::size_t size);
void Free(void* p, std::size_t size);

}  // namespace engine::tweenalloc
