#pragma once
// The seam between the program and its windowed backends. SDL2, OpenGL (libepoxy), Dear ImGui,
// the sound mixer and the controller rumble live in a module (zarnick_window.so) that the program
// opens with dlopen only when a window is asked for, so that a headless run maps none of those
// libraries nor the ones they pull in. This header is all the program sees of the module: it
// includes no SDL or GL header. The module's engine symbols bind to the program's own engine
// (the program exports them), so both sides share one scene, one clock and one set of
// registries; they are built together, and the entry point refuses a program of another build.
//
// Start-up: who runs what, in which order, and why it is safe.
//   main thread                         window-opening thread (SDL's)       other threads
//   1 loads this module (SDL, GL, ImGui)
//   2 StartOpening: SDL hints, SDL's events (D-Bus opens; it may fork a helper, so before
//     any thread of ours exists), then  ------------------------------->  the GL driver loads
//     the fonts start  ------------------------------------------------>  (GlDriverPreload.h);
//     SDL's video (the X connection; it opens no library),                the fonts are read
//     and the opener starts  ---------> waits for the driver's loading,    and rasterized
//   3 Screen = the size asked for,      the window, the GL context          (no ImGui context)
//     deferred sound backend            renderer programs, shadow map,
//   4 boots the game (scene, level)     joins the fonts, uploads them,
//                                       ImGui context and backends;
//                                       releases the GL context
//   5 FinishOpening: joins the opener, takes the GL context, installs the render hook, the
//     screen size, rumble; the sound device starts opening on a thread of its own
//   6 frames
// The opening thread touches SDL, GL and ImGui only; the boot touches the engine only (it may
// read the screen size and use the sound backend, both set on the main thread before it). The
// main thread calls no SDL, GL or ImGui between the thread's start and the join, so SDL and
// Xlib are used by one thread at a time, handed over by the start and the join; the GL context
// is current on the opening thread, then on none, then on the main thread. The driver's
// loading uses the dynamic loader only (no SDL, no X), and SDL's video beside it calls no
// dlopen, so neither waits for the loader's lock; the main thread does no file reading of its
// own meanwhile (the fonts' file is read on their thread), since page faults wait while
// another thread maps memory and the loading maps much. No SDL subsystem
// starts while the window opens: rumble and sound start after the join. A window that fails
// to open after the boot began (no OpenGL 3.3) reports it at FinishOpening; the program then
// shuts the game down and exits.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/Rect.h"

namespace engine::window {

// Raised whenever a type below changes shape.
inline constexpr int kWindowModuleInterface = 4;

struct WindowedOptions {
  int frames = 0;                        // stop after this many frames (0: until closed)
  std::filesystem::path screenshot;      // write a PNG of the last frame, then stop
  std::optional<Rect> safeAreaInsets;    // x: left, y: bottom, width: right, height: top
  std::optional<std::pair<int, int>> size;  // drawable size in pixels to ask for
  // The window's own pointer, touch and focus events never reach the game (a script plays).
  bool scripted = false;
  bool vsync = true;
  float fixedDt = 0.0f;  // game time per frame; 0: the real time between frames
  // The process ends right after the session: the GL context, the window and the display
  // connection are left to the process's exit instead of being torn down one by one.
  bool endsWithProcess = false;
  // Called once, right after the first frame has been swapped and the GL driver has finished
  // it (glFinish), so the picture has been handed to the display server.
  std::function<void()> firstFramePresented;
};

// An open window with every windowed backend installed: renderer, interface drawing, debug
// console, sound (when a device opens), rumble and pointer input. Destroying it takes the
// backends out again and closes the window.
class WindowedSession {
 public:
  virtual ~WindowedSession() = default;
  virtual int pixelWidth() const = 0;
  virtual int pixelHeight() const = 0;
  // Waits for the window to be open and installs the backends that need it (drawing, rumble;
  // the sound device starts opening). False with the reason in `error` (no window, no OpenGL
  // 3.3); the session is then closed.
  virtual bool FinishOpening(std::string& error) = 0;
  // Runs frames until the window closes, quitting is asked for or the frame limit is reached;
  // 0 on a clean stop, 1 when the screenshot could not be written (error() says why).
  virtual int Run() = 0;
  virtual const std::string& error() const = 0;
};

class WindowModule {
 public:
  // Starts opening the window on a thread of its own and returns at once, so that the game
  // boots meanwhile; FinishOpening completes it. The boot may rely on Screen (the size asked
  // for) and on the sound backend (which keeps requests until the device opens). Null with a
  // one-line reason when there is no display to open a window on (none set, no X server).
  virtual std::unique_ptr<WindowedSession> StartOpening(const WindowedOptions& options, std::string& error) = 0;

 protected:
  ~WindowModule() = default;
};

}  // namespace engine::window

// The module's one exported symbol: the module for a program of `programVersion` speaking
// `interfaceVersion`, or null with `why` set (a static string) when they do not belong together.
#define ZARNICK_WINDOW_MODULE_ENTRY "zarnick_window_module"
extern "C" {
using ZarnickWindowModuleEntry = engine::window::WindowModule* (*)(int interfaceVersion, const char* programVersion,
                                                                   const char** why);
}
