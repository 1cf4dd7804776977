#pragma once
// The floating "+value" shown at every completed press: it grows, rises half a unit, fades
// out and goes back to the pool.
#include <string>

#include "engine/Component.h"
#include "engine/ui/Graphic.h"

namespace Project::Zarnick {

class MoveUpText : public engine::MonoBehaviour {
  ENGINE_COMPONENT(MoveUpText, engine::MonoBehaviour, TargetText)

  engine::Ref<engine::Text> TargetText;

  void SetTargetText(const std::string& targetString, float scaleMultiplay);
};

}  // namespace Project::Zarnick
