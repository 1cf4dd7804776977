/*
 * Drives one backend voice per source and keeps its volume current. Enabled sources sit in a
 * shared list; a late-update hook, installed when the first source is enabled, walks it, sends the
 * volumes that changed and then updates the backend once. Play and Stop keep playRequested_ in
 * step with what was asked of the voice, and the hook skips sources without it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/GameObject.h"  // reference codecs
#include "engine/Log.h"

namespace engine {

ENGINE_REGISTER_TYPE(AudioSource)

namespace {
std::vector<AudioSource*>& EnabledSources() {
  // Never freed: components destroyed during static destruction still remove themselves.
  static auto* list = new std::vector<AudioSource*>();
  return *list;
}
}  // namespace

AudioSource::AudioSource() : voice_(Audio::NewVoice()) {}

AudioSource::~AudioSource() {
  std::erase(EnabledSources(), this);
  if (playRequested_) Audio::backend().Stop(voice_);
}

void AudioSource::PushVolumes() {
  for (AudioSource* s : EnabledSources())
    if (s->playRequested_ && s->Heard() != s->pushedVolume_) {
      s->pushedVolume_ = s->Heard();
      Audio::backend().SetVolume(s->voice_, s->pushedVolume_);
    }
  Audio::backend().Update();
}

void AudioSource::OnEnable() {
  // Volume changes and the backend's own per-frame work, after the frame's updates.
  static const bool hooked [[maybe_unused]] =
      (Engine::AddStageHook(FrameStage::LateUpdate, &AudioSource::PushVolumes, 100), true);
  EnabledSources().push_back(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  std::erase(EnabledSources(), this);
  Stop();
}

void AudioSource::Play() {
  const AudioClip* c = clip.get();
  if (!c) return;
  if (!enabledInLifecycle()) {
    Log::Warning("AudioSource: cannot play a disabled audio source", this);
    return;
  }
  // Remembering the volume sent here spares PushVolumes a second send until the heard volume
  // changes.
  pushedVolume_ = Heard();
  Audio::backend().Play(voice_, *c, pushedVolume_, loop);
  playRequested_ = true;
}

void AudioSource::Stop() {
  if (!playRequested_) return;
  playRequested_ = false;
  Audio::backend().Stop(voice_);
}

// playRequested_ stays true after a clip runs out, so the backend has to say whether the voice
// still sounds.
bool AudioSource::isPlaying() const { return playRequested_ && Audio::backend().IsPlaying(voice_); }

}  // namespace engine
