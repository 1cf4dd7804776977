/*
 * Plays the gate sound when the runner's trigger touches an object with one of two tags, and does
 * nothing while there is no GameSounds instance.
 */
#include "ui/RunnerContactSounds.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "targets/Gate.h"
#include "ui/GameSounds.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(RunnerContactSounds)

void RunnerContactSounds::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject* touched = other.gameObject();
  GameSounds* sounds = GameSounds::Instance.get();
  if (!sounds) return;
  if (touched->CompareTag("Gate")) {
    const Gate* gate = touched->GetComponent<Gate>();
    // A locked gate stays silent, as does a tagged object without a Gate component.
    if (gate && !gate->IsLock) sounds->Play(GameSound::Gate);
  } else if (touched->CompareTag("MiddleAreaStarterObj")) {
    sounds->Play(GameSound::Gate);
  }
}

}  // namespace Project::Zarnick
