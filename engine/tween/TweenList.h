#pragma once
// Where tweens live: arrays side by side in creation order, in chunks that never move.
//
//   records  Tween, one 64-byte line: time state, ease, loops, and for a transform tween its
//            track (pose slot, start, end). The frame's step reads these in order, a batch at
//            a time, and for a running transform tween reads nothing else before it writes
//            the pose by slot; it writes no record of a tween that only runs (a tween's time is
//            the list's clock less the clock's reading at its start).
//   links    the handles of the objects the tween writes to and is linked to, and the delay:
//            read when a tween is made, waits, starts, or when some object was freed since
//            the tweens were last found alive.
//   extras   the driver of a non-transform tween and the callback.
//   ids      the ids alone, increasing with the place, so a handle finds its tween by
//            bisection.
//
// Starting a tween appends to these arrays: nothing is allocated once the chunks exist (kept
// for the life of the process; an emptied list reuses them from the start), no look-up is
// made, and nothing is read of the transform but its slot and handles (one line of it). The
// factories, Push and the setters are inline, so a call builds its record and links in
// place, once. The start value is captured in the first step that reaches the tween, the
// records streamed in order; a transform tween without a delay (nor speed) starts there from
// its record alone (flag kHasDelay tells, so its links are not read).
//
// Whether the targets of the tweens are alive is known for the whole list at once: `aliveAt`
// is Object::FreeCount() when every tween's targets were last known alive (a tween is made on
// live objects, and a step in which nothing was freed has checked every tween it passed), so
// while nothing has been freed since, no handle is resolved.
//
// Ended tweens stay in place until the end of the step (so callbacks may kill, start and
// look up tweens while it runs); then the live ones are moved down over them, keeping their
// order. So a Tween& is for configuring the tween now - a later tween's record moves once an
// earlier one has ended - and a TweenHandle (an id, found by bisection) reaches it in any
// later frame. A chunk is aligned to its own size, so a record finds its chunk, and its
// place, from its address alone: configuring a tween needs no look-up either.
//
// The frame's step takes the records in batches of 32, in two passes:
//   1. records alone: for each transform tween, the pose it writes is found and asked for from
//      memory; a running one part-way through its loops gets its eased progress from the
//      clock, kept in a small array, and one that starts from its record (no delay) is marked
//      to start. No pass-1 record waits on another's write, so the arithmetic of many records
//      (the clock's division, the ease) runs at once, and the batch is the distance the poses
//      are asked for ahead. The records two batches on are asked for as well (the hardware's
//      own look-ahead stops at each page).
//   2. in order: a running tween with a progress from pass 1 writes its pose, found in pass 1
//      (engine/tween/TransformTrackApply.h: the writes of Transform's setters; a progress
//      strictly inside a leg, nearly every write, skips the tests for landing on an end, and
//      the punch's swing is a polynomial of multiplications) - the whole work of a frame of
//      64,000 tweens; a tween marked to start captures its start value from its pose and
//      writes at once; anything else (waiting, starting with a delay or by speed, completing
//      with its callback, drivers, delayed calls, targets to look up again) goes the general
//      way. Callbacks run here, so each write still follows every earlier tween's write and
//      callback, as in creation order, and a start value is read after them; once the general
//      way has run in a batch, a later tween's plan stands only if it is still running (or
//      still waiting) with its targets known alive, since a callback may have ended it or
//      freed objects.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenCallback.h"

namespace engine::detail {

struct TweenLinks {
  ObjectHandle guard;   // what the tween writes to, fixed at creation
  ObjectHandle target;  // set by SetTarget (by the factory unless changed)
  ObjectHandle owner;   // identity for Kill / Rewind: the target's GameObject, or the target
  float delay = 0.0f;
};

struct TweenExtras {
  std::unique_ptr<TweenDriver> driver;
  TweenCallback onComplete;
};

class TweenList {
 public:
  static constexpr uint32_t kShift = 10;
  static constexpr uint32_t kPerChunk = 1u << kShift;
  static constexpr uint32_t kMask = kPerChunk - 1;
  static constexpr std::size_t kChunkAlign = std::size_t{1} << 18;
  struct alignas(kChunkAlign) Chunk {
    Tween records[kPerChunk];
    TweenLinks links[kPerChunk];
    TweenExtras extras[kPerChunk];
    uint64_t ids[kPerChunk];
    uint32_t number = 0;  // place of the chunk in the list
  };
  static_assert(sizeof(Tween) == 64, "a tween's record is one cache line");

  static TweenList& Get() {
    static TweenList* list = new TweenList();  // never destroyed: tweens may end during exit
    return *list;
  }
  static Chunk& ChunkOf(const Tween* t) {
    return *reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(t) & ~(kChunkAlign - 1));
  }
  static uint32_t PlaceIn(const Chunk& c, const Tween* t) { return static_cast<uint32_t>(t - c.records); }

  uint32_t size() const { return size_; }
  Chunk& ChunkAt(uint32_t chunk) { return *chunks_[chunk]; }
  Tween& At(uint32_t i) { return chunks_[i >> kShift]->records[i & kMask]; }
  TweenLinks& LinksAt(uint32_t i) { return chunks_[i >> kShift]->links[i & kMask]; }
  TweenExtras& ExtrasAt(uint32_t i) { return chunks_[i >> kShift]->extras[i & kMask]; }
  uint64_t IdAt(uint32_t i) const { return chunks_[i >> kShift]->ids[i & kMask]; }

  // A fresh record at the end, with this ease and a new id; its links (handed back in
  // `links`) are set by the caller. Inline: every factory call makes one.
  Tween& Push(float duration, Ease ease, TweenLinks*& links) {
    if (size_ == capacity_) AddChunk();
    Chunk& c = *chunks_[size_ >> kShift];
    const uint32_t j = size_ & kMask;
    // Built in place: a default record made elsewhere and copied in stalls on its own stores.
    Tween& t = *::new (static_cast<void*>(&c.records[j])) Tween();
    t.ease_ = ease;
    t.duration_ = duration;
    c.ids[j] = nextId_++;
    links = &c.links[j];
    ++size_;
    return t;
  }
  // The tween with this id, or none (ended and removed, or never made).
  Tween* Find(uint64_t id);
  // Removes every ended tween, keeping the order of the rest.
  void RemoveEnded();
  // Drops every tween (their callbacks and drivers with them); not during a step.
  void Clear();

  static inline uint64_t aliveAt = ~uint64_t{0};
  // The two clocks tweens run on, in seconds summed over every step: the scaled one and the
  // unscaled one. A tween keeps the reading at its start, so its own time is a difference
  // and its record needs no write while it runs.
  static inline double scaledClock = 0.0;
  static inline double unscaledClock = 0.0;
  bool inStep = false;

 private:
  TweenList() = default;
  void AddChunk();
  std::vector<std::unique_ptr<Chunk>> chunks_;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;  // records in the chunks made so far
  uint64_t nextId_ = 1;
};

}  // namespace engine::detail
