// The window module's entry point (built into zarnick_window.so only). The program and the
// module share the engine's types and globals, so a module of another build, or one speaking
// another interface, is refused here rather than allowed to run on mismatched types.
#include <cstring>

#include "engine/window/GameWindow.h"
#include "engine/window/WindowModule.h"

extern "C" __attribute__((visibility("default"))) engine::window::WindowModule* zarnick_window_module(int interfaceVersion,
                                                                                                      const char* programVersion,
                                                                                                      const char** why) {
  if (interfaceVersion != engine::window::kWindowModuleInterface) {
    if (why) *why = "it speaks another version of the module interface";
    return nullptr;
  }
  if (!programVersion || std::strcmp(programVersion, ZARNICK_VERSION) != 0) {
    if (why) *why = "it belongs to zarnick " ZARNICK_VERSION;
    return nullptr;
  }
  return &engine::window::GameWindowModule();
}
