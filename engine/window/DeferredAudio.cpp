#include "engine/window/DeferredAudio.h"

#include "engine/Log.h"

namespace engine::window {

std::shared_ptr<AudioDevice> AudioDevice::StartOpening() {
  std::shared_ptr<AudioDevice> device = Unopened();
  device->BeginOpening();
  return device;
}

std::shared_ptr<AudioDevice> AudioDevice::Unopened() { return std::shared_ptr<AudioDevice>(new AudioDevice()); }

void AudioDevice::BeginOpening() {
  if (begun_) return;
  begun_ = true;
  auto open = [](void* data) {
    auto* d = static_cast<AudioDevice*>(data);
    d->backend_ = MixerAudioBackend::Open(d->error_);
    d->done_.store(true, std::memory_order_release);
    return 0;
  };
  opener_ = SDL_CreateThread(open, "zarnick-audio-open", this);
  if (!opener_) open(this);  // no thread to be had: open here, as before
}

AudioDevice::~AudioDevice() { Close(); }

void AudioDevice::WaitOpened() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  opener_ = nullptr;
}

void AudioDevice::Close() {
  WaitOpened();
  backend_.reset();
}

// The voices end with the backend, as with any other; the device itself closes with its owner.
DeferredAudioBackend::~DeferredAudioBackend() {
  if (live_) live_->StopAll();
}

bool DeferredAudioBackend::Settle() {
  if (settled_) return true;
  if (!device_->opened()) return false;
  device_->WaitOpened();  // the opener has finished: this only reaps its thread
  settled_ = true;
  live_ = device_->backend();
  if (!live_) Log::Info(device_->error() + "; sound is off");
  // An AudioClip to hand over: the one asked for may be gone by now, so one naming the same.
  AudioClip clip;
  for (const auto& [voice, p] : pending_) {
    if (live_) {
      live_->PlayFile(voice, p.path, p.name, p.volume, p.loop);
    } else {
      clip.name = p.name;
      clip.length = p.length;
      silent_.Play(voice, clip, p.volume, p.loop);
    }
  }
  pending_.clear();
  return true;
}

void DeferredAudioBackend::Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) {
  if (Settle()) return Target().Play(voice, clip, volume, loop);
  // Kept by what the clip names, not by its address: it may be gone by the handover.
  pending_[voice] = {clip.resolvedPath(), clip.name, clip.length, volume, loop};
}

void DeferredAudioBackend::Stop(VoiceId voice) {
  if (Settle()) return Target().Stop(voice);
  pending_.erase(voice);
}

void DeferredAudioBackend::SetVolume(VoiceId voice, float volume) {
  if (Settle()) return Target().SetVolume(voice, volume);
  if (auto it = pending_.find(voice); it != pending_.end()) it->second.volume = volume;
}

bool DeferredAudioBackend::IsPlaying(VoiceId voice) const {
  if (!settled_) return pending_.count(voice) > 0;
  return live_ ? live_->IsPlaying(voice) : silent_.IsPlaying(voice);
}

void DeferredAudioBackend::Update() {
  if (Settle()) Target().Update();
}

}  // namespace engine::window
