#pragma once
// The windowed mode of the program: opens the window, installs the windowed backends
// (renderer, interface drawing, sound, rumble, pointer input, debug console), boots the game
// and runs the frame loop until the window closes.
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "engine/Rect.h"
#include "flow/GameBoot.h"

namespace zarnick::app {

struct WindowedSettings {
  int frames = 0;
  std::filesystem::path screenshot;
  std::optional<engine::Rect> safeAreaInsets;  // x: left, y: bottom, width: right, height: top
  // Called every frame right before the frame's input is sampled (the bot's turn). With it the
  // window runs scripted: its own pointer, touch and focus events never reach the game, and
  // every frame advances the clocks by exactly 1/60 s, paced to real time, so a scripted run
  // plays the same in the window as headless.
  std::function<void()> beforeFrame;
  // Called after the last frame, before the game shuts down (the bot's summary).
  std::function<void()> afterRun;
  // Called once, when the first frame has been presented.
  std::function<void()> firstFramePresented;
  // Drawable size in pixels to ask for (a replay asks for the screen it was recorded on).
  std::optional<std::pair<int, int>> size;
};

// Exit code: 0 clean, 1 game or screenshot failure, 2 no display.
int RunWindowed(const WindowedSettings& settings, const Project::Zarnick::BootSettings& boot);

}  // namespace zarnick::app
