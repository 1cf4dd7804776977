// The game in a real window (the test runner provides a virtual display): the "hold and drag"
// hint is on the screen until the first touch, the HUD moves with the safe area, and hiding
// the window pauses the game until it is back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/GameWindow.h"
#include "engine/window/Screenshot.h"
#include "flow/GameBoot.h"
#include "player/PlayerMovement.h"
#include "ui/FirstTouchHint.h"
#include "ui/UIManager.h"
#include "window/WindowFixture.h"

namespace {

using namespace Project::Zarnick;

// Image pixels (top-left origin) of an interface element as it is laid out now.
struct PixelRect {
  int x0, y0, x1, y1;
};
PixelRect OnImage(const engine::RectTransform* rt, int imageHeight) {
  const engine::Rect r = rt->WorldRect();
  return {static_cast<int>(r.x), imageHeight - static_cast<int>(r.y + r.height), static_cast<int>(r.x + r.width),
          imageHeight - static_cast<int>(r.y)};
}

// The share of a rectangle's pixels that are the hint hand's light skin tone (`skin`) or the
// coin icon's gold.
float Share(const engine::window::Image& img, PixelRect r, bool skin) {
  int hits = 0, all = 0;
  for (int y = std::max(0, r.y0); y < std::min(img.height, r.y1); ++y)
    for (int x = std::max(0, r.x0); x < std::min(img.width, r.x1); ++x) {
      const uint8_t* p = img.At(x, y);
      ++all;
      if (skin ? (p[0] > 235 && p[1] > 200 && p[1] < 240 && p[2] > 160 && p[2] < 210)
               : (p[0] > 200 && p[1] > 110 && p[2] < 130 && p[0] > p[2] + 100))
        ++hits;
    }
  return all ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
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
    windowtest::PinLoadedLibraries();  // the GL driver's memory stays reachable, as in the window tests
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
  auto* ui = engine::FindObjectOfType<UIManager>();
  auto* hint = engine::FindObjectOfType<FirstTouchHint>(true);
  ASSERT_TRUE(ui && hint && hint->hand);
  auto* coin = ui->moneyIcon->gameObject()->GetComponent<engine::RectTransform>();
  ASSERT_NE(coin, nullptr);

  // Before the first touch: the hand of the hint is on the screen, the coin at the top-left.
  const PixelRect coinBefore = OnImage(coin, h);
  EXPECT_LT(coinBefore.y0, 60);
  EXPECT_LT(coinBefore.x0, 60);
  {
    const auto& img = Shot();
    EXPECT_GT(Share(img, OnImage(hint->hand, h), true), 0.2f) << "the hint's hand";
    EXPECT_GT(Share(img, coinBefore, false), 0.4f) << "the coin icon";
  }

  // A notch: the HUD moves inside the safe area within the watcher's second.
  engine::Screen::safeArea = engine::Rect(50, 100, static_cast<float>(w - 100), static_cast<float>(h - 300));
  for (int i = 0; i < 2000 && OnImage(coin, h).y0 < 200; ++i) Frames(1);
  {
    const PixelRect moved = OnImage(coin, h);
    EXPECT_GE(moved.y0, 200) << "the coin follows the safe area's top";
    EXPECT_GE(moved.x0, 50);
    const auto& img = Shot();
    EXPECT_GT(Share(img, moved, false), 0.4f) << "drawn where it now is";
    EXPECT_LT(Share(img, coinBefore, false), 0.1f) << "and no longer where it was";
  }

  // The first touch, on the road: the hint goes, the run starts.
  auto* runner = engine::FindObjectOfType<PlayerMovement>();
  ASSERT_NE(runner, nullptr);
  const PixelRect handWas = OnImage(hint->hand, h);
  Click(w / 2, h / 2);
  Frames(20);
  EXPECT_FALSE(runner->firstTouch);
  EXPECT_FALSE(hint->hint->activeSelf());
  EXPECT_LT(Share(Shot(), handWas, true), 0.05f) << "no hint after the first touch";

  // Minimised: the game stands still until the window is restored.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frames(3);
  EXPECT_EQ(engine::Time::timeScale, 0.0f);
  const float z = runner->transform()->position().z;
  Frames(30);
  EXPECT_EQ(runner->transform()->position().z, z);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frames(30);
  EXPECT_EQ(engine::Time::timeScale, 1.0f);
  EXPECT_GT(runner->transform()->position().z, z);
}

// The program's order: the window starts opening on its own thread, the game boots meanwhile
// on this one, then the window is finished. The boot sees the screen that was asked for; a
// window that cannot open leaves nothing of itself installed.
class GameWindowOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run (scripts/test does)";
    display = std::getenv("DISPLAY");
    dataDir = std::filesystem::temp_directory_path() / ("zarnick-window-opening-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::Application::SetPersistentDataPath(dataDir);
    engine::Assets::SetRoot(ZARNICK_TEST_ASSETS);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    options.vsync = false;
    options.fixedDt = 1.0f / 60.0f;
    options.size = std::make_pair(360, 640);
  }
  void TearDown() override {
    ShutdownGame();
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("SDL_VIDEODRIVER");
    ::unsetenv("SDL_AUDIODRIVER");
    engine::Application::ResetQuit();
    std::filesystem::remove_all(dataDir);
  }
  std::string display;
  std::filesystem::path dataDir;
  engine::window::WindowedOptions options;
};

