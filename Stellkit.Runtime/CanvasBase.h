#pragma once
// Base of interface screens shown by ManagerCanvas: receives the request's data and can close
// its own screen.
#include "BaseM.h"
#include "TaskDelegate.h"
#include "engine/async/Task.h"

namespace Stellkit {

class CanvasBase : public BaseM {
  ENGINE_COMPONENT(CanvasBase, BaseM)

  // The data of the request that showed this screen; screens that take data override it.
  virtual void CustomData(Quorvane::object customData);
  // Unregisters, lets the current frame's work finish, then destroys the screen.
  engine::Task<void> RemoveCanvas();

 protected:
  CanvasBase() = default;
};

}  // namespace Stellkit
