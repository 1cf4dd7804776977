/*
 * Shows the layouts whose count equals the requested one and hides the rest; a count that no entry
 * has hides them all.
 */
#include "targets/MiddleAreaGateSocketPlanner.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(MiddleAreaGateSocketPlanner)

void MiddleAreaGateSocketPlanner::GameStartActiveSocketPlan(int count) {
  for (const auto& plan : AllSockets)
    if (plan.Per) plan.Per->SetActive(plan.count == count);
}

}  // namespace Project::Zarnick
