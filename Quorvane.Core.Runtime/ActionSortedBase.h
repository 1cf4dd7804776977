/*
 * Puts a view id in front of the ordered-list operations, so callers register, run and clear
 * without knowing whether views share a list. Each call is a virtual lookup followed by the list's
 * own method; no state is kept here.
 */
#pragma once
// Common face of the two list shapes: every operation takes a view id and forwards to the
// list that GetActionSorted chooses for it.
#include <string>

#include "ActionSorted.h"
#include "ViewCore.h"

namespace Quorvane::Core {

template <class V>
class ActionSortedBase {
 public:
  virtual ~ActionSortedBase() = default;
  // Hands out a reference, so an implementation must have a list for whatever id it gets. Where
  // lists are made on demand, even a clearing call creates one for a new id.
  virtual ActionSorted<V>& GetActionSorted(const std::string& viewId) = 0;
  virtual void ClearAll() = 0;

  void Register(bool reg, const TaskDelegate<V>& call, const std::string& viewId = ViewCore::ConstClient, int order = 0,
                bool canBuffer = false) {
    GetActionSorted(viewId).Register(reg, call, order, canBuffer);
  }
  engine::Task<void> Invoke(V value, const std::string& viewId = ViewCore::ConstClient, bool canBuffer = false) {
    return GetActionSorted(viewId).Invoke(std::move(value), canBuffer);
  }
  engine::Task<void> InvokeFirst(V value, const std::string& viewId = ViewCore::ConstClient) {
    return GetActionSorted(viewId).InvokeFirst(std::move(value));
  }
  engine::Task<void> InvokeLast(V value, const std::string& viewId = ViewCore::ConstClient) {
    return GetActionSorted(viewId).InvokeLast(std::move(value));
  }
  void SetBuffer(V value, const std::string& viewId = ViewCore::ConstClient) {
    GetActionSorted(viewId).SetBuffer(std::move(value));
  }
  void ClearBuffer(const std::string& viewId = ViewCore::ConstClient) { GetActionSorted(viewId).ClearBuffer(); }
  void ClearOrder(int order, const std::string& viewId = ViewCore::ConstClient) { GetActionSorted(viewId).ClearOrder(order); }
  // Drops the handlers only: a buffered value stays and can still reach a later registrant.
  void ClearView(const std::string& viewId = ViewCore::ConstClient) { GetActionSorted(viewId).Clear(); }
};

}  // namespace Quorvane::Core
