#pragma once
#include <cstdint>

namespace modFunc {

// numerator / denominator to the nearest whole number, a half going to the
// even neighbour (denominator > 0; numerator may be negative).
int64_t RoundHalfEven(int64_t numerator, int64_t denominator);

// Width of shpProgress over a background this wide, in single precision.
float ProgressBarWidth(int progress, float backgroundWidth);

}  // namespace modFunc
