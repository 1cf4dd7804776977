#include "flow/MyInstaller.h"

#include "engine/Container.h"

ENGINE_REGISTER_TYPE(MyInstaller)

void MyInstaller::InstallBindings() {
  engine::Container& c = engine::Container::Current();
  c.Clear();  // bindings of an earlier scene name objects that are gone
  c.Bind(_playerMovement.get());
  c.Bind(_uiManager.get());
  c.Bind(_cameraManager.get());
  c.Bind(_audioManager.get());
  c.Bind(_gameManager.get());
  c.Bind(_playerSpawner.get());
  c.Bind(_playerManager.get());
  c.Bind(_playerTrigger.get());
  c.Bind(_playerUpgrade.get());
}
