#pragma once
// The X11 connection behind an SDL window, reached without including Xlib's header where our
// own names live (its macros, None and Bool among them, collide with ours).
struct SDL_Window;

namespace engine::window {

// The window's X display, or null when SDL drives another video system.
void* X11DisplayOf(SDL_Window* window);

// Waits until the server has handled every request sent on `display`, so that the errors they
// raise reach the handler installed now rather than one installed later.
void SyncX11(void* display);

}  // namespace engine::window
