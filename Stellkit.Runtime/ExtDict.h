#pragma once
// Merging one dictionary into another: keep what is there, or let the second one win.
// Works on any map with find / end / operator[] (the standard maps, SerializedDict).

namespace Stellkit {

struct ExtDict {
  template <class First, class Second>
  static void MergeNew(First& first, const Second& second) {
    for (const auto& [key, value] : second)
      if (first.find(key) == first.end()) first[key] = value;
  }

  template <class First, class Second>
  static void MergeOverride(First& first, const Second& second) {
    for (const auto& [key, value] : second) first[key] = value;
  }
};

}  // namespace Stellkit
