/*
 * Keeps a list of open SDL game controllers and sends each haptic pattern to all of them. The
 * constructor and device-added events fill the list through OpenAll, and removal events shrink it.
 */
#include "engine/window/ControllerRumble.h"

#include <algorithm>

#include "engine/Log.h"

namespace engine::window {

ControllerRumble::ControllerRumble() {
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) Log::Info(std::string("no game controllers (") + SDL_GetError() + "); haptics are off");
  OpenAll();
}

ControllerRumble::~ControllerRumble() {
  // The handles have to be closed while the subsystem they belong to is still running.
  for (auto* c : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void ControllerRumble::OpenAll() {
  if (!started_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Device indices shift as controllers come and go, so the instance ID tells whether one is
    // already open; a second entry would rumble it twice.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool open = std::any_of(controllers_.begin(), controllers_.end(), [&](SDL_GameController* c) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
    if (open) continue;
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
  }
}

void ControllerRumble::Handle(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) OpenAll();
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    std::erase_if(controllers_, [&](SDL_GameController* c) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != e.cdevice.which) return false;
      SDL_GameControllerClose(c);
      return true;
    });
  }
}

void ControllerRumble::Play(HapticPreset, const HapticPattern& pattern) {
  auto motor = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
  Uint32 ms = static_cast<Uint32>(std::max(pattern.seconds, 0.0f) * 1000.0f);
  // Counts per controller that accepts the rumble, so one impact on two controllers can add 2.
  for (auto* c : controllers_)
    if (SDL_GameControllerRumble(c, motor(pattern.lowFrequency), motor(pattern.highFrequency), ms) == 0) ++played_;
}

}  // namespace engine::window