TEST_F(GameWindowOpening, TheGameBootsBesideTheOpeningWindowAndPlaysInIt) {
  std::string error;
  std::unique_ptr<engine::window::GameWindow> window = engine::window::GameWindow::StartOpening(options, error);
  ASSERT_NE(window, nullptr) << error;
  EXPECT_EQ(engine::Screen::width, 360);
  EXPECT_EQ(engine::Screen::height, 640);
  EXPECT_EQ(engine::window::WindowHost::Current(), nullptr) << "the engine has no window before it is finished";
  EXPECT_EQ(engine::Audio::headless(), nullptr) << "sounds of the boot wait for the device";
  ASSERT_TRUE(BootGame({}, error)) << error;
  ASSERT_TRUE(window->FinishOpening(error)) << error;
  windowtest::PinLoadedLibraries();
  EXPECT_EQ(engine::window::WindowHost::Current(), &window->host());
  EXPECT_EQ(window->pixelWidth(), 360);
  EXPECT_EQ(window->pixelHeight(), 640);
  EXPECT_EQ(engine::Screen::width, 360);

  // It plays at that size: the hint's hand is drawn where the interface laid it out.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(window->host().Step());
  auto* hint = engine::FindObjectOfType<FirstTouchHint>(true);
  ASSERT_TRUE(hint && hint->hand);
  window->host().CaptureNextFrame();
  ASSERT_TRUE(window->host().Step());
  const engine::window::Image& img = window->host().lastCapture();
  ASSERT_EQ(img.width, 360);
  ASSERT_EQ(img.height, 640);
  EXPECT_GT(Share(img, OnImage(hint->hand, img.height), true), 0.2f);
  window.reset();
}

TEST_F(GameWindowOpening, NoXServerIsReportedBeforeTheBootAndLeavesNothingInstalled) {
  ::setenv("DISPLAY", ":65531", 1);  // no server there
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  std::string error;
  std::unique_ptr<engine::window::GameWindow> window = engine::window::GameWindow::StartOpening(options, error);
  EXPECT_EQ(window, nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  EXPECT_EQ(engine::window::WindowHost::Current(), nullptr);
  EXPECT_NE(engine::Audio::headless(), nullptr) << "no sound backend waiting for a device that never opens";

  // The display back: the next window opens and finishes as usual.
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("SDL_VIDEODRIVER");
  window = engine::window::GameWindow::Open(options, error);
  ASSERT_NE(window, nullptr) << error;
  windowtest::PinLoadedLibraries();
  EXPECT_EQ(engine::window::WindowHost::Current(), &window->host());
  window.reset();
  EXPECT_EQ(engine::window::WindowHost::Current(), nullptr);
}

}  // namespace
