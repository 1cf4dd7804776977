/*
 * Checks a sound file when its clip is enabled and fills in the length where none was given.
 * OnEnable resolves the name under the asset root, confirms that a regular file is there, and only
 * then lets WavDuration walk the RIFF chunks. Failures are logged, and the clip keeps the length
 * it had.
 */
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/Assets.h"
#include "engine/Log.h"

namespace engine {

ENGINE_REGISTER_TYPE(AudioClip)

std::filesystem::path AudioClip::resolvedPath() const {
  if (file.empty()) return {};
  std::filesystem::path rel(file);
  if (rel.is_absolute()) return {};
  // Any ".." part is refused, so "a/../b.wav" fails too, although it would end up inside the root.
  for (const auto& part : rel)
    if (part == "..") return {};
  return Assets::Root() / rel;
}

float WavDuration(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return -1;
  uint32_t byteRate = 0;
  // The cap bounds the walk through a long chunk list; if 64 chunks bring no "data", the length
  // counts as unknown.
  for (int chunks = 0; chunks < 64; ++chunks) {
    char head[8];
    if (!in.read(head, 8)) return -1;
    uint32_t size = static_cast<uint8_t>(head[4]) | static_cast<uint8_t>(head[5]) << 8 | static_cast<uint8_t>(head[6]) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(head[7])) << 24;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
      byteRate = fmt[8] | fmt[9] << 8 | fmt[10] << 16 | static_cast<uint32_t>(fmt[11]) << 24;
      in.seekg(static_cast<std::streamoff>(size) - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      // The "fmt " chunk must have come first, as it supplies the divisor: 352800 data bytes at
      // 176400 bytes per second give 2 s.
      return byteRate > 0 ? static_cast<float>(static_cast<double>(size) / byteRate) : -1;
    } else {
      // Chunks are padded to even sizes; widened first, as the largest odd size pads past 32 bits.
      in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
  }
  return -1;
}

void AudioClip::OnEnable() {
  if (file.empty()) return;
  std::filesystem::path p = resolvedPath();
  if (p.empty()) {
    Log::Error("AudioClip \"" + name + "\": " + file + ": the file must lie inside the asset folder");
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec)) {
    Log::Error("AudioClip \"" + name + "\": " + file + ": file not found");
    return;
  }
  if (length <= 0 && p.extension() == ".wav") {
    float d = WavDuration(p);
    if (d >= 0) length = d;
    else Log::Warning("AudioClip \"" + name + "\": " + file + ": not a readable WAV file; length unknown");
  }
}

}  // namespace engine
