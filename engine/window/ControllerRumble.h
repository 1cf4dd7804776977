#pragma once
// Haptic impacts as game-controller rumble. Controllers are opened as they are attached;
// without one every impact is simply dropped.
#include <SDL.h>

#include <vector>

#include "engine/haptics/Haptics.h"

namespace engine::window {

class ControllerRumble : public HapticBackend {
 public:
  ControllerRumble();
  ~ControllerRumble() override;
  void Play(HapticPreset preset, const HapticPattern& pattern) override;
  // Device added / removed events from the window host's event pump.
  void Handle(const SDL_Event& e);
  int controllerCount() const { return static_cast<int>(controllers_.size()); }
  int impactsPlayed() const { return played_; }

 private:
  void OpenAll();
  std::vector<SDL_GameController*> controllers_;
  bool started_ = false;
  int played_ = 0;
};

}  // namespace engine::window
