/*
 * Turns a Record into text and back. WriteRecord prints the lines in a fixed order and closes with
 * a CRC over the bytes so far; ParseRecord asks for the same lines in the same order, checks the
 * values as it goes and compares the CRC last. The two must change together: a key, a kind name or
 * a digit count altered on one side makes the reader refuse the file. Lines walks the text, Fields
 * cuts a line, and Integer and Float accept a field only when they use up the whole of it.
 */
#include "bot/Record.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace zarnick::app {
namespace {

constexpr std::string_view kMagic = "zarnick-record";
// Far more than any run needs; a count beyond it is damage, not a run to reserve memory for.
constexpr uint64_t kMaxEvents = 50'000'000;
constexpr float kMaxCoordinate = 1e6f;

// ParseRecord compares against these same three words. A value outside the enum is written as a
// move.
const char* KindName(RecordedEvent::Kind k) {
  switch (k) {
    case RecordedEvent::Kind::Press: return "press";
    case RecordedEvent::Kind::Release: return "release";
    case RecordedEvent::Kind::Move: return "move";
  }
  return "move";
}

// Reads lines one by one, knowing the line number for messages.
class Lines {
 public:
  // Keeps a view, not a copy: the text must outlive this object and the lines it hands out.
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) return false;  // every line ends in a newline
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    // Counts from 1, so a message names the line just read.
    ++number_;
    return true;
  }
  int number() const { return number_; }
  size_t pos() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Splits at single spaces; empty fields are damage.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // With <= a trailing space still yields its empty last field: "a " gives "a" and "". An empty
  // line gives one empty field.
  while (start <= line.size()) {
    size_t sp = line.find(' ', start);
    if (sp == std::string_view::npos) sp = line.size();
    out.push_back(line.substr(start, sp - start));
    start = sp + 1;
  }
  return out;
}

// Takes the field only if all of it is a number that fits T: "12x", "+5" and an overflowing value
// fail. Twenty characters are enough for the longest 64-bit decimal value.
template <class T>
bool Integer(std::string_view s, T& v, int base = 10) {
  if (s.empty() || s.size() > 20) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return ec == std::errc() && p == s.data() + s.size();
}

