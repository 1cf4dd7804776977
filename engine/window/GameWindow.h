#pragma once
// The window the game plays in: a window host with every windowed backend installed (scene and
// particle drawing, world-space and overlay interface, debug console, SDL2_mixer sound,
// controller rumble), behind the module's session interface. The window tests and benchmarks
// use it directly; the program reaches it through the module's entry point.
#include <memory>
#include <string>

#include "engine/window/UiPainter.h"
#include "engine/window/WindowHost.h"
#include "engine/window/WindowModule.h"

namespace engine::window {

class AudioDevice;
class ControllerRumble;

class GameWindow final : public WindowedSession {
 public:
  // Null with a one-line reason in `error` when the window cannot be opened.
  static std::unique_ptr<GameWindow> Open(const WindowedOptions& settings, std::string& error);
  ~GameWindow() override;
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  int pixelWidth() const override { return host_.pixelWidth(); }
  int pixelHeight() const override { return host_.pixelHeight(); }
  int Run() override { return host_.Run(); }
  const std::string& error() const override { return host_.error(); }

  WindowHost& host() { return host_; }

 private:
  GameWindow() = default;
  WindowHost host_;
  DebugConsole console_;
  bool scripted_ = false;
  std::shared_ptr<AudioDevice> audio_;
};

// The module as the entry point hands it out.
WindowModule& GameWindowModule();

}  // namespace engine::window
