#pragma once
// Loading the OpenGL driver is the largest part of opening a window: on Mesa the DRI driver and
// the LLVM it links are tens of megabytes, whose loading and relocation take the dynamic loader
// 20-30 ms. SDL loads them from inside SDL_CreateWindow, on the thread that opens the window,
// after SDL's video set-up, which needs no driver. A thread that would otherwise wait for the
// window (the main thread, once the game has booted) loads the same objects here meanwhile;
// SDL's own loads then find them in memory and only count a reference. The loader's lock keeps
// the two threads apart wherever both load at once, so nothing is loaded twice and nothing
// half-loaded is ever used.
//
// Only a head start: a library that is not there is skipped in silence, and SDL's own loading,
// which decides what driver is used, is unchanged. The objects stay loaded for the life of the
// process, as they would once a window had been opened.
namespace engine::window {

// Loads libglvnd's front, Mesa's GLX vendor library and its DRI driver (once per process;
// later calls return at once).
void LoadGlDriverAhead();

}  // namespace engine::window
