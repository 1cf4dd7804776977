#pragma once
// One ordered list; the view id is ignored.
#include "ActionSortedBase.h"

namespace Quorvane {

template <class V>
class ActionSortedSingle : public Core::ActionSortedBase<V> {
 public:
  Core::ActionSorted<V> actionSortedSingle;

  ActionSortedSingle() = default;
  explicit ActionSortedSingle(V defaultValue) : actionSortedSingle(std::move(defaultValue)) {}

  Core::ActionSorted<V>& GetActionSorted(const std::string& /*viewId*/) override { return actionSortedSingle; }
  void ClearAll() override { actionSortedSingle.Clear(); }
};

}  // namespace Quorvane
