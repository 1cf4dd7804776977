#pragma once
// Opens a real window (the test runner provides a virtual display) on a clean scene.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Application.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/window/WindowHost.h"

namespace windowtest {

struct Rgb {
  int r, g, b;
};

inline Rgb PixelAt(const engine::window::Image& img, int x, int y) {
  const uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2]};
}

// Which of the three channels clearly dominates, or 'n' for none (grey, white, black).
inline char Dominant(Rgb c) {
  if (c.r > c.g + 40 && c.r > c.b + 40) return 'r';
  if (c.g > c.r + 40 && c.g > c.b + 40) return 'g';
  if (c.b > c.r + 40 && c.b > c.g + 25) return 'b';
  return 'n';
}

inline std::ostream& operator<<(std::ostream& os, Rgb c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// The GL driver is loaded and unloaded by SDL with the window; memory its globals still hold
// at unload then shows as leaks with stacks that cannot be named (and so not suppressed).
// Keeping every library that is loaded now mapped until exit keeps such memory reachable.
inline void PinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a display every test here would fail inside its drawing, far from the cause.
    ASSERT_TRUE(DisplayGiven()) << "no display to open a window on: run under xvfb-run -a (scripts/test gives one)";
    engine::SceneManager::ResetAll();
    engine::Time::Reset();
    engine::Application::ResetQuit();
  }
  void TearDown() override {
    host.Close();
    engine::SceneManager::ResetAll();
    engine::Application::ResetQuit();
  }
  static bool DisplayGiven() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
      if (const char* v = std::getenv(name); v && *v) return true;
    return false;
  }
  // Opens the window or fails the test with the reason. A fatal failure inside a helper only
  // leaves the helper: call it as ASSERT_NO_FATAL_FAILURE(OpenOrFail()).
  void OpenOrFail(engine::window::WindowOptions options = {}) {
    options.vsync = false;
    ASSERT_TRUE(host.Open(options)) << host.error();
    PinLoadedLibraries();
  }
  // A camera at `eye` looking at `target`, filling the window.
  static engine::window::DrawView LookAt(glm::vec3 eye, glm::vec3 target, float aspect, float fovDeg = 50.0f) {
    engine::window::DrawView v;
    v.view = glm::lookAtLH(eye, target, glm::vec3(0, 1, 0));
    v.projection = glm::perspectiveLH_NO(glm::radians(fovDeg), aspect, 0.1f, 500.0f);
    v.position = eye;
    v.forward = glm::normalize(target - eye);
    return v;
  }
  // World point -> image pixel (top-left origin) for a full-window view.
  static glm::ivec2 Project(const engine::window::DrawView& v, glm::vec3 p, int w, int h) {
    glm::vec4 c = v.projection * v.view * glm::vec4(p, 1.0f);
    glm::vec2 ndc = glm::vec2(c) / c.w;
    return {static_cast<int>((ndc.x * 0.5f + 0.5f) * static_cast<float>(w)),
            static_cast<int>((1.0f - (ndc.y * 0.5f + 0.5f)) * static_cast<float>(h))};
  }

  engine::window::WindowHost host;
};

}  // namespace windowtest
