#pragma once
// The window the game plays in: a window host with every windowed backend installed (scene and
// particle drawing, world-space and overlay interface, debug console, mixed sound,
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
  // Null with a one-line reason in `error` when the window cannot be opened. The same as
  // StartOpening followed by FinishOpening.
  static std::unique_ptr<GameWindow> Open(const WindowedOptions& settings, std::string& error);
  // Starts opening the window on a thread of its own (see WindowHost::StartOpening) and sets
  // what the game's boot may rely on meanwhile: the screen size asked for and a sound backend
  // that keeps its requests. Null with the reason when there is no display at all.
  static std::unique_ptr<GameWindow> StartOpening(const WindowedOptions& settings, std::string& error);
  bool FinishOpening(std::string& error) override;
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
  bool finished_ = false;
  std::shared_ptr<AudioDevice> audio_;
};

// The module as the entry point hands it out.
WindowModule& GameWindowModule();

}  // namespace engine::window
