#pragma once
// Names a duration by its largest unit: "2 Weeks", "24 Hours", "-" for a second or less.
#include <chrono>
#include <string>
#include <string_view>

namespace Stellkit {

struct ExtTimeSpan {
  // `format` is a number format ("" general, "0", "0.0", ...), applied to the unit count.
  static std::string ToMax(std::chrono::duration<double> timeSpan, std::string_view format = "");
};

}  // namespace Stellkit
