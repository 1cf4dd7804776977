#include "engine/window/WindowHost.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/window/GlDriverPreload.h"
#include "engine/window/X11Connection.h"

namespace engine::window {
namespace {

// A window the X server destroyed (another client killed it, the session tore it down) makes
// every later request on it fail with BadWindow or BadDrawable, and Xlib's default handler ends
// the process with exit 1 at the first of them. The handler below notes those two instead, so
// that the frame loop ends the game as for a closed window; every other X error still goes to
// the handler it replaced. It stays for the life of the process: tearing down a window that is
// already gone raises the same errors once more. Xlib is reached through the copy SDL loaded
// (its header is not included: its macros, None and Bool among them, collide with ours).
struct XErrorEventView {  // Xlib's XErrorEvent
  int type;
  void* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};
using XErrorHandlerFn = int (*)(void*, XErrorEventView*);
constexpr unsigned char kBadWindow = 3, kBadDrawable = 9;
std::atomic<bool> windowGone{false};
XErrorHandlerFn previousXErrorHandler = nullptr;

int OnXError(void* display, XErrorEventView* e) {
  if (e->error_code == kBadWindow || e->error_code == kBadDrawable) {
    windowGone = true;
    return 0;
  }
  return previousXErrorHandler ? previousXErrorHandler(display, e) : 0;
}

void InstallXErrorHandler() {
  static bool installed = false;
  if (installed) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);  // loaded only when SDL drives X11
  if (!x11) return;
  using SetHandler = XErrorHandlerFn (*)(XErrorHandlerFn);
  auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
  if (set) {
    previousXErrorHandler = set(OnXError);
    installed = true;
  }
  dlclose(x11);  // NOLOAD took a reference of its own; SDL's keeps the library mapped
}

template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception("unknown exception while drawing");
  }
}

}  // namespace

WindowHost::~WindowHost() { Close(); }

bool WindowHost::Open(const WindowOptions& options) { return StartOpening(options) && FinishOpening(); }

bool WindowHost::StartOpening(const WindowOptions& options) {
  if (current_ || opening_) {
    error_ = "a window is already open";
    return false;
  }
  options_ = options;
  error_.clear();
  // The game handles quitting itself; SDL must not swallow Ctrl+C before we see it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Without a display SDL would fall back to its invisible offscreen driver and the game would
  // run unseen; only a driver that was asked for explicitly may be something other than a desktop.
  const char* forced = std::getenv("SDL_VIDEODRIVER");
  if (!forced || !*forced) {
    std::string drivers;
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) drivers += "wayland,";
    if (const char* d = std::getenv("DISPLAY"); d && *d) drivers += "x11,";
    if (drivers.empty()) {
      error_ = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
      return false;
    }
    drivers.pop_back();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // SDL's events start first, on this thread, before any other thread of ours runs: starting
  // any subsystem opens D-Bus, which may start a session helper (fork and exec), safe only in a
  // process whose other threads are not in the middle of something (an allocation, a lock).
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    error_ = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  // SDL's video opens no library, so the GL driver loads beside it (GlDriverPreload.h), and
  // the interface fonts rasterize meanwhile, before any ImGui context exists.
  StartGlDriverPreload();
  fontAtlas_.Start(options_.fontPath, fonts_);
  const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video) error_ = std::string("cannot open a window (") + SDL_GetError() + ")";
  SDL_QuitSubSystem(SDL_INIT_EVENTS);  // the video holds the events now (or nothing does)
  if (!video) {
    fontAtlas_.Discard();
    fonts_.sizes.clear();
    return false;
  }
  sdlStarted_ = true;
  opening_ = true;
  // SDL's own thread: SDL frees the state it keeps per thread (its error text, the current GL
  // context) when the thread ends, which it cannot do for a thread it did not make.
  auto open = [](void* data) {
    auto* host = static_cast<WindowHost*>(data);
    host->openedOnThread_ = host->OpenOnThread();
    return 0;
  };
  opener_ = SDL_CreateThread(open, "zarnick-window-open", this);
  if (!opener_) open(this);  // no thread to be had: open here
  return true;
}

// On the opening thread. Touches SDL, GL and ImGui only, never the engine's state: the main
// thread boots the game meanwhile.
bool WindowHost::OpenOnThread() {
  WaitForGlDriverPreload();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(options_.width, 64),
                             std::max(options_.height, 64), SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error_ = std::string("cannot open a window (") + SDL_GetError() + ")";
    return false;
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    error_ = std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  const bool ok = SetUpGl();
  // A context is current on one thread at a time: the main thread takes it over.
  SDL_GL_MakeCurrent(window_, nullptr);
  return ok;
}

