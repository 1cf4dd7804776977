#pragma once
// The sound device opens on a thread of its own while the window's first frame is made:
// opening it is the audio drivers' probing (on a machine without a sound card, a failed ALSA
// open and SDL's hot-plug thread winding down: about a tenth of a second), which the first
// frame does not need. Requests made before the device is ready are kept, the latest per
// voice, and handed over at the first call after it is; a voice asked to play counts as
// playing meanwhile. Without a device the game plays on silently, its voices behaving as the
// headless backend's (playing for their clip's length).
#include <SDL.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/window/MixerAudio.h"

namespace engine::window {

// Owns the device from the moment it starts opening until it is closed.
class AudioDevice {
 public:
  // Starts opening on a new thread. SDL counts its subsystems without a lock, so no other
  // SDL subsystem may be started or stopped until the opening has finished (WaitOpened).
  static std::shared_ptr<AudioDevice> StartOpening();
  // A device that opens only once BeginOpening is called; until then it is not opened.
  static std::shared_ptr<AudioDevice> Unopened();
  void BeginOpening();
  ~AudioDevice();  // Close()
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool opened() const { return done_.load(std::memory_order_acquire); }
  void WaitOpened();
  // Once opened: the backend, or null with the reason in error().
  MixerAudioBackend* backend() const { return opened() ? backend_.get() : nullptr; }
  const std::string& error() const { return error_; }
  // Waits for the opening to finish, then closes the device. Safe to call more than once.
  void Close();

 private:
  AudioDevice() = default;
  bool begun_ = false;
  SDL_Thread* opener_ = nullptr;  // SDL's own thread: SDL frees its per-thread state at its end
  std::atomic<bool> done_{false};
  std::unique_ptr<MixerAudioBackend> backend_;
  std::string error_;
};

class DeferredAudioBackend final : public AudioBackend {
 public:
  explicit DeferredAudioBackend(std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {}
  ~DeferredAudioBackend() override;

  void Play(VoiceId voice, const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;
  void Update() override;

  // Whether the opening has finished and what was asked meanwhile was handed over.
  bool settled() const { return settled_; }
  // The device's backend once settled; null before, and without a device.
  MixerAudioBackend* live() const { return live_; }

 private:
  struct Pending {
    std::filesystem::path path;
    std::string name;
    float length;  // seconds, as the clip gave it
    float volume;
    bool loop;
  };
  bool Settle();  // true once settled (handing over on the first call after the opening ends)
  AudioBackend& Target() { return live_ ? static_cast<AudioBackend&>(*live_) : silent_; }

  std::shared_ptr<AudioDevice> device_;
  bool settled_ = false;
  MixerAudioBackend* live_ = nullptr;
  HeadlessAudioBackend silent_;  // without a device
  std::map<VoiceId, Pending> pending_;
};

}  // namespace engine::window
