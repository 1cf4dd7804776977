#pragma once
// A result provider: one slot holding an asynchronous function whose result Invoke returns.
#include <utility>

#include "TaskDelegate.h"
#include "engine/Log.h"

namespace Quorvane::Core {

template <class R, class V>
class ActionResult {
 public:
  TaskResultDelegate<R, V> task;

  void Set(TaskResultDelegate<R, V> call) { task = std::move(call); }
  void Clear() { task = {}; }

  engine::Task<R> Invoke(V value) {
    if (!task) {
      engine::Log::Error("task is null!, returns default(R)");
      return engine::Task<R>::FromResult(R{});
    }
    return AwaitResult(task, std::move(value));
  }

 private:
  static engine::Task<R> AwaitResult(TaskResultDelegate<R, V> call, V value) { co_return co_await call(std::move(value)); }
};

}  // namespace Quorvane::Core
