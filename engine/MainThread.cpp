/*
 * Keeps a mutex-guarded queue of callbacks that Drain runs in posting order, logging exceptions so
 * the rest of the batch still runs.
 */
#include "engine/MainThread.h"

#include <exception>

#include "engine/Log.h"

namespace engine {

void MainThread::Post(std::function<void()> action) {
  if (!action) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(action));
}

void MainThread::Drain() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Running the batch after the lock is released lets an action call Post without deadlocking.
    batch.swap(queue_);
  }
  for (auto& action : batch) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Exception("unknown exception in a main-thread continuation");
    }
  }
}

size_t MainThread::Pending() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool MainThread::IsMainThread() { return std::this_thread::get_id() == mainId_; }
void MainThread::SetMainThread() { mainId_ = std::this_thread::get_id(); }

void MainThread::Clear() {
  // Declared before the lock, so the dropped callbacks are destroyed after the mutex is released.
  std::vector<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(queue_);
}

}  // namespace engine
