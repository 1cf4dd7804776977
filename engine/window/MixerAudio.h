#pragma once
// Sound through SDL2_mixer. Each engine voice gets a mixer channel while it plays; clips load
// from their WAV file when they have one, else play the synthesized sound their name stands
// for. Opening fails without a sound device (a server, CI) unless a driver is forced
// (SDL_AUDIODRIVER=dummy or disk); DeferredAudio.h keeps the game going silently then.
#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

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

 private:
  MixerAudioBackend() = default;
  Mix_Chunk* ChunkFor(const std::filesystem::path& path, const std::string& name);
  static int Scale(float volume);

  struct Voice {
    int channel = -1;
    float volume = 1.0f;
    Mix_Chunk* chunk = nullptr;
  };
  std::map<VoiceId, Voice> voices_;
  std::map<std::string, Mix_Chunk*> fileChunks_;    // by resolved path
  std::map<SynthSound, Mix_Chunk*> synthChunks_;
  std::map<SynthSound, std::vector<int16_t>> synthPcm_;  // the mixer plays these in place
  int frequency_ = 44100;
  Uint16 format_ = AUDIO_S16SYS;
  int channels_ = 2;
  float lastMaster_ = -1.0f;
  bool dummy_ = false;
  std::string driverName_;
};

}  // namespace engine::window
