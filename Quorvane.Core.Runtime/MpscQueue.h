#pragma once
// A first-in-first-out queue for any number of producer threads and one consumer.
//
// Order: every push swings one shared head pointer with a single atomic exchange, so two pushes
// are ordered by that exchange. When one push happens before another (same thread, or across a
// join, a lock, a message), the first exchange precedes the second and the first item is taken
// first. A queue with one sub-queue per producer only keeps each producer's own order.
//
// Progress: a push never waits (one exchange, one store). A pop never blocks either; it may see
// the queue as ending early while a producer sits between its exchange and its link, and then
// finds the rest on its next call.
//
// Algorithm: D. Vyukov's non-intrusive MPSC list. The consumer keeps a dummy node; the first
// real item is the dummy's successor. A popped node becomes the new dummy.
#include <atomic>
#include <utility>

namespace Quorvane {

template <class T>
class MpscQueue {
 public:
  MpscQueue() : head_(new Node), tail_(head_.load(std::memory_order_relaxed)) {}
  ~MpscQueue() {
    for (Node* n = tail_; n != nullptr;) {
      Node* next = n->next.load(std::memory_order_acquire);
      delete n;
      n = next;
    }
  }
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;

  // Any thread.
  void Push(T value) {
    Node* node = new Node;
    node->value = std::move(value);
    Node* prev = head_.exchange(node, std::memory_order_acq_rel);
    prev->next.store(node, std::memory_order_release);
  }

  // The consumer thread only.
  bool TryPop(T& out) {
    Node* dummy = tail_;
    Node* next = dummy->next.load(std::memory_order_acquire);
    if (next == nullptr) return false;
    out = std::move(next->value);
    next->value = T{};  // the node lives on as the dummy; it must not keep the item alive
    tail_ = next;
    delete dummy;
    return true;
  }

  // The consumer thread only; a hint, as producers may be pushing.
  bool Empty() const { return tail_->next.load(std::memory_order_acquire) == nullptr; }

 private:
  struct Node {
    std::atomic<Node*> next{nullptr};
    T value{};
  };
  std::atomic<Node*> head_;  // the last node pushed
  Node* tail_;               // the consumer's dummy
};

}  // namespace Quorvane
