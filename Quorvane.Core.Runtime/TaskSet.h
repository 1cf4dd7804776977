#pragma once
// A set of handlers, each held at most once, enumerated in registration order. A handler
// registered again after it was removed goes to the end.
#include <algorithm>
#include <vector>

#include "TaskDelegate.h"

namespace Quorvane::Core {

template <class V>
class TaskSet {
 public:
  bool Add(const TaskDelegate<V>& d) {
    if (Contains(d)) return false;
    items_.push_back(d);
    return true;
  }
  bool Remove(const TaskDelegate<V>& d) {
    auto it = std::find(items_.begin(), items_.end(), d);
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
  }
  bool Contains(const TaskDelegate<V>& d) const { return std::find(items_.begin(), items_.end(), d) != items_.end(); }
  void Clear() { items_.clear(); }
  size_t Count() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const TaskDelegate<V>& front() const { return items_.front(); }
  const TaskDelegate<V>& back() const { return items_.back(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<TaskDelegate<V>> items_;
};

}  // namespace Quorvane::Core
