#pragma once
// Index access on lists that never fails, and writing past the end by growing the list.
#include <cstddef>
#include <vector>

namespace Stellkit {

struct ExtList {
  // The element at `index`, or `defaultValue` for a missing list or an index outside it.
  template <class T>
  static T Get(const std::vector<T>* source, long long index, T defaultValue = T{}) {
    if (!source || index < 0 || index >= static_cast<long long>(source->size())) return defaultValue;
    return (*source)[static_cast<size_t>(index)];
  }
  template <class T>
  static T Get(const std::vector<T>& source, long long index, T defaultValue = T{}) {
    return Get(&source, index, std::move(defaultValue));
  }

  // Grows the list with empty values up to `index`, then puts `obj` there.
  template <class T>
  static std::vector<T>& Set(std::vector<T>& target, T obj, size_t index) {
    while (target.size() < index + 1) target.push_back(T{});
    target[index] = std::move(obj);
    return target;
  }
};

}  // namespace Stellkit
