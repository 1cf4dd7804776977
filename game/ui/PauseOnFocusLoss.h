#pragma once
// Pauses the game while its window is hidden, minimised or out of focus, and resumes it when
// the window comes back, through the core library's pause path: its pause and focus lists
// call this component, which sets the library's pause (time scale and master volume to zero,
// restored as they were). A pause for both reasons lasts until both have ended.
#include "QuorApp.h"
#include "engine/Component.h"
#include "engine/async/Task.h"

namespace Project::Zarnick {

class PauseOnFocusLoss : public engine::MonoBehaviour {
  ENGINE_COMPONENT(PauseOnFocusLoss, engine::MonoBehaviour, ListOrder)

  int ListOrder = 10;  // after the library's own handlers

  void OnEnable() override;
  void OnDisable() override;

  engine::Task<void> OnPause(bool paused);
  engine::Task<void> OnFocus(bool hasFocus);
  bool paused() const { return paused_; }

 private:
  void Apply();
  bool hidden_ = false;
  bool unfocused_ = false;
  bool paused_ = false;
};

}  // namespace Project::Zarnick
