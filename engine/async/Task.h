#pragma once
// Coroutine tasks.
//
// A Task<T> is a shared handle on the outcome of an asynchronous operation, like the
// platform's tasks: copies name the same operation, a default-made task is "none", and the
// operation ends in one of three states: completed, cancelled or faulted (failures kept as a
// list, an aggregate). A coroutine returning Task<T> starts at once and runs until its first
// real wait, so work whose waits are all already done completes inside the call.
//
// Frames own themselves. A suspended frame is owned by exactly one Resumer, held by whatever
// will resume it (a task's continuation list, the main-thread queue). A Resumer that is
// dropped without being run destroys the frame, and a frame destroyed before it finished ends
// its task as cancelled and drops that task's continuations in turn. So a chain of waits that
// can never go on (its timer cleared, the main-thread queue cleared at shutdown) is torn down
// instead of leaking, and no frame is ever resumed after its destruction.
//
// Context: a wait started on the main thread resumes on the main thread. If the awaited task
// ends on the main thread the wait goes on at once; if it ends on another thread the rest is
// posted to MainThread and runs in the frame's drain step. Waits started on other threads
// resume on whichever thread ends the awaited task.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/MainThread.h"

namespace engine {

enum class TaskStatus { Running, Completed, Cancelled, Faulted };

class OperationCanceledException : public std::runtime_error {
 public:
  OperationCanceledException() : std::runtime_error("The operation was canceled.") {}
};

// All failures of a task, in the order they happened.
class AggregateException : public std::runtime_error {
 public:
  explicit AggregateException(std::vector<std::exception_ptr> inner)
      : std::runtime_error("One or more errors occurred."), inner_(std::move(inner)) {}
  const std::vector<std::exception_ptr>& InnerExceptions() const { return inner_; }

 private:
  std::vector<std::exception_ptr> inner_;
};

// Awaiting (or combining) a task that is none.
class NullTaskException : public std::logic_error {
 public:
  NullTaskException() : std::logic_error("task is none") {}
};

template <class T = void>
class Task;

namespace detail {

class Resumer {
 public:
  explicit Resumer(std::coroutine_handle<> h) : h_(h) {}
  Resumer(const Resumer&) = delete;
  Resumer& operator=(const Resumer&) = delete;
  ~Resumer() {
    if (h_) h_.destroy();
  }
  void Resume() {
    if (auto h = std::exchange(h_, {})) h.resume();
  }

 private:
  std::coroutine_handle<> h_;
};

// A copyable action that resumes `h` once; dropping every copy unrun destroys the frame.
inline std::function<void()> MakeResume(std::coroutine_handle<> h) {
  auto r = std::make_shared<Resumer>(h);
  return [r] { r->Resume(); };
}

struct Continuation {
  std::function<void()> run;
  bool mainContext;  // captured on the main thread: resume there
};

inline void Dispatch(std::vector<Continuation>& list) {
  const bool onMain = MainThread::IsMainThread();
  for (auto& c : list) {
    if (c.mainContext && !onMain) MainThread::Post(std::move(c.run));
    else c.run();
  }
}

inline bool IsCancellation(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const OperationCanceledException&) {
    return true;
  } catch (...) {
    return false;
  }
}

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>>;

template <class T>
class State {
 public:
  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Destroyed while running (nobody can end it any more): waiting frames are torn down.
  ~State() = default;

  TaskStatus Status() const {
    std::lock_guard lock(mutex_);
    return status_;
  }
  std::vector<std::exception_ptr> Failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
  }
  const Stored<T>& Value() const { return value_; }  // read only after the end

  // False when the task has already ended: the caller goes on at once.
  bool AddContinuation(Continuation c) {
    std::lock_guard lock(mutex_);
    if (status_ != TaskStatus::Running) return false;
    continuations_.push_back(std::move(c));
    return true;
  }

