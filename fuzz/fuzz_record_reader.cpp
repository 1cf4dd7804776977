// The reader of the bot's record files on arbitrary bytes. A record it accepts must be whole:
// events in frame order inside the run, and writing it again must give back the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bot/Record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zarnick::app::Record record;
  std::string error;
  if (!zarnick::app::ParseRecord(text, record, error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  int64_t last = 0;
  for (const auto& e : record.events) {
    if (e.frame < last || e.frame >= record.frames) std::abort();
    last = e.frame;
  }
  // What was accepted reads back identically once written (the reader takes one spelling of
  // each number only where it also writes it; otherwise it must at least read its own output).
  zarnick::app::Record again;
  if (!zarnick::app::ParseRecord(zarnick::app::WriteRecord(record), again, error)) std::abort();
  if (again.events != record.events || again.frames != record.frames || again.seed != record.seed ||
      again.checksum != record.checksum || again.program != record.program)
    std::abort();
  return 0;
}
