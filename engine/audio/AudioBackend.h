#pragma once
// Where sound goes. One backend serves the process: the headless one by default (it records
// what was played, for tests and the bot); the windowed host installs the mixing one.
//
// Each AudioSource is one voice: Play on a voice cuts off whatever that voice was playing and
// starts the clip from its beginning. Volumes given to the backend are the source's (0..1);
// the backend multiplies them by the listener's master volume (AudioListener::volume) when it
// starts a clip and again whenever the master volume changes (it looks once per frame, in
// Update).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

using VoiceId = uint64_t;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual void Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetVolume(VoiceId voice, float volume) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  // Once per frame, after the updates.
  virtual void Update() {}

  // Source volume x master volume, each clamped to 0..1: what the listener hears.
  static float EffectiveVolume(float sourceVolume);
};

// Records every request; a voice counts as playing until stopped, replaced, or its clip's
// length has passed on the engine's unscaled clock (for ever when the length is unknown or it
// loops).
class HeadlessAudioBackend : public AudioBackend {
 public:
  struct Event {
    enum class Kind { Play, Stop } kind;
    VoiceId voice;
    std::string clip;        // asset name
    float volume;            // the source's
    float effectiveVolume;   // with the master volume at that moment
    double time;             // unscaled seconds
  };

  void Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

  // The most recent requests (a long headless run keeps only the last few thousand).
  const std::vector<Event>& events() const { return events_; }
  int PlayCount(const std::string& clip) const;  // every play of the clip since Clear
  void Clear() {
    events_.clear();
    playCounts_.clear();
  }
  float VoiceVolume(VoiceId voice) const;  // the source volume last set on the voice

 private:
  struct Voice {
    VoiceId id;
    double start;
    float length;
    bool loop;
    float volume;
  };
  void Record(Event e);
  std::vector<Voice> voices_;
  std::vector<Event> events_;
  std::map<std::string, int> playCounts_;
};

class Audio {
 public:
  static AudioBackend& backend();
  // Installs the backend (null: back to a fresh headless one). Voices playing on the old one
  // are stopped first.
  static void SetBackend(std::unique_ptr<AudioBackend> backend);
  // The installed backend when it is the headless one, else none.
  static HeadlessAudioBackend* headless();
  static VoiceId NewVoice();
};

}  // namespace engine
