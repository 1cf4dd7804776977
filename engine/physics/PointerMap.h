#pragma once
// A map from pointers to pointers in one array (open addressing, linear probing, deletion by
// shifting back), for the look-ups of a frame's hot path: one probe usually lands on the
// entry, where a walk of an object's components costs a cache miss per component.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

template <class K, class V>
class PointerMap {
 public:
  V* Find(const K* key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (e.key == key) return e.value;
      if (!e.key) return nullptr;
    }
  }

  // Sets the value of `key`, adding it when absent.
  void Set(const K* key, V* value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
    for (size_t i = Home(key);; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (e.key == key) {
        e.value = value;
        return;
      }
      if (!e.key) {
        e = {key, value};
        ++count_;
        return;
      }
    }
  }

  void Erase(const K* key) {
    if (slots_.empty()) return;
    size_t i = Home(key);
    while (slots_[i].key != key) {
      if (!slots_[i].key) return;
      i = (i + 1) & mask_;
    }
    // Later entries of the same run move back into the hole when their home allows it.
    for (size_t j = (i + 1) & mask_; slots_[j].key; j = (j + 1) & mask_) {
      const size_t home = Home(slots_[j].key);
      const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (between) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = {};
    --count_;
  }

  size_t size() const { return count_; }
  void clear() {
    slots_.clear();
    count_ = 0;
    mask_ = 0;
  }

 private:
  struct Entry {
    const K* key = nullptr;
    V* value = nullptr;
  };

  size_t Home(const K* key) const {
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<size_t>(h) & mask_;
  }

  void Grow() {
    std::vector<Entry> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Entry{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Entry& e : old)
      if (e.key) Set(e.key, e.value);
  }

  std::vector<Entry> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace engine
