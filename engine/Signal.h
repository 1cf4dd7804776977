#pragma once
// Typed event channel.
//
// Two ordered listener lists: persistent (called on every raise until removed) and once
// (called on the next raise only). A listener is the pair (receiver, handler); adding a pair
// that is already there changes nothing. A receiver that is an engine object is named by its
// handle, not only by its address: a new object built where a freed one lay is another
// receiver, and the freed one's entries never stand in for it.
//
// Raise calls a snapshot of the persistent list in adding order, then a snapshot of the once
// list, then empties the once list. Listeners added or removed during a raise do not change
// that raise. The snapshot is not a copy:
// - While a raise runs, the persistent list's storage stands still: additions wait in a
//   second list (appended when the outermost raise ends) and removals only mark their entry
//   (erased then). So a raise that is not nested in another one walks the list from its first
//   entry to its last with no test per entry, and a steady raise allocates nothing.
// - A nested raise (a handler raising the same channel) tells its snapshot apart by serials:
//   every entry carries the serial of the operation that added it and of the one that removed
//   it, and a raise with serial s calls exactly the entries that existed when it began.
//
// Receivers freed without removing themselves (DestroyImmediate from an earlier handler, or an
// object freed between raises) are never called: the engine counts freed objects, and
// - the first raise after the count moved checks each receiver's handle before its call, and
//   erases the entries of those that are gone; an add erases them before it looks for a
//   duplicate, so they never pile up (then the list is trusted again until the next free);
// - a raise in which a handler frees an object checks each remaining receiver before calling.
//
// The common raise (none running, nothing waiting, no free since the receivers were last
// checked) is told by one compare of a word against the free count, and then costs per
// listener one indirect call, straight to the handler: a non-virtual member function is
// resolved to its code and its adjusted `this` when it is added, so that the call needs no
// member-pointer decoding and no thunk, and a compare of the free count before each call
// after the first. The calls go four to a loop turn: each call and its return are two taken
// jumps, and a jump back per listener would add a third. Everything else is out of the way
// of that path.
//
// A listener that throws stops the raise; the exception reaches the raiser.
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
    AddPersistent(Make(receiver, method));
  }
  template <class R, class M>
  void RemoveListener(R* receiver, M method) {
    RemovePersistent(Make(receiver, method));
  }
  template <class R, class M>
  void AddOnce(R* receiver, M method) {
    AddOnceEntry(Make(receiver, method));
  }

  void AddListener(void* receiver, FreeFn fn) { AddPersistent(MakeFree(receiver, fn)); }
  void RemoveListener(void* receiver, FreeFn fn) { RemovePersistent(MakeFree(receiver, fn)); }
  void AddOnce(void* receiver, FreeFn fn) { AddOnceEntry(MakeFree(receiver, fn)); }

  template <class R, class M>
  bool HasListener(R* receiver, M method) const {
    const Entry e = Make(receiver, method);
    return Find(persistent_, e) || Find(incoming_, e);
  }

  void Dispatch(Args... args) {
    const uint64_t frees = Object::FreeCount();
    if (ready_ != frees) [[unlikely]] {
      DispatchChecked(args...);
      return;
    }
    // No raise runs, nothing waits and every receiver was alive at `frees`: the list is walked
    // as it is. A handler that raises again finds ready_ off and takes the checked path.
    depth_ = 1;
    ready_ = kNotReady;
    const Entry* it = persistent_.data();
    const Entry* const end = it + persistent_.size();
    try {
      if (it != end) [[likely]] {
        // Only a call can free a receiver: no test before the first one.
        Call(*it, args...);
        // Marked so that a raise with one listener runs straight through to its end.
        if (++it != end) [[unlikely]]
          CallRest(it, end, frees, args...);
      }
    } catch (...) {
      Unwound();
      throw;
    }
    depth_ = 0;
    if (flags_) [[unlikely]] {
      Settle(args...);
      return;
    }
    // Still true of the receivers at `frees`; a free made by a handler has moved the count on.
    ready_ = frees;
  }
  void Raise(Args... args) { Dispatch(args...); }

  void RemoveAllListeners() {
    if (depth_ > 0) {
      const uint64_t s = ++serial_;
      for (auto* list : {&persistent_, &incoming_, &once_})
        for (auto& e : *list)
          if (e.removed == 0) e.removed = s;
      flags_ |= kDirty;
    } else {
      persistent_.clear();
      incoming_.clear();
      once_.clear();
      flags_ = 0;
      Rearm();
    }
  }

  // Listeners that a raise would call now (receivers that are gone do not count).
  size_t ListenerCount() const { return Live(persistent_) + Live(incoming_); }
  size_t OnceCount() const { return Live(once_); }

 private:
  // A handler's bits, passed by value in registers: a copy in memory read back at another
  // offset stalls the store-to-load forwarding on every call.
  struct MethodBits {
    uintptr_t w[2];
  };
  struct Entry {
    // What a call reads comes first: `call(self, args...)`, one indirect call to the handler
    // itself. With `call` null (a virtual handler, or a build where member pointers are not
    // taken apart) the call goes through `invoke` with the handler's bits.
    void* self;
    FreeFn call;
    void (*invoke)(void* receiver, MethodBits bits, Args...);
    // Identity: the pair (receiver, handler), as `self`, `invoke` and the handler's bits.
    MethodBits bits;
    ObjectHandle object;  // the receiver's handle when it is an engine object, else none
    uint64_t added;
    uint64_t removed;  // 0 while present
    bool Same(const Entry& o) const {
      return self == o.self && object == o.object && invoke == o.invoke && bits.w[0] == o.bits.w[0] && bits.w[1] == o.bits.w[1];
    }
    bool Alive() const { return object.generation == 0 || Object::Resolve(object) != nullptr; }
    bool InSnapshot(uint64_t serial) const { return added < serial && (removed == 0 || removed > serial); }
  };

  static constexpr uint8_t kDirty = 1;     // entries marked removed wait to be erased
  static constexpr uint8_t kOnce = 2;      // the once list may hold entries
  static constexpr uint8_t kIncoming = 4;  // additions made during a raise wait to be appended
  static constexpr uint64_t kNotReady = ~uint64_t{0};  // a free count never reached

  // The class a member pointer belongs to and the handler's function type.
  template <class M>
  struct MemberOf;
  template <class C, class F>
  struct MemberOf<F C::*> {
    using Class = C;
    using Function = F;
  };
  // A handler whose call is `handler(this, args...)` at the machine level, as a free function
  // of the receiver would be.
  template <class F>
  static constexpr bool kPlainCall = std::is_same_v<F, void(Args...)> || std::is_same_v<F, void(Args...) const> ||
                                     std::is_same_v<F, void(Args...) noexcept> || std::is_same_v<F, void(Args...) const noexcept>;

  template <class R, class M>
  static Entry Make(R* receiver, M method) {
    static_assert(std::is_member_function_pointer_v<M>, "handler must be a member function of the receiver");
    static_assert(sizeof(M) <= sizeof(MethodBits), "member function pointer too large");
    Entry e{};
    e.self = const_cast<void*>(static_cast<const void*>(receiver));
    if constexpr (std::is_base_of_v<Object, R>) {
      if (receiver) e.object = static_cast<const Object*>(receiver)->Handle();
    }
    std::memcpy(&e.bits, &method, sizeof(M));
    e.invoke = [](void* r, MethodBits bits, Args... a) {
      M m;
      std::memcpy(&m, &bits, sizeof(M));
      (static_cast<R*>(r)->*m)(a...);
    };
#if defined(__GNUC__) && defined(__x86_64__)
    // The Itanium C++ ABI on x86-64: a member function pointer is {function or 1 + vtable
    // offset, this adjustment}, and a member function is called as a free function taking the
    // adjusted `this` first. A non-virtual handler is resolved here, once: the raise calls the
    // function itself on the adjusted receiver, as the compiler's own member call would. A
    // virtual one is looked up at each call (the receiver's type may not be final yet when it
    // adds itself from a base's constructor).
    using Class = typename MemberOf<M>::Class;
    if constexpr (kPlainCall<typename MemberOf<M>::Function>) {
      if (receiver && method && (e.bits.w[0] & 1) == 0) {
        const auto* base = static_cast<const Class*>(receiver);
        e.self = const_cast<char*>(reinterpret_cast<const char*>(base)) + static_cast<ptrdiff_t>(e.bits.w[1]);
        e.call = reinterpret_cast<FreeFn>(e.bits.w[0]);
      }
    }
#endif
    return e;
  }

  static Entry MakeFree(void* receiver, FreeFn fn) {
    Entry e{};
    e.self = receiver;
    e.call = fn;
    std::memcpy(&e.bits, &fn, sizeof(FreeFn));
    // Names a free handler in the identity; calls go to `fn` straight.
    e.invoke = [](void* r, MethodBits bits, Args... a) {
      FreeFn f;
      std::memcpy(&f, &bits, sizeof(FreeFn));
      f(r, a...);
    };
    return e;
  }

  static void Call(const Entry& e, Args&... args) {
    if (!e.call) [[unlikely]] {
      CallThrough(e, args...);
      return;
    }
    e.call(e.self, args...);
  }
  [[gnu::noinline, gnu::cold]] static void CallThrough(const Entry& e, Args&... args) { e.invoke(e.self, e.bits, args...); }

  // The second and later calls of an unchecked raise, each after a look at the free count:
  // the odd ones first, then four a loop turn. A raise of many listeners waits on its taken
  // jumps (a call and its return each), and one jump back per turn is a quarter of one per
  // listener.
  [[gnu::always_inline]] static void CallRest(const Entry* it, const Entry* const end, uint64_t frees, Args&... args) {
    switch ((end - it) & 3) {
      case 3:
        if (!CallUnfreed(it, end, frees, args...)) return;
        [[fallthrough]];
      case 2:
        if (!CallUnfreed(it, end, frees, args...)) return;
        [[fallthrough]];
      case 1:
        if (!CallUnfreed(it, end, frees, args...)) return;
        [[fallthrough]];
      default: break;
    }
    while (it != end) {
      if (!CallUnfreed(it, end, frees, args...) || !CallUnfreed(it, end, frees, args...) ||
          !CallUnfreed(it, end, frees, args...) || !CallUnfreed(it, end, frees, args...))
        return;
    }
  }
  // Calls `*it` and steps on, unless an object was freed since `frees`: then the rest of the
  // list from `it` goes to the checked loop, and the answer is false.
  [[gnu::always_inline]] static bool CallUnfreed(const Entry*& it, const Entry* const end, uint64_t frees, Args&... args) {
    if (Object::FreeCount() != frees) [[unlikely]] {
      CallLiving(it, end, args...);
      return false;
    }
    Call(*it++, args...);
    return true;
  }

  // The rest of an outermost raise after a handler freed an object: the same snapshot, each
  // receiver checked before its call.
  [[gnu::noinline]] static void CallLiving(const Entry* it, const Entry* end, Args... args) {
    for (; it != end; ++it)
      if (it->Alive()) Call(*it, args...);
  }

  // A nested raise, or the first raise since an object was freed.
  [[gnu::noinline]] void DispatchChecked(Args... args) {
    if (depth_ == 0) {
      RaiseChecking(args...);
      return;
    }
    const uint64_t serial = ++serial_;
    ++depth_;
    try {
      for (const Entry& e : persistent_)
        if (e.InSnapshot(serial) && e.Alive()) Call(e, args...);
      // Indexed: a handler may add to it meanwhile.
      for (size_t i = 0, n = incoming_.size(); i < n; ++i)
        if (incoming_[i].InSnapshot(serial) && incoming_[i].Alive()) Call(incoming_[i], args...);
    } catch (...) {
      Unwound();
      throw;
    }
    --depth_;
    if (flags_ & kOnce) DispatchOnce(args...);
    Rearm();
  }

  // The first outermost raise since an object was freed: each receiver is checked before its
  // call, and the entries of those found gone are erased after the raise.
  void RaiseChecking(Args... args) {
    const uint64_t frees = Object::FreeCount();
    bool dead = false;
    ++depth_;
    try {
      for (const Entry& e : persistent_) {
        if (e.Alive()) Call(e, args...);
        else dead = true;
      }
    } catch (...) {
      Unwound();
      throw;
    }
    --depth_;
    if (flags_) Settle(args...);
    if (dead) DropDead();
    else if (Object::FreeCount() == frees) checkedAtFree_ = frees;
    Rearm();
  }

  // After the persistent list of an outermost raise: the once list, then the changes made
  // meanwhile.
  [[gnu::noinline]] void Settle(Args... args) {
    if (flags_ & kOnce) DispatchOnce(args...);
    Tidy();
  }

  // Ends a raise left by an exception: the depth it entered and the changes it left.
  [[gnu::noinline]] void Unwound() {
    if (--depth_ == 0) Tidy();
    Rearm();
  }

  // Once list: the entries present now are called (each at most once, also when a handler
  // raises the channel again), then the list is emptied; additions made while it runs are
  // dropped with it.
  void DispatchOnce(Args... args) {
    const uint64_t serial = ++serial_;
    flags_ |= kDirty;
    ++depth_;
    try {
      for (size_t i = 0; i < once_.size(); ++i) {
        Entry& e = once_[i];
        if (e.added >= serial || e.removed != 0) continue;
        e.removed = serial;
        if (e.Alive()) Call(e, args...);  // may add to the list: `e` is not touched after it
      }
    } catch (...) {
      Unwound();
      throw;
    }
    if (--depth_ == 0) {
      once_.clear();
      flags_ &= static_cast<uint8_t>(~kOnce);
    }
  }

  // Erases what was removed during the raise and appends what was added; only while no raise
  // runs.
  void Tidy() {
    if (flags_ & kDirty) {
      auto gone = [](const Entry& e) { return e.removed != 0; };
      std::erase_if(persistent_, gone);
      std::erase_if(incoming_, gone);
      std::erase_if(once_, gone);
    }
    if (!incoming_.empty()) {
      persistent_.insert(persistent_.end(), incoming_.begin(), incoming_.end());
      incoming_.clear();
    }
    flags_ = once_.empty() ? 0 : kOnce;
    Rearm();
  }

  // Erases the entries of receivers that are gone; only while no raise runs.
  void DropDead() {
    auto gone = [](const Entry& e) { return !e.Alive(); };
    std::erase_if(persistent_, gone);
    std::erase_if(once_, gone);
    checkedAtFree_ = Object::FreeCount();
    Rearm();
  }

  static Entry* Find(std::vector<Entry>& list, const Entry& e) {
    for (Entry& x : list)
      if (x.removed == 0 && x.Same(e)) return &x;
    return nullptr;
  }
  static const Entry* Find(const std::vector<Entry>& list, const Entry& e) {
    return Find(const_cast<std::vector<Entry>&>(list), e);
  }

  static size_t Live(const std::vector<Entry>& list) {
    size_t n = 0;
    for (const auto& e : list) n += e.removed == 0 && e.Alive();
    return n;
  }

  // Entries of freed receivers go before a list grows, also on a channel never raised.
  void DropDeadBeforeAdding() {
    if (depth_ == 0 && checkedAtFree_ != Object::FreeCount()) DropDead();
  }

  void AddPersistent(Entry e) {
    DropDeadBeforeAdding();
    if (Find(persistent_, e) || Find(incoming_, e)) return;
    e.added = ++serial_;
    e.removed = 0;
    if (depth_ > 0) {
      incoming_.push_back(e);
      flags_ |= kIncoming;
    } else {
      persistent_.push_back(e);
    }
  }

  void AddOnceEntry(Entry e) {
    DropDeadBeforeAdding();
    if (Find(once_, e)) return;
    e.added = ++serial_;
    e.removed = 0;
    once_.push_back(e);
    flags_ |= kOnce;
    ready_ = kNotReady;
  }

  void RemovePersistent(const Entry& e) {
    if (persistent_.empty() && incoming_.empty()) return;
    Entry* found = Find(persistent_, e);
    if (!found) found = Find(incoming_, e);
    if (!found) return;
    if (depth_ > 0) {
      found->removed = ++serial_;
      flags_ |= kDirty;
    } else {
      persistent_.erase(persistent_.begin() + (found - persistent_.data()));
    }
  }

  // The fast raise's one test: equal to Object::FreeCount() only while no raise runs, nothing
  // waits (flags_ clear) and every receiver is known alive at that count.
  void Rearm() { ready_ = depth_ == 0 && flags_ == 0 ? checkedAtFree_ : kNotReady; }

  uint64_t ready_ = 0;  // beside the list's bounds, which the fast raise reads next
  std::vector<Entry> persistent_;
  std::vector<Entry> incoming_;  // added during a raise, in adding order; empty between raises
  std::vector<Entry> once_;
  uint64_t serial_ = 0;
  uint64_t checkedAtFree_ = 0;  // Object::FreeCount() when every receiver was last known alive
  int depth_ = 0;
  uint8_t flags_ = 0;  // kDirty, kOnce, kIncoming: something to do when the outermost raise ends
};

}  // namespace engine
