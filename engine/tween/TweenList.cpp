/*
 * Grows the tween arrays a chunk at a time, finds a record by its id, and drops tweens that are
 * over. Compaction keeps creation order, so the ids stay sorted for the bisection.
 */
#include "engine/tween/TweenList.h"

#include <new>
#include <utility>

#include "engine/tween/Tweens.h"

namespace engine::detail {

void TweenList::AddChunk() {
  chunks_.push_back(std::make_unique<Chunk>());
  chunks_.back()->number = static_cast<uint32_t>(chunks_.size() - 1);
  capacity_ += kPerChunk;
}

Tween* TweenList::Find(uint64_t id) {
  if (id == 0) return nullptr;
  // Ids grow with the place.
  uint32_t lo = 0, hi = size_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (IdAt(mid) < id) lo = mid + 1;
    else hi = mid;
  }
  // The search stops at the first id not below the wanted one, so among 3, 5, 9 a removed 6 lands
  // on 9 and fails this test.
  return lo < size_ && IdAt(lo) == id ? &At(lo) : nullptr;
}

void TweenList::RemoveEnded() {
  uint32_t w = 0;
  while (w < size_ && At(w).IsActive()) ++w;
  // With 1 and 3 of five places ended, 2 moves to 1 and 4 to 2; places 3 and 4 are then emptied
  // below.
  for (uint32_t r = w; r < size_; ++r) {
    if (!At(r).IsActive()) continue;
    At(w) = At(r);
    LinksAt(w) = LinksAt(r);
    TweenExtras& from = ExtrasAt(r);
    TweenExtras& into = ExtrasAt(w);
    into.driver = std::move(from.driver);
    into.onComplete = std::move(from.onComplete);
    chunks_[w >> kShift]->ids[w & kMask] = IdAt(r);
    ++w;
  }
  // What the removed tweens still hold (drivers, callbacks of tweens that never completed).
  const uint32_t end = size_;
  size_ = w;
  for (uint32_t i = w; i < end; ++i) {
    if (!At(i).Has(Tween::kHasExtras)) continue;
    TweenExtras& x = ExtrasAt(i);
    x.driver.reset();
    x.onComplete.Reset();
  }
}

void TweenList::Clear() {
  const uint32_t end = size_;
  size_ = 0;
  for (uint32_t i = 0; i < end; ++i) {
    if (!At(i).Has(Tween::kHasExtras)) continue;
    TweenExtras& x = ExtrasAt(i);
    x.driver.reset();
    x.onComplete.Reset();
  }
}

}  // namespace engine::detail
