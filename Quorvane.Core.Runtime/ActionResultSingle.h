#pragma once
#include "ActionResultBase.h"

namespace Quorvane {

// One result provider; the view id is ignored.
template <class R, class V>
class ActionResultSingle : public Core::ActionResultBase<R, V> {
 public:
  Core::ActionResult<R, V> actionResultSingle;
  Core::ActionResult<R, V>& GetActionResult(const std::string& /*viewId*/) override { return actionResultSingle; }
  void ClearAll() override { actionResultSingle.Clear(); }
};

}  // namespace Quorvane
