#pragma once
// Common face of the result providers: operations take a view id and forward to the chosen one.
#include <string>

#include "ActionResult.h"
#include "ViewCore.h"

namespace Quorvane::Core {

template <class R, class V>
class ActionResultBase {
 public:
  virtual ~ActionResultBase() = default;
  virtual ActionResult<R, V>& GetActionResult(const std::string& viewId) = 0;
  virtual void ClearAll() = 0;

  void Set(TaskResultDelegate<R, V> call, const std::string& viewId = ViewCore::ConstClient) {
    GetActionResult(viewId).Set(std::move(call));
  }
  engine::Task<R> Invoke(V value, const std::string& viewId = ViewCore::ConstClient) {
    return GetActionResult(viewId).Invoke(std::move(value));
  }
  void ClearView(const std::string& viewId = ViewCore::ConstClient) { GetActionResult(viewId).Clear(); }
};

}  // namespace Quorvane::Core
