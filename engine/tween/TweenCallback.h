#pragma once
// A tween's completion callback, held in the tween's own record. Callbacks of up to 48 bytes
// (a lambda with a few pointers and handles, or a std::function passed on) are built in place;
// larger ones take a block of the tween storage (engine/tween/TweenAlloc.h). So setting a
// callback costs no call of the general allocator, as a std::function with more than two
// pointers of captures would.
#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/tween/TweenAlloc.h"

namespace engine {

class TweenCallback {
 public:
  TweenCallback() = default;
  TweenCallback(const TweenCallback&) = delete;
  TweenCallback& operator=(const TweenCallback&) = delete;
  TweenCallback(TweenCallback&& o) noexcept { TakeFrom(o); }
  TweenCallback& operator=(TweenCallback&& o) noexcept {
    if (this != &o) {
      Reset();
      TakeFrom(o);
    }
    return *this;
  }
  ~TweenCallback() { Reset(); }

  // An empty std::function (or a null function pointer) leaves no callback.
  template <class F>
  void Set(F&& f) {
    using Fn = std::decay_t<F>;
    static_assert(std::is_invocable_v<Fn&>, "a tween callback takes no arguments");
    Reset();
    if constexpr (std::is_constructible_v<bool, const Fn&>)
      if (!static_cast<bool>(f)) return;
    if constexpr (FitsInline<Fn>()) {
      ::new (static_cast<void*>(buf_)) Fn(std::forward<F>(f));
      ops_ = &InlineOps<Fn>::kOps;
    } else {
      void* block = tweenalloc::Allocate(sizeof(Fn));
      Fn* made = nullptr;
      try {
        made = ::new (block) Fn(std::forward<F>(f));
      } catch (...) {
        tweenalloc::Free(block, sizeof(Fn));
        throw;
      }
      ::new (static_cast<void*>(buf_)) Fn*(made);
      ops_ = &OutOfLineOps<Fn>::kOps;
    }
  }
  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() { ops_->call(buf_); }
  void Reset() {
    if (ops_) ops_->destroy(buf_);
    ops_ = nullptr;
  }

 private:
  static constexpr std::size_t kInline = 48;
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  template <class Fn>
  static constexpr bool FitsInline() {
    if (sizeof(Fn) > kInline) return false;
    if (alignof(Fn) > kAlign) return false;
    return std::is_nothrow_move_constructible_v<Fn>;
  }
  struct Ops {
    void (*call)(unsigned char* buf);
    void (*relocate)(unsigned char* to, unsigned char* from);  // move-construct, destroy the source
    void (*destroy)(unsigned char* buf);
  };
  template <class Fn>
  struct InlineOps {
    static Fn& Of(unsigned char* b) { return *std::launder(reinterpret_cast<Fn*>(b)); }
    static constexpr Ops kOps{
        [](unsigned char* b) { Of(b)(); },
        [](unsigned char* to, unsigned char* from) {
          ::new (static_cast<void*>(to)) Fn(std::move(Of(from)));
          Of(from).~Fn();
        },
        [](unsigned char* b) { Of(b).~Fn(); },
    };
  };
  template <class Fn>
  struct OutOfLineOps {
    static Fn*& Of(unsigned char* b) { return *std::launder(reinterpret_cast<Fn**>(b)); }
    static constexpr Ops kOps{
        [](unsigned char* b) { (*Of(b))(); },
        [](unsigned char* to, unsigned char* from) { ::new (static_cast<void*>(to)) Fn*(Of(from)); },
        [](unsigned char* b) {
          Fn* f = Of(b);
          f->~Fn();
          tweenalloc::Free(f, sizeof(Fn));
        },
    };
  };
  void TakeFrom(TweenCallback& o) noexcept {
    if (!o.ops_) return;
    o.ops_->relocate(buf_, o.buf_);
    ops_ = o.ops_;
    o.ops_ = nullptr;
  }

  alignas(kAlign) unsigned char buf_[kInline];
  const Ops* ops_ = nullptr;
};

}  // namespace engine
