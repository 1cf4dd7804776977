#pragma once
// Base of the library's components that hook themselves into a service for exactly as long as
// they exist. Creation registers, destruction unregisters; each subclass says in TryRegister
// what registering means for it and whether it worked. Writing the current state again does
// nothing, so a component whose registration failed is never asked to unregister.
#include <string>

#include "engine/Component.h"

namespace Stellkit {

class BaseM : public engine::MonoBehaviour {
  ENGINE_COMPONENT(BaseM, engine::MonoBehaviour, canDebug, viewId)

  bool canDebug = false;
  std::string viewId = "Client";
  bool isRegistered = false;

  bool IsRegistered() const { return isRegistered; }
  void IsRegistered(bool value);

  // Registers (true) or unregisters (false); returns the resulting registration state.
  virtual bool TryRegister(bool doRegister) { return doRegister; }

  void Awake() override;
  void OnDestroy() override;

 protected:
  BaseM() = default;
};

}  // namespace Stellkit
