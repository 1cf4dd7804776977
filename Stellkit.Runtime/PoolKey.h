#pragma once
// Carried by every object the pool made: the template it was copied from, so that a returned
// object goes back on that template's stack.
#include "engine/Component.h"
#include "engine/GameObject.h"

namespace Stellkit {

class ManagerPool;

class PoolKey : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PoolKey, engine::MonoBehaviour, original)

  engine::Ref<engine::GameObject> original;

 private:
  friend class ManagerPool;
  bool idle_ = false;  // on a stack right now: a second give-back must not push it twice
};

}  // namespace Stellkit
