#pragma once
// A recorded run: the seed, the screen it was played on and every pointer event the bot fed to
// the input backend, frame by frame, with the frame count and the checksum it ended on. Replaying
// the events on the same build gives the same run, bit for bit.
//
// The file is text, one item per line:
//   zarnick-record 1
//   program 0.1.0
//   seed 7
//   screen 540 960
//   frames 4810
//   checksum 9f0c3a6e5d2b1c47
//   events 2
//   31 press 270 288
//   32 release 270 288
//   crc 1a2b3c4d
// The last line is the CRC-32 of every byte before it, so a damaged or cut file is refused.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarnick::app {

struct RecordedEvent {
  enum class Kind : uint8_t { Press, Release, Move };
  int64_t frame = 0;  // the frame (from 0, the first after start-up) whose input it belongs to
  Kind kind = Kind::Move;
  float x = 0, y = 0;  // pixels, origin bottom-left

  bool operator==(const RecordedEvent&) const = default;
};

struct Record {
  static constexpr int kFormat = 1;

  std::string program;  // version of the program that made it
  uint64_t seed = 1;
  int screenWidth = 540, screenHeight = 960;
  int64_t frames = 0;
  uint64_t checksum = 0;
  std::vector<RecordedEvent> events;  // in frame order
};

std::string WriteRecord(const Record& record);
// False with a reason (no file name; the caller adds it) when the text is not a whole record of
// this format. A record from another program version parses; the caller decides about it.
bool ParseRecord(std::string_view text, Record& out, std::string& error);

uint32_t Crc32(std::string_view bytes);

}  // namespace zarnick::app