// The finite test is needed because strtof also accepts "nan" and "inf".
bool Float(std::string_view s, float& v) {
  if (s.empty() || s.size() > 32) return false;
  std::string copy(s);  // strtof needs a terminated string
  char* end = nullptr;
  v = std::strtof(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(v) && std::fabs(v) <= kMaxCoordinate;
}

bool Fail(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

std::string At(const Lines& lines, const std::string& what) { return "line " + std::to_string(lines.number()) + ": " + what; }

}  // namespace

// The common reflected CRC-32, one table step per byte; the table is built once, on the first
// call. Entry 128 shows the inner loop: seven shifts bring it down to 1, and the eighth finds the
// low bit set and leaves 0xEDB88320.
uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The version goes straight into out because its length is not bounded by buf. It must hold no
// space: that would make a third field, which ParseRecord refuses.
std::string WriteRecord(const Record& r) {
  std::string out;
  char buf[128];
  auto line = [&](const char* fmt, auto... args) {
    std::snprintf(buf, sizeof buf, fmt, args...);
    out += buf;
  };
  line("%s %d\n", kMagic.data(), Record::kFormat);
  out += "program " + r.program + "\n";
  line("seed %" PRIu64 "\n", r.seed);
  line("screen %d %d\n", r.screenWidth, r.screenHeight);
  line("frames %" PRId64 "\n", r.frames);
  // Padded to 16 digits, since the parser insists on that width.
  line("checksum %016" PRIx64 "\n", r.checksum);
  line("events %zu\n", r.events.size());
  // %.9g gives back the same float when read.
  for (const auto& e : r.events) line("%" PRId64 " %s %.9g %.9g\n", e.frame, KindName(e.kind), e.x, e.y);
  // The argument is computed before the line is appended, so the sum covers the text up to here,
  // last newline included.
  line("crc %08" PRIx32 "\n", Crc32(out));
  return out;
}

// The record is cleared first and filled line by line, so after a false return it may hold a part
// of the file; use it only on true.
bool ParseRecord(std::string_view text, Record& out, std::string& error) {
  out = Record{};
  Lines lines(text);
  std::string_view line;
  // Reads the next line into f with the key at index 0, so the values start at f[1].
  auto need = [&](std::string_view key, size_t count, std::vector<std::string_view>& f) {
    if (!lines.Next(line)) {
      error = "ends early, before its \"" + std::string(key) + "\" line";
      return false;
    }
    f = Fields(line);
    if (f.size() != count + 1 || f[0] != key) {
      error = At(lines, "expected \"" + std::string(key) + "\" with " + std::to_string(count) + " value(s)");
      return false;
    }
    return true;
  };
  std::vector<std::string_view> f;
  if (!lines.Next(line) || Fields(line).size() != 2 || Fields(line)[0] != kMagic) {
    error = "not a zarnick record file";
    return false;
  }
  int format = 0;
  if (!Integer(Fields(line)[1], format)) {
    error = "not a zarnick record file (unreadable format number)";
    return false;
  }
  // Tested before the other lines are read, so a file of another format is named as such and not
  // reported as a bad line.
  if (format != Record::kFormat) {
    error = "record format " + std::to_string(format) + ", this program reads format " + std::to_string(Record::kFormat);
    return false;
  }
  if (!need("program", 1, f)) return false;
  out.program = std::string(f[1]);
  if (!need("seed", 1, f)) return false;
  if (!Integer(f[1], out.seed)) return Fail(error, At(lines, "bad seed"));
  if (!need("screen", 2, f)) return false;
  if (!Integer(f[1], out.screenWidth) || !Integer(f[2], out.screenHeight) || out.screenWidth < 1 || out.screenHeight < 1 ||
      out.screenWidth > 16384 || out.screenHeight > 16384)
    return Fail(error, At(lines, "bad screen size"));
  if (!need("frames", 1, f)) return false;
  if (!Integer(f[1], out.frames) || out.frames < 0) return Fail(error, At(lines, "bad frame count"));
  if (!need("checksum", 1, f)) return false;
  if (f[1].size() != 16 || !Integer(f[1], out.checksum, 16)) return Fail(error, At(lines, "bad checksum"));
  if (!need("events", 1, f)) return false;
  uint64_t count = 0;
  if (!Integer(f[1], count) || count > kMaxEvents) return Fail(error, At(lines, "bad event count"));
  // Reserve no more than the text can hold: every event line takes at least 8 bytes.
  out.events.reserve(static_cast<size_t>(std::min<uint64_t>(count, text.size() / 8)));
  // Starting at 0 also refuses negative frames. Several events may share a frame; with 4810 frames
  // the highest one allowed is 4809.
  int64_t last = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!lines.Next(line)) return Fail(error, "ends early: " + std::to_string(i) + " of " + std::to_string(count) + " events");
    f = Fields(line);
    RecordedEvent e;
    if (f.size() != 4 || !Integer(f[0], e.frame) || e.frame < last || e.frame >= out.frames)
      return Fail(error, At(lines, "bad event (frame out of order or past the end)"));
    if (f[1] == "press") e.kind = RecordedEvent::Kind::Press;
    else if (f[1] == "release") e.kind = RecordedEvent::Kind::Release;
    else if (f[1] == "move") e.kind = RecordedEvent::Kind::Move;
    else return Fail(error, At(lines, "unknown event \"" + std::string(f[1].substr(0, 20)) + "\""));
    if (!Float(f[2], e.x) || !Float(f[3], e.y)) return Fail(error, At(lines, "bad event position"));
    last = e.frame;
    out.events.push_back(e);
  }
  // Taken before the crc line is read, so it marks the end of the bytes the sum covers.
  const size_t body = lines.pos();
  if (!need("crc", 1, f)) return false;
  uint32_t crc = 0;
  if (f[1].size() != 8 || !Integer(f[1], crc, 16)) return Fail(error, At(lines, "bad crc"));
  if (lines.pos() != text.size()) return Fail(error, At(lines, "text after the crc line"));
  // Compared last, so damage that breaks a line is reported with its line number instead.
  if (crc != Crc32(text.substr(0, body))) return Fail(error, "damaged: its content does not match its crc");
  return true;
}

}  // namespace zarnick::app
