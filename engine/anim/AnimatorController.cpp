/*
 * Resolves state names to indices and, when the asset is enabled, logs every named target that
 * matches no state. The default state and the checks both go through FindState, so they agree on
 * which names exist.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/GameObject.h"  // reference codecs
#include "engine/Log.h"

namespace engine {

ENGINE_REGISTER_TYPE(AnimatorController)

int AnimatorController::FindState(const std::string& stateName) const {
  // With duplicate names the first match wins, so later ones cannot be reached by name.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

int AnimatorController::DefaultStateIndex() const {
  if (states.empty()) return -1;
  int i = defaultState.empty() ? 0 : FindState(defaultState);
  // A default name that matches nothing falls back to state 0, so -1 comes back only when there
  // are no states.
  return i < 0 ? 0 : i;
}

void AnimatorController::OnEnable() {
  auto check = [&](const std::string& where, const std::string& target) {
    if (!target.empty() && FindState(target) < 0)
      Log::Error("AnimatorController \"" + name + "\": " + where + ": no state \"" + target + "\"");
  };
  if (!defaultState.empty()) check("defaultState", defaultState);
  for (size_t i = 0; i < states.size(); ++i) {
    std::string where = "states[" + std::to_string(i) + "]";
    check(where + ".next", states[i].next);
    for (size_t t = 0; t < states[i].transitions.size(); ++t)
      check(where + ".transitions[" + std::to_string(t) + "].to", states[i].transitions[t].to);
  }
  for (size_t t = 0; t < anyStateTransitions.size(); ++t)
    check("anyStateTransitions[" + std::to_string(t) + "].to", anyStateTransitions[t].to);
}

}  // namespace engine
