#pragma once
// A key and a value as one serializable record: the stored form of SerializedDict's entries.
#include <utility>

#include "engine/Reflection.h"

namespace Stellkit {

template <class TypeKey, class TypeValue>
class Pair {
  ENGINE_RECORD(Pair, key, value)

  Pair() = default;
  Pair(TypeKey k, TypeValue v) : key(std::move(k)), value(std::move(v)) {}

  const TypeKey& Key() const { return key; }
  void Key(TypeKey k) { key = std::move(k); }
  const TypeValue& Value() const { return value; }
  void Value(TypeValue v) { value = std::move(v); }

  friend bool operator==(const Pair&, const Pair&) = default;

 private:
  TypeKey key{};
  TypeValue value{};
};

}  // namespace Stellkit
