#pragma once
// Wait-for-all: a task that ends when every given task has ended. Faulted if any failed (all
// their failures, in task order, flattened); else cancelled if any was cancelled; else
// completed. A none among the tasks is a caller's mistake and throws at once, like the
// platform's own combinator.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/async/Task.h"

namespace engine {

namespace detail {

template <class T, class Result>
Task<Result> WhenAllImpl(const std::vector<Task<T>>& tasks) {
  for (const auto& t : tasks)
    if (!t) throw std::invalid_argument("The tasks argument included a null value.");

  struct Join {
    std::vector<Task<T>> tasks;
    std::atomic<size_t> left;
    TaskCompletionSource<Result> source;
    void OneEnded() {
      if (left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
      std::vector<std::exception_ptr> failures;
      bool cancelled = false;
      for (const auto& t : tasks) {
        auto st = t.Status();
        if (st == TaskStatus::Faulted) {
          for (auto& e : t.Failures()) failures.push_back(e);
        } else if (st == TaskStatus::Cancelled) {
          cancelled = true;
        }
      }
      auto& state = *source.GetTask().state();
      if (!failures.empty()) {
        state.Finish(TaskStatus::Faulted, std::move(failures));
      } else if (cancelled) {
        state.Finish(TaskStatus::Cancelled, {});
      } else if constexpr (std::is_void_v<Result>) {
        state.Finish(TaskStatus::Completed, {});
      } else {
        Result values;
        values.reserve(tasks.size());
        for (const auto& t : tasks) values.push_back(t.Result());
        state.Finish(TaskStatus::Completed, {}, std::optional<Result>(std::move(values)));
      }
      tasks.clear();  // the children's continuation lists hold us; break the cycle
    }
  };

  if (tasks.empty()) {
    TaskCompletionSource<Result> done;
    if constexpr (std::is_void_v<Result>) done.TrySetResult();
    else done.TrySetResult(Result{});
    return done.GetTask();
  }
  auto join = std::make_shared<Join>();
  join->tasks = tasks;
  join->left.store(tasks.size());
  auto result = join->source.GetTask();
  // Each child's continuation keeps the join alive; if a child can never end, its dropped
  // continuation releases the join and the join's source ends the combined task cancelled.
  for (const auto& t : tasks) t.OnEnded([join] { join->OneEnded(); });
  return result;
}

}  // namespace detail

inline Task<void> WhenAll(const std::vector<Task<void>>& tasks) { return detail::WhenAllImpl<void, void>(tasks); }

template <class T>
  requires(!std::is_void_v<T>)
Task<std::vector<T>> WhenAll(const std::vector<Task<T>>& tasks) {
  return detail::WhenAllImpl<T, std::vector<T>>(tasks);
}

}  // namespace engine
