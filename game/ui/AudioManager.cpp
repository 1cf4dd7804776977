/*
 * Maps a sound type to its clip and plays it on one shared source. The sound switch is read on
 * each request, so a change applies from the next sound on.
 */
#include "ui/AudioManager.h"

#include "engine/SceneManager.h"

namespace Project::Zarnick {

ENGINE_REGISTER_TYPE(AudioManager)

void AudioManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(this);  // the component only; its object stays
    return;
  }
  Instance = this;
}

void AudioManager::OnPlayAudioClip(SoundType targetAudioType) {
  if (!SettingController || !SettingController->isSoundEnable) return;
  engine::AudioClip* clip = nullptr;
  switch (targetAudioType) {
    case SoundType::PlayerPressButton: clip = PlayerPressButtonAudioClip; break;
    case SoundType::ButtonMoveStart: clip = ButtonMoveStartAudioClip; break;
    case SoundType::ButtonJumpCollectableSocket: clip = ButtonJumpCollectableSocketAudioClip; break;
    case SoundType::ButtonBulletToPool: clip = ButtonBulletToPoolAudioClip; break;
    // Leaves before the source is touched, so an unlisted type does not cut off the clip now
    // playing.
    default: return;
  }
  if (!AudioSource) return;
  // One volume serves all four clips, despite the field's name.
  AudioSource->volume = numberBulletSpawnVolume;
  AudioSource->clip = clip;
  AudioSource->Play();
}

}  // namespace Project::Zarnick
