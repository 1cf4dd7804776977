#pragma once
// Typed event channel.
//
// Two ordered listener lists: persistent (called on every raise until removed) and once
// (called on the next raise only). A listener is the pair (receiver, handler); adding a pair
// that is already there changes nothing.
//
// Raise calls a snapshot of the persistent list in adding order, then a snapshot of the once
// list, then empties the once list. Listeners added or removed during a raise do not change
// that raise. The snapshot is not a copy: every entry carries the serial of the operation that
// added it and of the one that removed it, and a raise with serial s calls exactly the entries
// that existed when it began. Entries are erased once no raise is running, so a steady raise
// allocates nothing.
//
// A listener whose receiver is an engine object freed during the raise (DestroyImmediate from
// an earlier handler), or before it, is skipped: the snapshot must not call into freed memory.
// Handles are checked only while objects are being freed: once a raise has seen every
// receiver alive (or marked the dead ones) and no object has been freed since, the next
// raise trusts the list.
//
// A listener that throws stops the raise; the exception reaches the raiser.
#include <cassert>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

template <class... Args>
class Signal {
 public:
  // Free handler: identity is (receiver, function pointer). `receiver` may be null.
  using FreeFn = void (*)(void* receiver, Args...);

  Signal() = default;
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  template <class R, class M>
  void AddListener(R* receiver, M method) {
    Add(persistent_, Make(receiver, method));
  }
  template <class R, class M>
  void RemoveListener(R* receiver, M method) {
    Remove(persistent_, Make(receiver, method));
  }
  template <class R, class M>
  void AddOnce(R* receiver, M method) {
    Add(once_, Make(receiver, method));
  }

  void AddListener(void* receiver, FreeFn fn) { Add(persistent_, MakeFree(receiver, fn)); }
  void RemoveListener(void* receiver, FreeFn fn) { Remove(persistent_, MakeFree(receiver, fn)); }
  void AddOnce(void* receiver, FreeFn fn) { Add(once_, MakeFree(receiver, fn)); }

  template <class R, class M>
  bool HasListener(R* receiver, M method) const {
    return Find(persistent_, Make(receiver, method)) >= 0;
  }

  void Dispatch(Args... args) {
    const uint64_t serial = ++serial_;
    const uint64_t frees = Object::FreeCount();
    // Every receiver was alive (or is marked dead) when the list was last checked; if nothing
    // has been freed since, that still holds.
    const bool trusted = checkedAtFree_ == frees;
    // Not nested in another raise and nothing awaiting removal: every entry now in the list
    // was added before this raise and not removed, so the snapshot is the first n entries
    // and the serial test can be skipped.
    const bool whole = depth_ == 0 && !dirty_;
    Guard guard(*this);
    const size_t n = persistent_.size();
    for (size_t i = 0; i < n; ++i) {
      // The call's operands are read before it runs, so the list may grow meanwhile; the
      // entry is not touched again after the call.
      Entry& e = persistent_[i];
      if ((whole || (e.added < serial && (e.removed == 0 || e.removed > serial))) &&
          Alive(e, trusted && Object::FreeCount() == frees))
        Call(e, args...);
    }
    // Once list: snapshot, call, then empty (additions made while it runs are dropped with it).
    if (!once_.empty()) {
      const uint64_t onceSerial = ++serial_;
      const size_t m = once_.size();
      for (size_t i = 0; i < m && i < once_.size(); ++i) {
        Entry& e = once_[i];
        if (e.added < onceSerial && e.removed == 0 && Alive(e, trusted && Object::FreeCount() == frees)) Call(e, args...);
      }
      once_.clear();
    }
    // Entries this raise did not reach were removed before it, or added during it while their
    // receivers lived; with nothing freed meanwhile the whole list is known good.
    if (Object::FreeCount() == frees) checkedAtFree_ = frees;
  }
  void Raise(Args... args) { Dispatch(args...); }

  void RemoveAllListeners() {
    if (depth_ > 0) {
      const uint64_t s = ++serial_;
      for (auto& e : persistent_)
        if (e.removed == 0) e.removed = s;
      for (auto& e : once_)
        if (e.removed == 0) e.removed = s;
      dirty_ = true;
    } else {
      persistent_.clear();
      once_.clear();
    }
  }

  size_t ListenerCount() const { return Live(persistent_); }
  size_t OnceCount() const { return Live(once_); }

