#pragma once
// A family of ordered lists keyed by view id, made on first use of a view id (with the
// family's default value as buffer when it has one).
#include <map>
#include <memory>

#include "ActionSortedBase.h"

namespace Quorvane {

template <class V>
class ActionSortedMulti : public Core::ActionSortedBase<V> {
 public:
  std::map<std::string, std::unique_ptr<Core::ActionSorted<V>>> actionSortedMulti;
  const bool hasBuffer = false;
  const V defaultValue{};

  ActionSortedMulti() = default;
  explicit ActionSortedMulti(V value) : hasBuffer(true), defaultValue(std::move(value)) {}

  Core::ActionSorted<V>& GetActionSorted(const std::string& viewId) override { return *CreateId(viewId); }
  // Runs in progress keep their own snapshots, so dropping the lists under them is safe.
  void ClearAll() override { actionSortedMulti.clear(); }

 private:
  Core::ActionSorted<V>* CreateId(const std::string& viewId = ViewCore::ConstClient) {
    auto& slot = actionSortedMulti[viewId];
    if (!slot)
      slot = hasBuffer ? std::make_unique<Core::ActionSorted<V>>(defaultValue) : std::make_unique<Core::ActionSorted<V>>();
    return slot.get();
  }
};

}  // namespace Quorvane
