/*
 * Ties registration to the object's lifetime through one setter, which stores what TryRegister
 * reports, not the value that was requested.
 */
#include "BaseM.h"

#include "engine/GameObject.h"
#include "engine/Log.h"

namespace Stellkit {

void BaseM::IsRegistered(bool value) {
  if (value == isRegistered) return;
  isRegistered = TryRegister(value);
  if (canDebug) engine::Log::Info(gameObject()->name + ":isRegistered:" + (isRegistered ? "True" : "False"), this);
}

void BaseM::Awake() { IsRegistered(true); }

void BaseM::OnDestroy() { IsRegistered(false); }

}  // namespace Stellkit
