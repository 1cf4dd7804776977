#pragma once
// An ordered action list: asynchronous handlers under integer order keys, run group by group
// in ascending key order. The handlers of one key start one after another without waiting
// for each other; the next key starts when every task of the current one has ended. A group's
// failures are logged (CaptureErrors) and the run goes on. A list may hold a buffered value
// that a late registrant can receive at once.
//
// A run walks its own snapshots: the keys when it starts, each key's handlers when that
// group begins. Sets are shared with the snapshots, so a run outlives changes to the list
// (and the list itself), and a set emptied meanwhile simply completes at once.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "ExtTask.h"
#include "TaskSet.h"
#include "engine/async/WhenAll.h"

namespace Quorvane::Core {

template <class V>
class ActionSorted {
 public:
  std::map<int, std::shared_ptr<TaskSet<V>>> sortedList;  // invariant: no key with an empty set
  bool hasBuffer = false;
  V bufferValue{};

  ActionSorted() = default;
  explicit ActionSorted(V buffer) { SetBuffer(std::move(buffer)); }

  void Register(bool reg, const TaskDelegate<V>& call, int order = 0, bool canBuffer = false) {
    if (reg) {
      TryCreateOrder(order);
      sortedList.at(order)->Add(call);
      if (canBuffer && hasBuffer) ExtTask::NoWait(AwaitOne(call, bufferValue));
    } else if (auto it = sortedList.find(order); it != sortedList.end()) {
      it->second->Remove(call);
      TryRemoveOrder(order);
    }
  }

  void SetBuffer(V value) {
    hasBuffer = true;
    bufferValue = std::move(value);
  }
  void ClearBuffer() {
    hasBuffer = false;
    bufferValue = V{};
  }

  engine::Task<void> Invoke(V value, bool canBuffer = false) {
    if (canBuffer) SetBuffer(value);
    std::vector<std::shared_ptr<TaskSet<V>>> groups;
    groups.reserve(sortedList.size());
    for (auto& [key, set] : sortedList) groups.push_back(set);
    return Run(std::move(groups), std::move(value));
  }

  engine::Task<void> InvokeFirst(V value) {
    if (sortedList.empty()) return ExtTask::WaitInstant();
    return AwaitOne(sortedList.begin()->second->front(), std::move(value));
  }
  engine::Task<void> InvokeLast(V value) {
    if (sortedList.empty()) return ExtTask::WaitInstant();
    return AwaitOne(sortedList.rbegin()->second->back(), std::move(value));
  }

  void ClearOrder(int order) {
    if (auto it = sortedList.find(order); it != sortedList.end()) {
      it->second->Clear();
      sortedList.erase(it);
    }
  }
  void Clear() {
    for (auto& [key, set] : sortedList) set->Clear();
    sortedList.clear();
  }

 private:
  void TryCreateOrder(int order = 0) {
    if (!sortedList.count(order)) sortedList.emplace(order, std::make_shared<TaskSet<V>>());
  }
  void TryRemoveOrder(int order = 0) {
    if (auto it = sortedList.find(order); it != sortedList.end() && it->second->empty()) sortedList.erase(it);
  }

  // Failures are not caught: they end the returned task (also a handler that throws before it
  // has a task, so a late registrant's failure stays inside its run).
  static engine::Task<void> AwaitOne(TaskDelegate<V> handler, V value) { co_await handler(std::move(value)); }

  // A handler that throws instead of returning its task, or returns none, ends the run
  // as failed; failures reported through the tasks are only logged.
  static engine::Task<void> Run(std::vector<std::shared_ptr<TaskSet<V>>> groups, V value) {
    for (const auto& set : groups) {
      const std::vector<TaskDelegate<V>> handlers(set->begin(), set->end());
      std::vector<engine::Task<void>> tasks;
      tasks.reserve(handlers.size());
      for (const auto& h : handlers) tasks.push_back(h(value));
      co_await ExtTask::CaptureErrors(engine::WhenAll(tasks));
    }
  }
};

}  // namespace Quorvane::Core
