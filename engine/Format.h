#pragma once
// Number and text formatting independent of the user's locale.
//   FormatFloat: shortest text that reads back to the same float ("2.5", "3", "0.1", "-7").
//   FormatFixed: a fixed number of decimals, halves away from zero ("0.0" style patterns).
//   FormatNumber: applies a pattern: "" (general), "0", "0.0", "0.00", "0.000", "#", "N0".."N3".
#include <string>
#include <string_view>

namespace engine {

std::string FormatFloat(float value);
std::string FormatDouble(double value);
std::string FormatInt(long long value);
std::string FormatFixed(double value, int decimals);
std::string FormatNumber(double value, std::string_view pattern);
std::string ToTitleCase(std::string_view text);
int RoundToEven(double value);  // banker's rounding

}  // namespace engine
