#pragma once
#include <map>

#include "ActionResultBase.h"

namespace Quorvane {

// Result providers keyed by view id, made on first use of a view id.
template <class R, class V>
class ActionResultMulti : public Core::ActionResultBase<R, V> {
 public:
  std::map<std::string, Core::ActionResult<R, V>> actionResultMulti;
  Core::ActionResult<R, V>& GetActionResult(const std::string& viewId) override { return CreateId(viewId); }
  void ClearAll() override { actionResultMulti.clear(); }

 private:
  Core::ActionResult<R, V>& CreateId(const std::string& viewId = ViewCore::ConstClient) { return actionResultMulti[viewId]; }
};

}  // namespace Quorvane
