/*
 * Integer division rounded half to even, and a percentage scaled to a bar's width.
 */
#include "ops/ProgressMath.h"

namespace modFunc {

int64_t RoundHalfEven(int64_t numerator, int64_t denominator) {
  // Floor division, so that the remainder is never negative.
  int64_t quotient = numerator / denominator;
  int64_t remainder = numerator % denominator;
  // For -5 / 2, -2 rest -1 becomes -3 rest 1; the tie on an odd quotient then gives -2.
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  const int64_t twice = 2 * remainder;
  if (twice > denominator || (twice == denominator && quotient % 2 != 0)) quotient += 1;
  return quotient;
}

float ProgressBarWidth(int progress, float backgroundWidth) { return float(progress) * backgroundWidth / 100.0f; }

}  // namespace modFunc
