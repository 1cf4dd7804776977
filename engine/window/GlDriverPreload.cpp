#include "engine/window/GlDriverPreload.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace engine::window {
namespace {

// The directory Mesa looks for its drivers in: the first of LIBGL_DRIVERS_PATH when set, else
// `dri` beside Mesa's GLX library. Empty when Mesa is not installed.
std::string MesaDriverDirectory(void* mesaGlx) {
  if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
    const std::string all(paths);
    return all.substr(0, all.find(':'));
  }
  char origin[PATH_MAX] = {};
  if (!mesaGlx || dlinfo(mesaGlx, RTLD_DI_ORIGIN, origin) != 0) return {};
  return std::string(origin) + "/dri";
}

// Each library is opened with the flags its own user opens it with (SDL the GL library, the
// GL vendor library Mesa's GLX, Mesa its driver), so that nothing is bound differently from
// a run without this. The handles are kept: the libraries stay for the process either way.
void Preload() {
  const char* gl = std::getenv("SDL_OPENGL_LIBRARY");
  dlopen(gl && *gl ? gl : "libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
  void* mesaGlx = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
  const std::string dir = MesaDriverDirectory(mesaGlx);
  // Every Mesa driver of a build is one file under many names (swrast, radeonsi, iris, ...), so
  // the software one is the one any of them loads; the loader knows a file it has by its inode.
  if (!dir.empty()) dlopen((dir + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
}

struct Loading {
  std::mutex mutex;
  std::thread thread;
  bool started = false;
  ~Loading() {
    if (thread.joinable()) thread.join();
  }
};

Loading& TheLoading() {
  static Loading loading;
  return loading;
}

}  // namespace

void StartGlDriverPreload() {
  Loading& l = TheLoading();
  std::lock_guard lock(l.mutex);
  if (l.started) return;
  l.started = true;
  try {
    l.thread = std::thread(Preload);
  } catch (const std::system_error&) {
    // No thread to be had: the window loads the driver itself, as without this.
  }
}

void WaitForGlDriverPreload() {
  Loading& l = TheLoading();
  std::lock_guard lock(l.mutex);
  if (l.thread.joinable()) l.thread.join();
}

}  // namespace engine::window
