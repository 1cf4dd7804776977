// The game in a real window (the test runner provides a virtual display): the "hold and drag"
// hint is on the screen until the first touch, the HUD moves with the safe area, and hiding
// the window pauses the game until it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/GameWindow.h"
#include "flow/GameBoot.h"
#include "player/PlayerMovement.h"
#include "ui/FirstTouchHint.h"
#include "ui/UIManager.h"

namespace {

using namespace Project::Zarnick;

struct Box {
  int count = 0, minX = 1 << 30, minY = 1 << 30;
};

// Pixels of the hint's hand (its light skin tone) and of the coin icon's gold, in image
// pixels from the top-left, within the given rows.
Box Find(const engine::window::Image& img, bool hand, int fromY, int toY) {
  Box b;
  for (int y = std::max(0, fromY); y < std::min(img.height, toY); ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      const bool hit = hand ? (p[0] > 235 && p[1] > 205 && p[1] < 235 && p[2] > 165 && p[2] < 205)
                            : (p[0] > 235 && p[1] > 160 && p[1] < 215 && p[2] < 90);
      if (!hit) continue;
      ++b.count;
      b.minX = std::min(b.minX, x);
      b.minY = std::min(b.minY, y);
    }
  return b;
}

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
    dataDir = std::filesystem::temp_directory_path() / ("zarnick-window-game-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::window::WindowedOptions options;
    options.vsync = false;
    options.fixedDt = 1.0f / 60.0f;
    std::string error;
    window = engine::window::GameWindow::Open(options, error);
    ASSERT_NE(window, nullptr) << error;
    ASSERT_TRUE(BootGame({}, error)) << error;
  }
  void TearDown() override {
    ShutdownGame();
    window.reset();
    ::unsetenv("SDL_AUDIODRIVER");
    engine::Application::ResetQuit();
    std::filesystem::remove_all(dataDir);
  }
  engine::window::WindowHost& host() { return window->host(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(host().Step());
  }
  const engine::window::Image& Shot() {
    host().CaptureNextFrame();
    Frames(1);
    return host().lastCapture();
  }
  void Push(SDL_Event e) {
    e.window.windowID = SDL_GetWindowID(host().sdlWindow());
    SDL_PushEvent(&e);
  }
  void PushWindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    Push(e);
  }
  void Click(int x, int y) {
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(host().sdlWindow());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
      Frames(2);
    }
  }

  std::filesystem::path dataDir;
  std::unique_ptr<engine::window::GameWindow> window;
};

TEST_F(GameWindowTest, HintUntilTheFirstTouchHudInTheSafeAreaAndAPauseWhileHidden) {
  Frames(10);
  const int h = host().pixelHeight(), w = host().pixelWidth();
  ASSERT_GT(h, 0);
  // Before the first touch: the hand of the hint is on the screen, the coin at the top-left.
  {
    const auto& img = Shot();
    EXPECT_GT(Find(img, true, h / 2, h).count, 300) << "the hint's hand";
    Box coin = Find(img, false, 0, h / 5);
    ASSERT_GT(coin.count, 100);
    EXPECT_LT(coin.minY, 60);
    EXPECT_LT(coin.minX, 60);
  }

  // A notch: the HUD moves inside the safe area within the watcher's second.
  engine::Screen::safeArea = engine::Rect(50, 100, static_cast<float>(w - 100), static_cast<float>(h - 300));
  auto* ui = engine::FindObjectOfType<UIManager>();
  ASSERT_NE(ui, nullptr);
  auto* panel = ui->moneyIcon->parent()->gameObject()->GetComponent<engine::RectTransform>();
  for (int i = 0; i < 2000 && panel->WorldRect().y + panel->WorldRect().height > h - 200; ++i) Frames(1);
  {
    const engine::Rect r = panel->WorldRect();
    EXPECT_GE(r.x, 50.0f);
    EXPECT_LE(r.y + r.height, static_cast<float>(h - 200));
    const auto& img = Shot();
    Box coin = Find(img, false, 0, h / 2);
    ASSERT_GT(coin.count, 100);
    EXPECT_GT(coin.minY, 200) << "the coin follows the safe area's top";
    EXPECT_GT(coin.minX, 50);
  }

  // The first touch, on the road: the hint goes, the run starts.
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(runner, nullptr);
  Click(w / 2, h / 2);
  Frames(20);
  EXPECT_FALSE(runner->firstTouch);
  EXPECT_LT(Find(Shot(), true, h / 2, h).count, 40) << "no hint after the first touch";
  EXPECT_FALSE(engine::FindObjectOfType<FirstTouchHint>(true)->hint->activeSelf());

  // Minimised: the game stands still until the window is restored.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frames(2);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  const float z = runner->transform()->position().z;
  Frames(30);
  EXPECT_EQ(runner->transform()->position().z, z);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frames(30);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_GT(runner->transform()->position().z, z);

  // Hidden for real, and shown again.
  SDL_HideWindow(host().sdlWindow());
  Frames(5);
  const bool hiddenSeen = engine::Time::timeScale == 0.0f;
  SDL_ShowWindow(host().sdlWindow());
  Frames(5);
  if (hiddenSeen) EXPECT_EQ(engine::Time::timeScale, 1.0f);
}

}  // namespace