bool WindowHost::SetUpGl() {
  if (epoxy_gl_version() < 33) {
    error_ = "the display offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
             std::to_string(epoxy_gl_version() % 10) + ", 3.3 core is needed";
    return false;
  }
  if (!renderer_.Init()) {
    error_ = "renderer: " + renderer_.error();
    return false;
  }

  // The fonts were started before the context, so its allocations cannot race theirs.
  fontAtlas_.Upload();
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(fontAtlas_.atlas());
  imgui_ = true;
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini dropped into the working folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
  ImGui_ImplOpenGL3_Init("#version 330 core");
  // The backend's device objects are made on an empty atlas (ImGui's small built-in font), so
  // that its own RGBA font texture never holds the interface fonts: FontAtlas made theirs.
  {
    ImFontAtlas empty;
    io.Fonts = &empty;
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    io.Fonts = fontAtlas_.atlas();
  }
  io.FontDefault = fonts_.ForSize(18.0f);  // the debug console's
  return true;
}

void WindowHost::WaitForOpener() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
}

bool WindowHost::FinishOpening() {
  if (!opening_) return isOpen();
  WaitForOpener();
  opening_ = false;
  if (!openedOnThread_) {
    Close();
    return false;
  }
  SDL_GL_MakeCurrent(window_, gl_);
  InstallXErrorHandler();
  x11Display_ = X11DisplayOf(window_);
  windowGone = false;
  // Screenshots and tests need every frame, not the display's pace; the player gets vsync.
  SDL_GL_SetSwapInterval(options_.vsync && options_.screenshot.empty() ? 1 : 0);

  current_ = this;
  Application::isHeadless = false;
  closeRequested_ = false;
  framesRendered_ = 0;
  renderHook_ = Engine::AddStageHook(FrameStage::Render, [this] { RenderFrame(); });
  RenderTexture::screenReader = [](int x, int y, int w, int h, std::vector<uint8_t>& rgba) {
    if (w <= 0 || h <= 0) return false;
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());  // rows from the bottom, as asked
    return true;
  };
  UpdateScreen();
  lastCounter_ = SDL_GetPerformanceCounter();
  return true;
}

void WindowHost::Close() {
  WaitForOpener();
  opening_ = false;
  if (gl_ && window_) SDL_GL_MakeCurrent(window_, gl_);  // the opening thread left it current nowhere
  if (renderHook_) Engine::RemoveStageHook(renderHook_);
  renderHook_ = 0;
  if (imgui_) {
    if (gl_) fontAtlas_.Release();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    imgui_ = false;
  }
  fontAtlas_.Discard();
  fonts_.sizes.clear();
  if (gl_) {
    renderer_.Shutdown();
    // Still current and still reachable through the driver's own state: not a leak.
    if (!options_.endsWithProcess) SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
  }
  if (options_.endsWithProcess) {
    window_ = nullptr;
    x11Display_ = nullptr;
    sdlStarted_ = false;
  }
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  // The errors of tearing down a window the server already destroyed arrive asynchronously;
  // SDL puts Xlib's default handler (which exits) back before it closes the connection, so
  // they are taken in here, while ours is installed.
  SyncX11(x11Display_);
  x11Display_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
  if (current_ == this) {
    RenderTexture::screenReader = nullptr;
    current_ = nullptr;
    Application::isHeadless = true;
  }
}

void WindowHost::UpdateScreen() {
  int pw = 0, ph = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &pw, &ph);
  SDL_GetWindowSize(window_, &ww, &wh);
  pixelsPerPoint_ = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
  input_.SetSizes(ww, wh, pw, ph);
  if (pw == pixelWidth_ && ph == pixelHeight_) return;
  pixelWidth_ = pw;
  pixelHeight_ = ph;
  Screen::SetSize(pw, ph, true);
  Screen::dpi = 96.0f * pixelsPerPoint_;
  if (options_.safeAreaInsets) {
    const Rect& in = *options_.safeAreaInsets;  // x: left, y: bottom, width: right, height: top
    float w = std::max(0.0f, static_cast<float>(pw) - in.x - in.width);
    float h = std::max(0.0f, static_cast<float>(ph) - in.y - in.height);
    Screen::safeArea = Rect(std::min(in.x, static_cast<float>(pw)), std::min(in.y, static_cast<float>(ph)), w, h);
  }
}

void WindowHost::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    input_.captureByOverlay = Captured(e);
    input_.Handle(e);
    for (auto& listener : eventListeners_) listener(e);
    switch (e.type) {
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // The first finger down while none is tracked is ImGui's mouse until it lifts.
        if (e.type == SDL_FINGERDOWN && !touch_.tracking) {
          touch_.tracking = touch_.pressed = true;
          touch_.finger = e.tfinger.fingerId;
        }
        if (!touch_.tracking || e.tfinger.fingerId != touch_.finger) break;
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        touch_.x = e.tfinger.x * size.x;
        touch_.y = e.tfinger.y * size.y;
        if (e.type == SDL_FINGERUP) {
          touch_.tracking = false;
          touch_.released = true;
        }
        break;
      }
      case SDL_QUIT: closeRequested_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Application::focusChanged().Dispatch(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          if (touch_.tracking) touch_.released = true;  // as the game's input does: nothing stays held
          touch_.tracking = false;
          Application::focusChanged().Dispatch(false);
        }
        // Hidden or minimised, the game is paused; shown or restored, it goes on.
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
          Application::pauseChanged().Dispatch(true);
        if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
          Application::pauseChanged().Dispatch(false);
        break;
      default: break;
    }
  }
}

