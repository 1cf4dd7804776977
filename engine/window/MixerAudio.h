#pragma once
// Sound on SDL's audio device, mixed here: each engine voice gets one of a few channels while it
// plays; clips load from their WAV file when they have one, else play the synthesized sound
// their name stands for. Every sound is converted once, when loaded, to the device's format
// (44.1 kHz stereo 16-bit, which SDL keeps whatever the hardware does), so the mixing is a sum
// of samples at their channels' volumes. Opening fails without a sound device (a server, CI)
// unless a driver is forced (SDL_AUDIODRIVER=dummy or disk); DeferredAudio.h keeps the game
// going silently then. (The mixing library SDL offers pulled some thirty libraries into the
// window's start for the WAV files alone.)
#include <SDL.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/window/ClipSynth.h"

namespace engine::window {

class MixerAudioBackend : public AudioBackend {
 public:
  // Opens the device; null (with the reason in `error`) when not even the dummy driver opens.
  static std::unique_ptr<MixerAudioBackend> Open(std::string& error);
  ~MixerAudioBackend() override;

  void Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void Update() override;
  // Play by what a clip names: its resolved file (may be empty) and its name (which picks
  // the built-in sound standing in when the file is missing or unreadable).
  void PlayFile(VoiceId voice, const std::filesystem::path& path, const std::string& name, float volume, bool loop);
  void StopAll();

  bool onDummyDriver() const { return dummy_; }
  const std::string& driver() const { return driverName_; }

  static constexpr int kFrequency = 44100;
  static constexpr int kChannels = 2;  // interleaved stereo

 private:
  MixerAudioBackend() = default;
  // Samples in the device's format; shared by every channel playing it.
  using Sound = std::vector<int16_t>;
  const Sound* SoundFor(const std::filesystem::path& path, const std::string& name);
  static int Scale(float volume);
  static void Mix(void* self, Uint8* stream, int bytes);  // on SDL's audio thread

  // A channel belongs to the audio thread while it plays; the game's side changes one only
  // with the device locked.
  struct Channel {
    const Sound* sound = nullptr;  // null: free
    size_t position = 0;           // next sample
    bool loop = false;
    int volume = SDL_MIX_MAXVOLUME;
    VoiceId voice = 0;
  };
  std::array<Channel, 16> channels_{};
  SDL_AudioDeviceID device_ = 0;
  std::map<VoiceId, float> volumes_;  // each voice's own volume, before the master's
  std::map<std::string, std::unique_ptr<Sound>> fileSounds_;  // by resolved path; null: unplayable
  std::map<SynthSound, Sound> synthSounds_;
  float lastMaster_ = -1.0f;
  bool dummy_ = false;
  std::string driverName_;
};

}  // namespace engine::window