 private:
  // A handler's bits, passed by value in registers: a copy in memory read back at another
  // offset stalls the store-to-load forwarding on every call.
  struct MethodBits {
    uintptr_t w[2];
  };
  struct Entry {
    void* receiver;
    MethodBits method;
    void (*invoke)(void* receiver, MethodBits method, Args...);
    // Handlers of engine objects are called straight through a member pointer of Object (the
    // receiver's dynamic type has the member, so this is exact), one indirect call instead of
    // two through `invoke`; `receiver` then points at the Object.
    void (Object::*direct)(Args...);
    uint64_t added;
    uint64_t removed;  // 0 while present
    ObjectHandle object;  // set when the receiver is an engine object
    bool isObject;
    bool dead;  // its receiver was found freed; a freed handle never comes back
    bool Same(const Entry& o) const {
      return receiver == o.receiver && invoke == o.invoke && method.w[0] == o.method.w[0] && method.w[1] == o.method.w[1];
    }
  };

  struct Guard {
    Signal& s;
    explicit Guard(Signal& sig) : s(sig) { ++s.depth_; }
    ~Guard() {
      if (--s.depth_ == 0 && s.dirty_) s.Compact();
    }
  };

  template <class R, class M>
  static Entry Make(R* receiver, M method) {
    static_assert(std::is_member_function_pointer_v<M>, "handler must be a member function of the receiver");
    static_assert(sizeof(M) <= 2 * sizeof(void*), "member function pointer too large");
    Entry e{};
    e.receiver = const_cast<void*>(static_cast<const void*>(receiver));
    if constexpr (std::is_base_of_v<Object, R>) {
      e.isObject = receiver != nullptr;
      if (receiver) e.object = static_cast<const Object*>(receiver)->Handle();
      if constexpr (requires { static_cast<void (Object::*)(Args...)>(method); }) {
        if (receiver) {
          e.receiver = const_cast<Object*>(static_cast<const Object*>(receiver));
          e.direct = static_cast<void (Object::*)(Args...)>(method);
        }
      }
    }
    std::memcpy(&e.method, &method, sizeof(M));
    e.invoke = [](void* r, MethodBits bits, Args... a) {
      M m;
      std::memcpy(&m, &bits, sizeof(M));
      (static_cast<R*>(r)->*m)(a...);
    };
    return e;
  }

  static Entry MakeFree(void* receiver, FreeFn fn) {
    Entry e{};
    e.receiver = receiver;
    std::memcpy(&e.method, &fn, sizeof(FreeFn));
    e.invoke = [](void* r, MethodBits bits, Args... a) {
      FreeFn f;
      std::memcpy(&f, &bits, sizeof(FreeFn));
      f(r, a...);
    };
    return e;
  }

  static void Call(const Entry& e, Args&... args) {
    if (e.direct) (static_cast<Object*>(e.receiver)->*e.direct)(args...);
    else e.invoke(e.receiver, e.method, args...);
  }

  static bool Alive(Entry& e, bool trusted) {
    if (e.dead) return false;
    if (trusted || !e.isObject || Object::Resolve(e.object)) return true;
    e.dead = true;
    return false;
  }

  static long Find(const std::vector<Entry>& list, const Entry& e) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].removed == 0 && list[i].Same(e)) return static_cast<long>(i);
    return -1;
  }

  static size_t Live(const std::vector<Entry>& list) {
    size_t n = 0;
    for (const auto& e : list) n += e.removed == 0;
    return n;
  }

  void Add(std::vector<Entry>& list, Entry e) {
    if (Find(list, e) >= 0) return;
    e.added = ++serial_;
    e.removed = 0;
    list.push_back(e);
  }

  void Remove(std::vector<Entry>& list, const Entry& e) {
    if (list.empty()) return;
    long i = Find(list, e);
    if (i < 0) return;
    if (depth_ > 0) {
      list[static_cast<size_t>(i)].removed = ++serial_;
      dirty_ = true;
    } else {
      list.erase(list.begin() + i);
    }
  }

  void Compact() {
    auto gone = [](const Entry& e) { return e.removed != 0; };
    std::erase_if(persistent_, gone);
    std::erase_if(once_, gone);
    dirty_ = false;
  }

  std::vector<Entry> persistent_;
  std::vector<Entry> once_;
  uint64_t serial_ = 0;
  uint64_t checkedAtFree_ = ~uint64_t{0};  // Object::FreeCount() when every receiver was last known alive
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace engine
