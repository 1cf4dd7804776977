#pragma once
// Handlers of the ordered action lists: a function taking one value and returning a task,
// with an identity so that a list can hold a handler at most once and remove it again.
// Identity: a free function is itself; a member function is (object, function); any other
// callable gets a fresh identity that its copies share.
//
// Copies share one callable, and a call keeps it alive until the returned task has ended: a
// coroutine lambda's captures live in its closure, which must outlive every suspension even
// when the handler is unregistered (or the caller's temporary is gone) meanwhile.
#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/async/Task.h"

namespace Quorvane {

// The library's "object" values (the boot lists carry the empty value).
using object = std::any;

namespace Core {

struct DelegateKey {
  const void* target = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> method{};
  uint64_t unique = 0;
  friend bool operator==(const DelegateKey&, const DelegateKey&) = default;

  static uint64_t Next() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }
  template <class M>
  static DelegateKey Of(const void* target, M method) {
    static_assert(sizeof(M) <= 2 * sizeof(void*));
    DelegateKey k;
    k.target = target;
    std::memcpy(k.method.data(), &method, sizeof(M));
    return k;
  }
};

template <class Sig>
class Delegate;

template <class R, class V>
class Delegate<R(V)> {
 public:
  Delegate() = default;
  Delegate(R (*fn)(V)) : fn_(Make(fn)), key_(DelegateKey::Of(nullptr, fn)) {}
  template <class C, class M>
    requires std::is_member_function_pointer_v<M>
  Delegate(C* obj, M method)
      : fn_(Make([obj, method](V v) -> R { return (obj->*method)(std::move(v)); })),
        key_(DelegateKey::Of(static_cast<const void*>(obj), method)) {}
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Delegate> && !std::is_pointer_v<std::decay_t<F>> && std::is_invocable_r_v<R, F&, V>)
  // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): the requires clause keeps Delegate itself out
  Delegate(F&& f) : fn_(Make(std::forward<F>(f))) {
    key_.unique = DelegateKey::Next();
  }

  explicit operator bool() const { return fn_ && *fn_; }
  // An empty (default-made) handler fails like a handler that throws: the list's run ends as
  // failed instead of calling through nothing.
  R operator()(V v) const {
    if (!*this) throw std::logic_error("Delegate: an empty handler was called; register a function, not a default-made handler");
    auto keep = fn_;
    R task = (*keep)(std::move(v));
    if (task && !task.IsCompleted()) task.OnEnded([keep] {});
    return task;
  }
  friend bool operator==(const Delegate& a, const Delegate& b) { return a.key_ == b.key_; }

 private:
  template <class F>
  static std::shared_ptr<const std::function<R(V)>> Make(F&& f) {
    return std::make_shared<const std::function<R(V)>>(std::forward<F>(f));
  }
  std::shared_ptr<const std::function<R(V)>> fn_;
  DelegateKey key_;
};

// A function taking one V and returning a task.
template <class V>
using TaskDelegate = Delegate<engine::Task<void>(V)>;

// A function taking one V and returning a task that yields an R.
template <class R, class V>
using TaskResultDelegate = Delegate<engine::Task<R>(V)>;

}  // namespace Core
}  // namespace Quorvane
