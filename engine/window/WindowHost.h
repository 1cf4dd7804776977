#pragma once
// The windowed host: an SDL2 window with an OpenGL 3.3 core context, the frame loop on real
// time, the renderer and the Dear ImGui overlay. Platform and renderer stay behind a small
// Open / Step / Run / Close surface; everything the scene contributes to a frame comes in
// through draw sources (meshes, particles) and overlays (interface, debug console), so the
// host itself knows nothing of the components it draws.
#include <SDL.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Rect.h"
#include "engine/window/DrawList.h"
#include "engine/window/FontAtlas.h"
#include "engine/window/FrameCost.h"
#include "engine/window/GlRenderer.h"
#include "engine/window/Screenshot.h"
#include "engine/window/SdlInput.h"
#include "engine/window/UiFonts.h"

namespace engine::window {

struct WindowOptions {
  int width = 540;   // portrait by default, in window points
  int height = 960;
  std::string title = "Zarnick";
  int frames = 0;                       // stop after this many frames (0: until closed)
  std::filesystem::path screenshot;     // write a PNG of the last frame, then stop
  std::optional<Rect> safeAreaInsets;   // left, bottom, right, top in pixels (a simulated notch)
  bool vsync = true;
  float fixedDt = 0.0f;                 // game time per frame; 0: the real time between frames
  std::filesystem::path fontPath = ZARNICK_FONT_PATH;
  // Close() leaves the GL context, the window and SDL's video to the process's exit, which
  // takes them down with it (destroying a software GL context alone costs 10 ms and more).
  bool endsWithProcess = false;
  // Called once, right after the first frame's swap has been finished by the driver (glFinish:
  // the picture has been handed to the display server). Costs nothing when not set.
  std::function<void()> firstFramePresented;
};

class WindowHost {
 public:
  using DrawSource = std::function<void(DrawList&)>;
  using Overlay = std::function<void()>;
  using EventListener = std::function<void(const SDL_Event&)>;
  // Claims a pointer press at (x, y), window points from the top-left, for an overlay.
  using PointerCapture = std::function<bool(float x, float y)>;

  WindowHost() = default;
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window and the GL context; false with a one-line reason in error() (no display,
  // no OpenGL 3.3). Only one host may be open at a time. The same as StartOpening followed by
  // FinishOpening.
  bool Open(const WindowOptions& options);
  // Starts SDL's video here, then opens on a thread of its own: the window, the GL context
  // (where the driver loads), the renderer's programs and ImGui's. False at once without a
  // display or when SDL's video cannot start (no X server).
  // Until FinishOpening the caller may do anything that touches neither this host nor SDL, GL
  // or ImGui.
  bool StartOpening(const WindowOptions& options);
  // Waits for the opening, takes the GL context over to this thread and installs the host in
  // the engine (render hook, screen size). False with the reason in error(); the host is then
  // closed again.
  bool FinishOpening();
  // One frame: events, Engine::Frame with the real frame time, swap. False once the host
  // should stop (window closed, quit requested, frame limit reached, screenshot written).
  bool Step();
  // Steps until it should stop; 0 on a clean stop, 1 when the screenshot could not be written.
  int Run();
  void Close();

  bool isOpen() const { return window_ != nullptr; }
  const std::string& error() const { return error_; }
  int framesRendered() const { return framesRendered_; }
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  float pixelsPerPoint() const { return pixelsPerPoint_; }
  SDL_Window* sdlWindow() const { return window_; }
  SdlInput& input() { return input_; }

  // Called in adding order while the frame renders.
  void AddDrawSource(DrawSource source) { drawSources_.push_back(std::move(source)); }
  void AddOverlay(Overlay overlay) { overlays_.push_back(std::move(overlay)); }
  void AddEventListener(EventListener listener) { eventListeners_.push_back(std::move(listener)); }
  // A press (mouse button or finger) that a capture claims goes to the overlays only, never to
  // the game; so does a mouse press on an ImGui window.
  void AddPointerCapture(PointerCapture capture) { pointerCaptures_.push_back(std::move(capture)); }

  GlRenderer& renderer() { return renderer_; }
  // The cost of the last frame rendered (draw calls, CPU time inside the driver).
  const FrameCost& lastFrameCost() const { return frameCost_; }
  const DrawList& lastDrawList() const { return drawList_; }
  const UiFonts& fonts() const { return fonts_; }
  // The last frame as drawn (kept only when a screenshot was asked for, or by CaptureNextFrame).
  const Image& lastCapture() const { return capture_; }
  void CaptureNextFrame() { captureNext_ = true; }

  static WindowHost* Current() { return current_; }

 private:
  bool OpenOnThread();
  void WaitForOpener();
  bool SetUpGl();
  void RenderFrame();
  void PumpEvents();
  void UpdateScreen();

  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  void* x11Display_ = nullptr;  // the window's X connection, when SDL drives X11
  SDL_GLContext gl_ = nullptr;
  bool imgui_ = false;
  bool sdlStarted_ = false;
  SDL_Thread* opener_ = nullptr;
  bool opening_ = false;
  bool openedOnThread_ = false;
  std::string error_;
  GlRenderer renderer_;
  SdlInput input_;
  DrawList drawList_;
  UiFonts fonts_;
  FontAtlas fontAtlas_;
  std::vector<DrawSource> drawSources_;
  std::vector<Overlay> overlays_;
  std::vector<EventListener> eventListeners_;
  std::vector<PointerCapture> pointerCaptures_;
  // ImGui's platform backend knows the mouse only; the first finger is handed to it as the
  // mouse, so that the overlays' buttons work on a touch screen too. `pressed` and `released`
  // keep a tap shorter than a frame from being lost.
  struct TouchAsMouse {
    bool tracking = false, pressed = false, released = false;
    SDL_FingerID finger = 0;
    float x = 0, y = 0;  // window points
  } touch_;
  void FeedTouchToImGui();
  bool Captured(const SDL_Event& e) const;
  uint64_t renderHook_ = 0;
  uint64_t lastCounter_ = 0;
  int framesRendered_ = 0;
  int pixelWidth_ = 0, pixelHeight_ = 0;
  float pixelsPerPoint_ = 1.0f;
  bool closeRequested_ = false;
  bool captureNext_ = false;
  Image capture_;
  FrameCost frameCost_;
  bool screenshotFailed_ = false;

  static inline WindowHost* current_ = nullptr;
};

}  // namespace engine::window