bool WindowHost::Captured(const SDL_Event& e) const {
  float x = 0, y = 0;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    // The mouse already hovers where it presses, so ImGui knows whether it is over a window.
    if (ImGui::GetIO().WantCaptureMouse) return true;
    x = static_cast<float>(e.button.x);
    y = static_cast<float>(e.button.y);
  } else if (e.type == SDL_FINGERDOWN) {
    // A finger lands without hovering first: only the overlays can tell what is under it.
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    x = e.tfinger.x * size.x;
    y = e.tfinger.y * size.y;
  } else {
    return false;
  }
  return std::any_of(pointerCaptures_.begin(), pointerCaptures_.end(), [&](const PointerCapture& c) { return c(x, y); });
}

void WindowHost::FeedTouchToImGui() {
  ImGuiIO& io = ImGui::GetIO();
  if (touch_.tracking || touch_.pressed) {
    io.MousePos = ImVec2(touch_.x, touch_.y);
    io.MouseDown[0] = true;
    touch_.pressed = false;
  } else if (touch_.released) {
    io.MousePos = ImVec2(touch_.x, touch_.y);
    io.MouseDown[0] = false;
    touch_.released = false;
  }
}

bool WindowHost::Step() {
  if (!window_) return false;
  fontAtlas_.Upload();  // before ImGui sees the frame's first event
  PumpEvents();
  if (windowGone.exchange(false)) {
    Log::Warning("the window was destroyed by the display server; the game ends");
    closeRequested_ = true;
  }
  if (closeRequested_) Application::Quit();  // raises quitting once, before the host stops
  if (Application::QuitRequested()) return false;
  UpdateScreen();

  uint64_t now = SDL_GetPerformanceCounter();
  double dt = static_cast<double>(now - lastCounter_) / static_cast<double>(SDL_GetPerformanceFrequency());
  lastCounter_ = now;
  Engine::Frame(options_.fixedDt > 0 ? options_.fixedDt : static_cast<float>(dt));  // clamped to Time::maximumDeltaTime inside
  const double swapStart = ThreadCpuMs();
  SDL_GL_SwapWindow(window_);
  frameCost_.driverCpuMs += ThreadCpuMs() - swapStart;
  ++framesRendered_;
  if (framesRendered_ == 1 && options_.firstFramePresented) {
    glFinish();  // the swap may still be queued in the driver
    options_.firstFramePresented();
  }

  bool lastFrame = options_.frames > 0 && framesRendered_ >= options_.frames;
  if (!options_.screenshot.empty() && lastFrame) {
    std::string err;
    if (!WritePng(capture_, options_.screenshot, err)) {
      error_ = err;
      screenshotFailed_ = true;
    } else {
      Log::Info("screenshot written to " + options_.screenshot.string());
    }
  }
  return !lastFrame && !Application::QuitRequested();
}

int WindowHost::Run() {
  screenshotFailed_ = false;
  while (Step()) {
  }
  if (closeRequested_ || !Application::QuitRequested()) Application::Quit();
  return screenshotFailed_ ? 1 : 0;
}

void WindowHost::RenderFrame() {
  fontAtlas_.Upload();
  UpdateScreen();
  drawList_.Clear();
  // A failing source or overlay loses its own part of the frame, never the frame itself
  // (an exception between NewFrame and Render would leave ImGui mid-frame).
  for (auto& source : drawSources_) Guarded([&] { source(drawList_); });
  renderer_.Render(drawList_, pixelWidth_, pixelHeight_);
  frameCost_ = {};
  frameCost_.drawCalls = renderer_.lastStats().drawCalls;
  frameCost_.driverCpuMs = renderer_.lastStats().submitCpuMs;

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  FeedTouchToImGui();
  ImGui::NewFrame();
  for (auto& overlay : overlays_) Guarded(overlay);
  ImGui::Render();
  const double overlayStart = ThreadCpuMs();
  glViewport(0, 0, pixelWidth_, pixelHeight_);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  const ImDrawData* overlay = ImGui::GetDrawData();
  for (int i = 0; i < overlay->CmdListsCount; ++i)
    for (const ImDrawCmd& cmd : overlay->CmdLists[i]->CmdBuffer) frameCost_.overlayDrawCalls += cmd.UserCallback ? 0 : 1;
  frameCost_.drawCalls += frameCost_.overlayDrawCalls;

  bool lastFrame = options_.frames > 0 && framesRendered_ + 1 >= options_.frames;
  if (captureNext_ || (!options_.screenshot.empty() && lastFrame)) {
    capture_ = ReadFramebuffer(pixelWidth_, pixelHeight_);
    captureNext_ = false;
  }
  frameCost_.driverCpuMs += ThreadCpuMs() - overlayStart;
}

}  // namespace engine::window