  bool Finish(TaskStatus status, std::vector<std::exception_ptr> failures, Stored<T> value = {}) {
    std::vector<Continuation> ready;
    {
      std::lock_guard lock(mutex_);
      if (status_ != TaskStatus::Running) return false;
      value_ = std::move(value);
      failures_ = std::move(failures);
      status_ = status;
      ready.swap(continuations_);
    }
    Dispatch(ready);
    return true;
  }

  // The producer is gone without an outcome: end as cancelled, drop (do not run) the waiters.
  void Abandon() {
    std::vector<Continuation> dropped;
    {
      std::lock_guard lock(mutex_);
      if (status_ != TaskStatus::Running) return;
      status_ = TaskStatus::Cancelled;
      dropped.swap(continuations_);
    }
  }

 private:
  mutable std::mutex mutex_;
  TaskStatus status_ = TaskStatus::Running;
  std::vector<std::exception_ptr> failures_;
  Stored<T> value_{};
  std::vector<Continuation> continuations_;
};

template <class T>
void FinishFromException(State<T>& s, std::exception_ptr e) {
  if (IsCancellation(e)) s.Finish(TaskStatus::Cancelled, {});
  else s.Finish(TaskStatus::Faulted, {std::move(e)});
}

template <class T>
class PromiseBase {
 public:
  PromiseBase() : state_(std::make_shared<State<T>>()) {}
  ~PromiseBase() {
    if (state_) state_->Abandon();  // destroyed while suspended
  }

  std::suspend_never initial_suspend() noexcept { return {}; }

  // The frame is destroyed before the outcome is published, so whatever the waiters do
  // next (including dropping the last handle) never meets a live frame of ours.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) noexcept {
      auto& p = h.promise();
      auto state = std::move(p.state_);
      auto error = std::move(p.error_);
      auto value = std::move(p.value_);
      h.destroy();
      if (error) FinishFromException(*state, std::move(error));
      else state->Finish(TaskStatus::Completed, {}, std::move(value));
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error_ = std::current_exception(); }

  std::shared_ptr<State<T>> state_;
  std::exception_ptr error_;
  Stored<T> value_{};
};

template <class T>
class Promise : public PromiseBase<T> {
 public:
  Task<T> get_return_object();
  template <class U>
  void return_value(U&& v) {
    this->value_.emplace(std::forward<U>(v));
  }
};

template <>
class Promise<void> : public PromiseBase<void> {
 public:
  Task<void> get_return_object();
  void return_void() noexcept {}
};

}  // namespace detail

template <class T>
class Task {
 public:
  using promise_type = detail::Promise<T>;
  using value_type = T;

  Task() = default;
  explicit Task(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

  explicit operator bool() const { return state_ != nullptr; }
  friend bool operator==(const Task& a, const Task& b) { return a.state_ == b.state_; }

  TaskStatus Status() const { return Checked().Status(); }
  bool IsCompleted() const { return Status() != TaskStatus::Running; }  // any end state
  bool IsCompletedSuccessfully() const { return Status() == TaskStatus::Completed; }
  bool IsCanceled() const { return Status() == TaskStatus::Cancelled; }
  bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
  std::vector<std::exception_ptr> Failures() const { return Checked().Failures(); }

  // The outcome of an ended task: its value, or the failure that awaiting it would raise.
  decltype(auto) Result() const {
    switch (Status()) {
      case TaskStatus::Completed: break;
      case TaskStatus::Cancelled: throw OperationCanceledException();
      case TaskStatus::Faulted: throw AggregateException(Failures());
      case TaskStatus::Running: throw std::logic_error("Result of a task that is still running");
    }
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->Value());
  }

  // Runs `fn` on the thread that ends the task (or at once if it has ended).
  void OnEnded(std::function<void()> fn) const {
    if (!state_) throw NullTaskException();
    if (!state_->AddContinuation({fn, false})) fn();
  }

