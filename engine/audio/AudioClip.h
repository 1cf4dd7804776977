#pragma once
// A sound file below the asset root, with its length in seconds. The length may be given; for
// a WAV file without one it is read from the file's header.
//   {"type": "AudioClip", "fields": {"file": "sounds/press.wav"}}
#include <filesystem>
#include <string>

#include "engine/DataAsset.h"

namespace engine {

class AudioClip : public DataAsset {
 public:
  ENGINE_DATA_ASSET(AudioClip, DataAsset, file, length)

  std::string file;  // relative to the asset root
  float length = 0;  // seconds; 0 when unknown

  // The file to open: inside the asset root, or empty when `file` is empty or would reach
  // outside it.
  std::filesystem::path resolvedPath() const;

  void OnEnable() override;
};

// Length in seconds of a PCM WAV file, or a negative value when it is not one.
float WavDuration(const std::filesystem::path& path);

}  // namespace engine
