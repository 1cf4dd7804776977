/*
 * Takes the X display out of an SDL window and waits on it for the server; XSync is looked up in
 * the libX11 already mapped, and without X11 both calls do nothing.
 */
#include "engine/window/X11Connection.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

namespace engine::window {

void* X11DisplayOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

void SyncX11(void* display) {
  if (!display) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);  // SDL's copy, already mapped
  if (!x11) return;
  using Sync = int (*)(Display*, int);
  if (auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"))) sync(static_cast<Display*>(display), 0);
  dlclose(x11);
}

}  // namespace engine::window
