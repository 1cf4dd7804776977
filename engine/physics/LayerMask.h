#pragma once
// A set of the 32 object layers, one bit per layer. Stored in assets as a plain integer.
#include <initializer_list>

#include "engine/Reflection.h"

namespace engine {

struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int bits) : value(bits) {}
  constexpr operator int() const { return value; }

  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < 32 && (static_cast<unsigned>(value) >> layer & 1u) != 0;
  }
  static constexpr LayerMask Of(std::initializer_list<int> layers) {
    unsigned bits = 0;
    for (int l : layers)
      if (l >= 0 && l < 32) bits |= 1u << l;
    return LayerMask(static_cast<int>(bits));
  }
};

template <>
struct FieldCodec<LayerMask> {
  static void Read(const Json& j, LayerMask& v, ReadContext& ctx) {
    int64_t raw = v.value;
    // Masks are bit sets: accept the unsigned spelling of the high bit too.
    ReadInteger(j, raw, INT32_MIN, UINT32_MAX, ctx);
    v.value = static_cast<int>(static_cast<uint32_t>(raw));
  }
  static Json Write(const LayerMask& v, WriteContext&) { return v.value; }
  static void Copy(const LayerMask& src, LayerMask& dst, CopyContext&) { dst = src; }
};

}  // namespace engine