  struct Awaiter {
    std::shared_ptr<detail::State<T>> state;
    bool await_ready() const {
      if (!state) throw NullTaskException();
      return state->Status() != TaskStatus::Running;
    }
    // The resume action is kept by the continuation list or dropped with the refused one; clang's
    // analyzer loses the std::function's heap copy on the way and reports it as leaked.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    bool await_suspend(std::coroutine_handle<> h) {
      return state->AddContinuation({detail::MakeResume(h), MainThread::IsMainThread()});
    }
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
    T await_resume() const {
      switch (state->Status()) {
        case TaskStatus::Cancelled: throw OperationCanceledException();
        case TaskStatus::Faulted: std::rethrow_exception(state->Failures().front());
        default: break;
      }
      if constexpr (!std::is_void_v<T>) return *state->Value();
    }
  };
  Awaiter operator co_await() const { return Awaiter{state_}; }

  static Task FromException(std::exception_ptr e) {
    auto s = std::make_shared<detail::State<T>>();
    s->Finish(TaskStatus::Faulted, {std::move(e)});
    return Task(std::move(s));
  }
  static Task FromCanceled() {
    auto s = std::make_shared<detail::State<T>>();
    s->Finish(TaskStatus::Cancelled, {});
    return Task(std::move(s));
  }
  template <class U = T>
    requires(!std::is_void_v<U>)
  static Task FromResult(U value) {
    auto s = std::make_shared<detail::State<T>>();
    s->Finish(TaskStatus::Completed, {}, std::optional<T>(std::move(value)));
    return Task(std::move(s));
  }
  // The platform's shared already-completed task.
  template <class U = T>
    requires std::is_void_v<U>
  static const Task& CompletedTask() {
    static const Task done = [] {
      auto s = std::make_shared<detail::State<void>>();
      s->Finish(TaskStatus::Completed, {});
      return Task(std::move(s));
    }();
    return done;
  }

  const std::shared_ptr<detail::State<T>>& state() const { return state_; }

 private:
  const detail::State<T>& Checked() const {
    if (!state_) throw NullTaskException();
    return *state_;
  }
  std::shared_ptr<detail::State<T>> state_;
};

namespace detail {
template <class T>
Task<T> Promise<T>::get_return_object() {
  return Task<T>(this->state_);
}
inline Task<void> Promise<void>::get_return_object() { return Task<void>(this->state_); }
}  // namespace detail

// The producer side of a task that is not a coroutine (timers, listeners, other threads).
// Dropping the last source before setting an outcome ends the task as cancelled.
template <class T = void>
class TaskCompletionSource {
 public:
  TaskCompletionSource() : owner_(std::make_shared<Owner>()) {}

  Task<T> GetTask() const { return Task<T>(owner_->state); }

  template <class U = T>
    requires(!std::is_void_v<U>)
  bool TrySetResult(U value) {
    return owner_->state->Finish(TaskStatus::Completed, {}, std::optional<T>(std::move(value)));
  }
  template <class U = T>
    requires std::is_void_v<U>
  bool TrySetResult() {
    return owner_->state->Finish(TaskStatus::Completed, {});
  }
  bool TrySetException(std::exception_ptr e) { return owner_->state->Finish(TaskStatus::Faulted, {std::move(e)}); }
  bool TrySetCanceled() { return owner_->state->Finish(TaskStatus::Cancelled, {}); }

 private:
  struct Owner {
    std::shared_ptr<detail::State<T>> state = std::make_shared<detail::State<T>>();
    ~Owner() { state->Abandon(); }
  };
  std::shared_ptr<Owner> owner_;
};

// Continues on the main thread's next drain pass (once per frame) when called there;
// elsewhere there is no context to yield to and it goes on at once.
struct YieldAwaiter {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    if (!MainThread::IsMainThread()) return false;
    MainThread::Post(detail::MakeResume(h));
    return true;
  }
  void await_resume() const noexcept {}
};
inline YieldAwaiter Yield() { return {}; }

}  // namespace engine
