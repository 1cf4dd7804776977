#pragma once
// A short list whose first few entries live in the list itself; only a longer one goes to the
// heap. The physics world keeps each collider's current contacts in one, in an array by slot:
// most colliders touch none, one or two others, so the trigger pass reads a slot's contacts in
// the slot's own line of that array, which it walks in order, instead of following a pointer
// to memory of its own for every slot.
#include <algorithm>
#include <cstdint>
#include <memory>

namespace engine {

// Aligned to a cache line, so that an array of them gives each list a line of its own.
template <class T, uint32_t kInline = 2>
class alignas(64) InlineList {
 public:
  InlineList() = default;
  InlineList(const InlineList&) = delete;
  InlineList& operator=(const InlineList&) = delete;
  InlineList(InlineList&& o) noexcept { Take(o); }
  InlineList& operator=(InlineList&& o) noexcept {
    if (this != &o) {
      heap_.reset();
      Take(o);
    }
    return *this;
  }

  T* begin() { return heap_ ? heap_.get() : inline_; }
  T* end() { return begin() + size_; }
  const T* begin() const { return heap_ ? heap_.get() : inline_; }
  const T* end() const { return begin() + size_; }
  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void push_back(const T& v) {
    if (size_ == capacity_) Grow();
    begin()[size_++] = v;
  }
  // Removes the entry at `at`; the order of the others is kept.
  void erase(T* at) {
    std::move(at + 1, end(), at);
    --size_;
  }
  template <class Pred>
  void RemoveIf(Pred&& pred) {
    size_ = static_cast<uint32_t>(std::remove_if(begin(), end(), pred) - begin());
  }
  // Empties the list; storage on the heap is given back.
  void clear() {
    heap_.reset();
    size_ = 0;
    capacity_ = kInline;
  }

 private:
  void Grow() {
    const uint32_t capacity = capacity_ * 2;
    std::unique_ptr<T[]> more(new T[capacity]);
    std::copy(begin(), end(), more.get());
    heap_ = std::move(more);
    capacity_ = capacity;
  }
  void Take(InlineList& o) {
    std::copy(o.inline_, o.inline_ + kInline, inline_);
    heap_ = std::move(o.heap_);
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.size_ = 0;
    o.capacity_ = kInline;
  }

  T inline_[kInline];
  std::unique_ptr<T[]> heap_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
};

}  // namespace engine
