#pragma once
// Plays the game's short sounds through one source while sound is switched on. One global
// instance: a second manager removes itself.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "ui/SettingController.h"
#include "ui/SoundType.h"

namespace Project::Zarnick {

class AudioManager : public engine::MonoBehaviour {
  ENGINE_COMPONENT(AudioManager, engine::MonoBehaviour, SettingController, PlayerPressButtonAudioClip, ButtonMoveStartAudioClip,
                   ButtonJumpCollectableSocketAudioClip, ButtonBulletToPoolAudioClip, AudioSource, numberBulletSpawnVolume)

  static inline engine::Ref<AudioManager> Instance;

  engine::Ref<Project::Zarnick::SettingController> SettingController;
  engine::Ref<engine::AudioClip> PlayerPressButtonAudioClip;
  engine::Ref<engine::AudioClip> ButtonMoveStartAudioClip;
  engine::Ref<engine::AudioClip> ButtonJumpCollectableSocketAudioClip;
  engine::Ref<engine::AudioClip> ButtonBulletToPoolAudioClip;
  engine::Ref<engine::AudioSource> AudioSource;
  float numberBulletSpawnVolume = 1.0f;

  void Awake() override;
  // A new request restarts the one source, cutting off a clip still playing.
  void OnPlayAudioClip(SoundType targetAudioType);
};

}  // namespace Project::Zarnick
