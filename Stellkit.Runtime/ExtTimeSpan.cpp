/*
 * Converts a duration to several units and prints the largest one whose count is above its
 * threshold.
 */
#include "ExtTimeSpan.h"

#include "engine/Format.h"

namespace Stellkit {

std::string ExtTimeSpan::ToMax(std::chrono::duration<double> timeSpan, std::string_view format) {
  const double seconds = timeSpan.count();
  const double days = seconds / 86400.0;
  const double hours = seconds / 3600.0;
  const double minutes = seconds / 60.0;
  auto show = [&](double value, const char* unit) { return engine::FormatNumber(value, format) + " " + unit; };
  // The tests run from largest to smallest and are strict: exactly 7 days stays in days, and 45
  // days becomes 1.5 months. Negative durations fall through to the dash.
  if (days > 365) return show(days / 365, "Years");
  if (days > 30) return show(days / 30, "Months");
  if (days > 7) return show(days / 7, "Weeks");
  if (days > 1) return show(days, "Days");
  if (hours > 1) return show(hours, "Hours");
  if (minutes > 1) return show(minutes, "Minutes");
  if (seconds > 1) return show(seconds, "Seconds");
  return "-";
}

}  // namespace Stellkit
