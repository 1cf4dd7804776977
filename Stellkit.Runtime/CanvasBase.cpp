#include "CanvasBase.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace Stellkit {

// NOLINTNEXTLINE(performance-unnecessary-value-param): the hook hands overrides their own copy to keep
void CanvasBase::CustomData(Quorvane::object customData) {
  if (customData.has_value()) engine::Log::Warning(gameObject()->name + ":Looks Like You Forgot to Override CustomData!", this);
}

engine::Task<void> CanvasBase::RemoveCanvas() {
  engine::Ref<engine::GameObject> screen = gameObject();
  IsRegistered(false);
  co_await engine::Yield();
  if (screen) engine::Destroy(screen.get());
}

}  // namespace Stellkit
