/*
 * Computes number × numerator ÷ denominator through a 64-bit product, which cannot overflow for
 * int inputs, rounding halves away from zero; a zero denominator or a result outside int gives -1.
 */
#include "win32/mul_div.h"

#include <climits>
#include <cstdint>

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
  // Rounds the magnitude, and the sign goes on afterwards: 7×1÷2 gives (7+1)/2 = 4, and -7×1÷2
  // gives -4 rather than -3.
  magnitude = (magnitude + divisor / 2) / divisor;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t result = negative ? -magnitude : magnitude;
  if (result > INT_MAX || result < INT_MIN) return -1;
  return static_cast<int>(result);
}
