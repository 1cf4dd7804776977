/*
 * Logs sound requests without producing any sound, and holds the backend the process uses. Play,
 * Stop and SetVolume maintain a list with at most one entry per voice. The queries work from that
 * list or from the event log, comparing against the unscaled clock when asked, so no per-frame
 * update is needed.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>

#include "engine/AudioListener.h"
#include "engine/Time.h"

namespace engine {

float AudioBackend::EffectiveVolume(float sourceVolume) {
  // Each factor is clamped before multiplying: a source at 2 with the master at 0.5 gives 0.5, not
  // 1.
  return std::clamp(sourceVolume, 0.0f, 1.0f) * std::clamp(AudioListener::volume, 0.0f, 1.0f);
}

void HeadlessAudioBackend::Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  // Replacing the voice's entry this way logs no Stop event for the clip that was cut off.
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
  const double now = Time::unscaledTimeAsDouble;
  voices_.push_back({voice, now, clip.length, loop, volume});
  events_.push_back({Event::Kind::Play, voice, clip.name, volume, EffectiveVolume(volume), now});
}

void HeadlessAudioBackend::Stop(VoiceId voice) {
  // A clip that has run out keeps its entry, so stopping it still logs a Stop; an unknown voice
  // logs nothing.
  auto it = std::find_if(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice; });
  if (it == voices_.end()) return;
  events_.push_back({Event::Kind::Stop, voice, {}, it->volume, EffectiveVolume(it->volume), Time::unscaledTimeAsDouble});
  voices_.erase(it);
}

void HeadlessAudioBackend::SetVolume(VoiceId voice, float volume) {
  for (Voice& v : voices_)
    if (v.id == voice) v.volume = volume;
}

bool HeadlessAudioBackend::IsPlaying(VoiceId voice) const {
  // A clip of length 2 started at 10 counts as playing until just before 12.
  for (const Voice& v : voices_)
    if (v.id == voice) return v.loop || v.length <= 0 || Time::unscaledTimeAsDouble < v.start + v.length;
  return false;
}

float HeadlessAudioBackend::VoiceVolume(VoiceId voice) const {
  for (const Voice& v : voices_)
    if (v.id == voice) return v.volume;
  return 0;
}

int HeadlessAudioBackend::PlayCount(const std::string& clip) const {
  return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.kind == Event::Kind::Play && e.clip == clip; }));
}

namespace {
std::unique_ptr<AudioBackend>& Installed() {
  // Never freed: sources destroyed during static destruction still stop their voices.
  static auto* b = new std::unique_ptr<AudioBackend>(std::make_unique<HeadlessAudioBackend>());
  return *b;
}
}  // namespace

AudioBackend& Audio::backend() { return *Installed(); }

void Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
  Installed() = backend ? std::move(backend) : std::make_unique<HeadlessAudioBackend>();
}

HeadlessAudioBackend* Audio::headless() { return dynamic_cast<HeadlessAudioBackend*>(Installed().get()); }

VoiceId Audio::NewVoice() {
  // Ids count up from 1 and are not reused when a voice stops.
  static VoiceId next = 1;
  return next++;
}

}  // namespace engine
