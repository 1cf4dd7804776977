#pragma once
// Integer results of float maths.

namespace Stellkit {

struct MathInt {
  // a + (b - a) * t in float, rounded to the nearest int with halves to the even neighbour.
  static int LerpUnclamped(float a, float b, float t);
  // value wrapped into 0..lenght-1, computed in float as the engine's Repeat does; lenght > 0.
  static int Repeat(int value, int lenght);
};

}  // namespace Stellkit
