/*
 * Maps a value between ranges: the shortest overload finds the clamped 0..1 position, the next
 * scales it to the output, and the longest picks one of two segments for it.
 */
#include "MathFloat.h"

#include <algorithm>

namespace Stellkit {

float MathFloat::Remap(float minInput, float maxInput, float input) {
  if (minInput == maxInput) return 0.0f;
  // A reversed range works too: from 10 to 0, input 4 gives -6 / -10 = 0.6.
  return std::clamp((input - minInput) / (maxInput - minInput), 0.0f, 1.0f);
}

float MathFloat::Remap(float minOutput, float maxOutput, float minInput, float maxInput, float input) {
  return minOutput + (maxOutput - minOutput) * Remap(minInput, maxInput, input);
}

float MathFloat::Remap(float minOutput, float medOutput, float maxOutput, float minInput, float medInput, float maxInput,
                       float input) {
  if (input == medInput) return medOutput;
  if (input > medInput) return Remap(medOutput, maxOutput, medInput, maxInput, input);
  return Remap(minOutput, medOutput, minInput, medInput, input);
}

}  // namespace Stellkit
