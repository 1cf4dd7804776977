#pragma once
// The listener's master volume (0..1), applied by the audio backend to everything it plays.
namespace engine {

struct AudioListener {
  static inline float volume = 1.0f;
};

}  // namespace engine
