/*
 * Lets a Rect be read from and written to JSON as a reflected field. Reading takes either form,
 * while writing produces the array.
 */
#pragma once
// Rect as a reflected field: [x, y, width, height] or {"x", "y", "width", "height"} in assets.
#include "engine/Rect.h"
#include "engine/Reflection.h"

namespace engine {

template <>
struct FieldCodec<Rect> {
  static void Read(const Json& j, Rect& v, ReadContext& ctx) {
    if (j.is_object()) {
      // Filled in as a copy: keys that are absent keep their present value, and an error on one
      // key leaves v wholly unchanged.
      Rect r = v;
      float* slots[] = {&r.x, &r.y, &r.width, &r.height};
      const char* names[] = {"x", "y", "width", "height"};
      for (int i = 0; i < 4; ++i) {
        auto it = j.find(names[i]);
        if (it == j.end()) continue;
        if (!it->is_number()) {
          ReadContext::Scope s(ctx, names[i]);
          ctx.Error("expected a number");
          return;
        }
        *slots[i] = it->get<float>();
      }
      v = r;
      return;
    }
    float f[4] = {v.x, v.y, v.width, v.height};
    ReadVecN(j, f, 4, ctx);
    v = Rect(f[0], f[1], f[2], f[3]);
  }
  static Json Write(const Rect& v, WriteContext&) { return Json::array({v.x, v.y, v.width, v.height}); }
  static void Copy(const Rect& src, Rect& dst, CopyContext&) { dst = src; }
};

}  // namespace engine
