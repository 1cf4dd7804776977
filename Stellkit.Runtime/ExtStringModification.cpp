/*
 * Picks a case change by enum value and returns the result as a new string, leaving the input as
 * it was. Title case is left to the engine's formatter, while upper and lower case are mapped byte
 * by byte, so their length never changes.
 */
#include "ExtStringModification.h"

#include <algorithm>
#include <cctype>

#include "engine/Format.h"

namespace Stellkit {

std::string ExtStringModification::Modify(std::string_view value, StringModification modification) {
  switch (modification) {
    case StringModification::ToTitle: return ToTitleExt(value);
    case StringModification::ToUpperFirst: return ToUpperFirstExt(value);
    case StringModification::ToUpper: return ToUpperExt(value);
    case StringModification::ToLower: return ToLowerExt(value);
    // DontModify and values outside the enum return an unchanged copy.
    default: return std::string(value);
  }
}

std::string ExtStringModification::ToTitleExt(std::string_view value) {
  if (value.empty()) return {};
  return engine::ToTitleCase(value);
}

// Every word, not only the first: the same as title case.
std::string ExtStringModification::ToUpperFirstExt(std::string_view value) { return ToTitleExt(value); }

std::string ExtStringModification::ToUpperExt(std::string_view value) {
  std::string out(value);
  // The parameter is unsigned char because std::toupper is undefined for negative values, which a
  // plain char can hold.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string ExtStringModification::ToLowerExt(std::string_view value) {
  std::string out(value);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace Stellkit
