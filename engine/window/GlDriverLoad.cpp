#include "engine/window/GlDriverLoad.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace engine::window {
namespace {

// The folder of a loaded library, from the loader's own record of where it found it.
std::string FolderOf(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  const std::string path = map->l_name;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void Load() {
  // libglvnd's front, as SDL opens it, then Mesa's GLX vendor library. Another vendor asked
  // for by name (a proprietary driver) never loads Mesa's, so nothing more is loaded for it.
  if (!dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL)) return;
  if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && *vendor && std::strcmp(vendor, "mesa") != 0)
    return;
  void* mesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!mesa) return;
  // Mesa looks for its DRI drivers in LIBGL_DRIVERS_PATH when that is set, else in the dri
  // folder beside its libraries. Its gallium drivers are one file under many names, the
  // software renderer's among them, so that name stands for whichever one it picks.
  std::string folder;
  if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths && *paths) {
    folder = paths;
    folder = folder.substr(0, folder.find(':'));
  } else if (const std::string lib = FolderOf(mesa); !lib.empty()) {
    folder = lib + "/dri";
  }
  if (!folder.empty()) dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void LoadGlDriverAhead() {
  static std::once_flag once;
  std::call_once(once, Load);
}

}  // namespace engine::window
