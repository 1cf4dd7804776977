#include "engine/window/MixerAudio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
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

// `bytes` of audio in `source`'s format as the device's samples; false when SDL cannot convert it.
bool ToDeviceFormat(const SDL_AudioSpec& source, const Uint8* data, Uint32 bytes, std::vector<int16_t>& out) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, source.format, source.channels, source.freq, AUDIO_S16SYS, MixerAudioBackend::kChannels,
                        MixerAudioBackend::kFrequency) < 0)
    return false;
  cvt.len = static_cast<int>(bytes);
  std::vector<Uint8> buf(static_cast<size_t>(bytes) * static_cast<size_t>(std::max(cvt.len_mult, 1)) + 16);
  std::memcpy(buf.data(), data, bytes);
  cvt.buf = buf.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return false;
  const size_t converted = static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len);
  out.resize(converted / sizeof(int16_t) / MixerAudioBackend::kChannels * MixerAudioBackend::kChannels);
  std::memcpy(out.data(), buf.data(), out.size() * sizeof(int16_t));
  return true;
}

}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(std::string& error) {
  QuietAlsa();
  std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
  // No usable device: the caller keeps the game going without one (a silent driver would cost
  // a mixing thread and, at exit, two buffers' worth of draining for nothing).
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no sound device (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = kFrequency;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = 1024;
  want.callback = &MixerAudioBackend::Mix;
  want.userdata = b.get();
  // No change allowed: SDL converts to whatever the hardware takes, so the mixing stays in one format.
  b->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (b->device_ == 0) {
    error = std::string("no sound device (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  if (const char* d = SDL_GetCurrentAudioDriver()) b->driverName_ = d;
  b->dummy_ = b->driverName_ == "dummy";

  // The synthesized sounds are made once, in the device's format.
  SDL_AudioSpec mono{};
  mono.freq = kFrequency;
  mono.format = AUDIO_S16SYS;
  mono.channels = 1;
  for (SynthSound s : {SynthSound::Click, SynthSound::Pop, SynthSound::Thunk, SynthSound::Whoosh}) {
    std::vector<int16_t> samples = SynthesizeSound(s, kFrequency);
    Sound sound;
    if (ToDeviceFormat(mono, reinterpret_cast<const Uint8*>(samples.data()),
                       static_cast<Uint32>(samples.size() * sizeof(int16_t)), sound))
      b->synthSounds_[s] = std::move(sound);
  }
  SDL_PauseAudioDevice(b->device_, 0);
  return b;
}

MixerAudioBackend::~MixerAudioBackend() {
  SDL_CloseAudioDevice(device_);  // the audio thread has stopped when this returns
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudioBackend::Mix(void* self, Uint8* stream, int bytes) {
  auto* b = static_cast<MixerAudioBackend*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const size_t count = static_cast<size_t>(bytes) / sizeof(int16_t);
  // A sum over the channels, clipped once at the end (clipping after each added channel
  // would distort where two loud sounds overlap, even when a third takes it back in range).
  int32_t sum[1024 * kChannels];
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(count - done, std::size(sum));
    std::fill(sum, sum + n, 0);
    for (Channel& c : b->channels_) {
      for (size_t i = 0; i < n && c.sound;) {
        const Sound& s = *c.sound;
        const size_t take = std::min(n - i, s.size() - c.position);
        for (size_t k = 0; k < take; ++k) sum[i + k] += s[c.position + k] * c.volume / SDL_MIX_MAXVOLUME;
        i += take;
        c.position += take;
        if (c.position < s.size()) continue;
        c.position = 0;
        if (!c.loop || s.empty()) c.sound = nullptr;  // ended: the channel is free again
      }
    }
    for (size_t k = 0; k < n; ++k) out[done + k] = static_cast<int16_t>(std::clamp(sum[k], -32768, 32767));
    done += n;
  }
}

int MixerAudioBackend::Scale(float volume) {
  return static_cast<int>(std::lround(std::clamp(EffectiveVolume(volume), 0.0f, 1.0f) * SDL_MIX_MAXVOLUME));
}

const MixerAudioBackend::Sound* MixerAudioBackend::SoundFor(const std::filesystem::path& path, const std::string& name) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
    auto it = fileSounds_.find(path.string());
    if (it == fileSounds_.end()) {
      std::unique_ptr<Sound> sound;
      SDL_AudioSpec loaded{};
      Uint8* data = nullptr;
      Uint32 bytes = 0;
      std::string why;
      if (SDL_LoadWAV(path.c_str(), &loaded, &data, &bytes)) {
        sound = std::make_unique<Sound>();
        if (!ToDeviceFormat(loaded, data, bytes, *sound)) why = SDL_GetError();
        else if (sound->empty()) why = "no samples";
        if (!why.empty()) sound.reset();
        SDL_FreeWAV(data);
      } else {
        why = SDL_GetError();
      }
      if (!sound)  // warned once; the built-in sound stands in from then on
        Log::Warning("sound " + path.string() + " cannot be played (" + why + "); a built-in sound stands in");
      it = fileSounds_.emplace(path.string(), std::move(sound)).first;
    }
    if (it->second) return it->second.get();
  }
  auto it = synthSounds_.find(SoundForClipName(name));
  return it == synthSounds_.end() ? nullptr : &it->second;
}

void MixerAudioBackend::Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  PlayFile(voice, clip.resolvedPath(), clip.name, volume, loop);
}

