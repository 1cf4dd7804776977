#pragma once
// Remapping of float ranges, clamped to the output range.

namespace Stellkit {

struct MathFloat {
  // Position of `input` in minInput..maxInput as 0..1 (0 for an empty range).
  static float Remap(float minInput, float maxInput, float input);
  static float Remap(float minOutput, float maxOutput, float minInput, float maxInput, float input);
  // Two segments meeting at (medInput, medOutput).
  static float Remap(float minOutput, float medOutput, float maxOutput, float minInput, float medInput, float maxInput,
                     float input);
};

}  // namespace Stellkit
