#include "engine/window/MixerAudio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/AudioListener.h"
#include "engine/Log.h"
#include "engine/audio/AudioClip.h"

namespace engine::window {
namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints its probing errors straight to stderr on machines without a sound card. SDL
// loads libasound at run time, so its error hook is set the same way, if the library is there.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
}

bool OpenMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
  QuietAlsa();
  std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
  if (!OpenMixer()) {
    // No usable device: the caller keeps the game going without one (a silent driver would
    // cost a mixing thread and, at exit, two buffers' worth of draining for nothing).
    error = std::string("no sound device (") + SDL_GetError() + ")";
    return nullptr;
  }
  Mix_QuerySpec(&b->frequency_, &b->format_, &b->channels_);
  Mix_AllocateChannels(16);
  if (const char* d = SDL_GetCurrentAudioDriver()) b->driverName_ = d;
  b->dummy_ = b->driverName_ == "dummy";

  // The synthesized sounds are made once, converted to the device's format by SDL.
  for (SynthSound s : {SynthSound::Click, SynthSound::Pop, SynthSound::Thunk, SynthSound::Whoosh}) {
    std::vector<int16_t> mono = SynthesizeSound(s, 44100);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, 44100, b->format_, static_cast<Uint8>(b->channels_), b->frequency_) < 0)
      continue;
    cvt.len = static_cast<int>(mono.size() * sizeof(int16_t));
    std::vector<int16_t> buf(static_cast<size_t>(cvt.len) * static_cast<size_t>(std::max(cvt.len_mult, 1)) / sizeof(int16_t) + 8);
    std::memcpy(buf.data(), mono.data(), static_cast<size_t>(cvt.len));
    cvt.buf = reinterpret_cast<Uint8*>(buf.data());
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) continue;
    buf.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
    auto& pcm = b->synthPcm_[s] = std::move(buf);
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm.data()), static_cast<Uint32>(pcm.size() * sizeof(int16_t)));
    if (chunk) b->synthChunks_[s] = chunk;
  }
  return b;
}

MixerAudioBackend::~MixerAudioBackend() {
  Mix_HaltChannel(-1);
  for (auto& [k, c] : fileChunks_)
    if (c) Mix_FreeChunk(c);
  for (auto& [k, c] : synthChunks_) Mix_FreeChunk(c);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioBackend::Scale(float volume) {
  return static_cast<int>(std::lround(std::clamp(EffectiveVolume(volume), 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

Mix_Chunk* MixerAudioBackend::ChunkFor(const std::filesystem::path& path, const std::string& name) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
    auto it = fileChunks_.find(path.string());
    if (it == fileChunks_.end()) {
      Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
      if (!chunk)  // warned once; the built-in sound stands in from then on
        Log::Warning("sound " + path.string() + " cannot be played (" + Mix_GetError() + "); a built-in sound stands in");
      it = fileChunks_.emplace(path.string(), chunk).first;
    }
    if (it->second) return it->second;
  }
  auto it = synthChunks_.find(SoundForClipName(name));
  return it == synthChunks_.end() ? nullptr : it->second;
}

void MixerAudioBackend::Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  PlayFile(voice, clip.resolvedPath(), clip.name, volume, loop);
}

void MixerAudioBackend::PlayFile(VoiceId voice, const std::filesystem::path& path, const std::string& name, float volume,
                                 bool loop) {
  Stop(voice);
  Mix_Chunk* chunk = ChunkFor(path, name);
  if (!chunk) return;
  int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
  if (channel < 0) return;  // every channel busy: this one is skipped
  // A channel handed to this voice may still be listed under an older one that ended.
  for (auto& [id, v] : voices_)
    if (v.channel == channel) v.channel = -1;
  Mix_Volume(channel, Scale(volume));
  voices_[voice] = {channel, volume, chunk};
}

void MixerAudioBackend::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  if (IsPlaying(voice)) Mix_HaltChannel(it->second.channel);
  voices_.erase(it);
}

void MixerAudioBackend::StopAll() {
  Mix_HaltChannel(-1);
  voices_.clear();
}

void MixerAudioBackend::SetVolume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = volume;
  if (IsPlaying(voice)) Mix_Volume(it->second.channel, Scale(volume));
}

bool MixerAudioBackend::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.channel < 0) return false;
  return Mix_Playing(it->second.channel) && Mix_GetChunk(it->second.channel) == it->second.chunk;
}

void MixerAudioBackend::Update() {
  if (AudioListener::volume == lastMaster_) return;
  lastMaster_ = AudioListener::volume;
  for (auto& [id, v] : voices_)
    if (IsPlaying(id)) Mix_Volume(v.channel, Scale(v.volume));
}

}  // namespace engine::window
