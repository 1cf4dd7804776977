#pragma once
// Loading the OpenGL driver ahead of the window. Creating the first GL window loads the GL
// library and, inside it, Mesa's driver with LLVM: tens of milliseconds in the dynamic loader
// (mostly relocations) that used to sit on the window's path. Those libraries need no display
// and no SDL, so they can be loaded on a thread of their own while SDL's video starts (which
// opens no library: the one it opens, D-Bus, comes with SDL's events, started before this).
// When SDL and Mesa then ask for the same files, the loader finds them already in memory.
// A library that is not there is skipped without a word: the window's own loading reports
// what is missing.
namespace engine::window {

// Starts the loading, once per process; later calls do nothing.
void StartGlDriverPreload();
// Waits until the loading started above is done (at once when none was started).
void WaitForGlDriverPreload();

}  // namespace engine::window