void MixerAudioBackend::PlayFile(VoiceId voice, const std::filesystem::path& path, const std::string& name, float volume,
                                 bool loop) {
  Stop(voice);
  const Sound* sound = SoundFor(path, name);
  if (!sound || sound->empty()) return;
  SDL_LockAudioDevice(device_);
  auto free = std::find_if(channels_.begin(), channels_.end(), [](const Channel& c) { return !c.sound; });
  if (free != channels_.end()) *free = {sound, 0, loop, Scale(volume), voice};
  // Voices whose sound has ended are forgotten here, so the list stays as short as the channels.
  std::erase_if(volumes_, [this](const auto& v) {
    return std::none_of(channels_.begin(), channels_.end(), [&](const Channel& c) { return c.sound && c.voice == v.first; });
  });
  SDL_UnlockAudioDevice(device_);
  if (free != channels_.end()) volumes_[voice] = volume;  // else every channel is busy: this one is skipped
}

void MixerAudioBackend::Stop(VoiceId voice) {
  SDL_LockAudioDevice(device_);
  for (Channel& c : channels_)
    if (c.sound && c.voice == voice) c.sound = nullptr;
  SDL_UnlockAudioDevice(device_);
  volumes_.erase(voice);
}

void MixerAudioBackend::StopAll() {
  SDL_LockAudioDevice(device_);
  for (Channel& c : channels_) c.sound = nullptr;
  SDL_UnlockAudioDevice(device_);
  volumes_.clear();
}

void MixerAudioBackend::SetVolume(VoiceId voice, float volume) {
  auto it = volumes_.find(voice);
  if (it == volumes_.end()) return;
  it->second = volume;
  SDL_LockAudioDevice(device_);
  for (Channel& c : channels_)
    if (c.sound && c.voice == voice) c.volume = Scale(volume);
  SDL_UnlockAudioDevice(device_);
}

bool MixerAudioBackend::IsPlaying(VoiceId voice) const {
  if (!volumes_.count(voice)) return false;
  SDL_LockAudioDevice(device_);
  const bool playing =
      std::any_of(channels_.begin(), channels_.end(), [voice](const Channel& c) { return c.sound && c.voice == voice; });
  SDL_UnlockAudioDevice(device_);
  return playing;
}

void MixerAudioBackend::Update() {
  if (AudioListener::volume == lastMaster_) return;
  lastMaster_ = AudioListener::volume;
  SDL_LockAudioDevice(device_);
  for (Channel& c : channels_)
    if (c.sound)
      if (auto it = volumes_.find(c.voice); it != volumes_.end()) c.volume = Scale(it->second);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace engine::window
