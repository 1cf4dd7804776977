/*
 * Turns numbers into text and adjusts the case of words. FormatNumber maps a small set of patterns
 * to FormatFixed and falls back to FormatDouble, which writes the shortest digits that read back
 * as the same value. No thousands separators are written, even for the N patterns.
 */
#include "engine/Format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

// Kept apart from the double version because the shortest form depends on the type: 0.1f gives
// "0.1" here, but widened to double it would give "0.10000000149011612".
std::string FormatFloat(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // Matches negative zero too, which to_chars would write as "-0".
  if (value == 0.0f) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string FormatDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0.0) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string FormatInt(long long value) { return std::to_string(value); }

std::string FormatFixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  // Rounding happens before printing: 0.125 with 2 decimals scales to 12.5, rounds to 13 and
  // prints "0.13".
  double scale = std::pow(10.0, decimals);
  // Halves away from zero, on the decimal value the user sees (1.005 stays as stored).
  double scaled = std::round(value * scale);
  double rounded = scaled / scale;
  if (rounded == 0.0) rounded = 0.0;  // no "-0.0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  return buf;
}

std::string FormatNumber(double value, std::string_view pattern) {
  if (pattern.empty() || pattern == "G" || pattern == "g") return FormatDouble(value);
  if (pattern == "#" || pattern == "0" || pattern == "N0" || pattern == "F0") return FormatFixed(value, 0);
  if (pattern.size() == 2 && (pattern[0] == 'N' || pattern[0] == 'F') && std::isdigit(static_cast<unsigned char>(pattern[1])))
    return FormatFixed(value, pattern[1] - '0');
  // Counts the zeros after the point: "0.00" means two decimals, while "0.0#" falls back to the
  // shortest form.
  if (pattern.starts_with("0.")) {
    int zeros = 0;
    for (char c : pattern.substr(2)) {
      if (c != '0') return FormatDouble(value);
      ++zeros;
    }
    return FormatFixed(value, zeros);
  }
  return FormatDouble(value);
}

std::string ToTitleCase(std::string_view text) {
  std::string out(text);
  size_t i = 0;
  // Punctuation splits words as spaces do, so "top-left" becomes "Top-Left".
  auto isSep = [](unsigned char c) { return std::isspace(c) || std::ispunct(c); };
  while (i < out.size()) {
    while (i < out.size() && isSep(static_cast<unsigned char>(out[i]))) ++i;
    size_t start = i;
    while (i < out.size() && !isSep(static_cast<unsigned char>(out[i]))) ++i;
    // Only separators were left at the end of the text, so there is no word to change.
    if (start == i) continue;
    bool allCaps = true;
    bool anyLetter = false;
    for (size_t k = start; k < i; ++k) {
      unsigned char c = static_cast<unsigned char>(out[k]);
      if (std::isalpha(c)) {
        anyLetter = true;
        if (!std::isupper(c)) allCaps = false;
      }
    }
    if (anyLetter && allCaps) continue;  // words written in capitals stay as they are
    out[start] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[start])));
    for (size_t k = start + 1; k < i; ++k) out[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[k])));
  }
  return out;
}

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The result must fit in an int.
int RoundToEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace engine
