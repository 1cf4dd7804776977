#pragma once
// Plays clips through one voice. Play starts the current clip from its beginning on every
// call, cutting off what was playing; the volume is read at that moment and again each frame,
// so changing it while a clip plays takes effect at once. Disabling the source stops it.
#include "engine/Component.h"
#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioSource : public Behaviour {
 public:
  ENGINE_COMPONENT(AudioSource, Behaviour, clip, volume, loop, mute, playOnAwake)
  AudioSource();
  ~AudioSource() override;

  Ref<AudioClip> clip;
  float volume = 1;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  VoiceId voice() const { return voice_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  static void PushVolumes();
  float Heard() const { return mute ? 0.0f : volume; }
  VoiceId voice_;
  float pushedVolume_ = -1;
  bool playRequested_ = false;  // Play was called and Stop has not been since
};

}  // namespace engine
