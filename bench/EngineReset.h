#pragma once
// Puts the engine's process-wide state back to a fresh start between benchmark runs that load
// the real assets: scenes, assets, the container, input, the interface, the clocks.
#include "engine/Assets.h"
#include "engine/Container.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/audio/AudioBackend.h"
#include "engine/input/Input.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"

namespace benchutil {

inline void ResetEngine() {
  engine::Tweens::KillAll();
  engine::SceneManager::ResetAll();
  engine::Assets::UnloadAll();
  engine::Container::Current().Clear();
  engine::Input::Reset();
  engine::EventSystem::Reset();
  engine::Audio::SetBackend(nullptr);
  engine::Time::Reset();
  engine::Time::timeScale = 1.0f;
}

}  // namespace benchutil
