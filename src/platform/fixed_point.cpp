/*
 * Does 16.16 and 2.30 fixed-point arithmetic by widening each operand, working exactly, then
 * rounding once. Quotients go through RoundedQuotient, and results that may not fit are saturated
 * to 32 bits instead of wrapping. The public divisions test for a zero divisor first, since
 * RoundedQuotient does not.
 */
#include "pelo/platform/fixed_point.h"

#include <cmath>

namespace pelo::platform {
namespace {

constexpr WideInt kFixedScale = WideInt{1} << 16;
constexpr WideInt kFractScale = WideInt{1} << 30;

// The quotient rounded toward -infinity; divisor > 0.
WideInt FloorQuotient(WideInt dividend, WideInt divisor) {
  WideInt quotient = dividend / divisor;
  // Division in C++ truncates toward zero, so -7 / 2 gives -3 with remainder -1 and needs one step
  // down to -4.
  if (dividend % divisor != 0 && dividend < 0) --quotient;
  return quotient;
}

// Stands in for a division by zero; 0 / 0 counts as positive and gives kFixedMax.
int32_t SaturatedBySign(int32_t dividend) { return dividend >= 0 ? kFixedMax : kFixedMin; }

}  // namespace

// Halves round upward: -3 / 2 becomes floor(-4 / 4) = -1. The signs are swapped first because
// FloorQuotient needs a positive divisor; the denominator must not be 0.
WideInt RoundedQuotient(WideInt numerator, WideInt denominator) {
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  // floor(n / d + 1/2)
  return FloorQuotient(2 * numerator + denominator, 2 * denominator);
}

Fixed FixMul(Fixed a, Fixed b) { return SaturateTo32(RoundedShift(WideInt{a} * b, 16)); }

Fixed FixDiv(Fixed dividend, Fixed divisor) {
  if (divisor == 0) return SaturatedBySign(dividend);
  return SaturateTo32(RoundedQuotient(WideInt{dividend} * kFixedScale, divisor));
}

Fract FracMul(Fract a, Fract b) { return SaturateTo32(RoundedShift(WideInt{a} * b, 30)); }

Fract FracDiv(Fract dividend, Fract divisor) {
  if (divisor == 0) return SaturatedBySign(dividend);
  return SaturateTo32(RoundedQuotient(WideInt{dividend} * kFractScale, divisor));
}

Fixed FixedRatio(int32_t numerator, int32_t denominator) {
  if (denominator == 0) return SaturatedBySign(numerator);
  return SaturateTo32(RoundedQuotient(WideInt{numerator} * kFixedScale, denominator));
}

Fixed WholeToFixed(int32_t whole) { return SaturateTo32(WideInt{whole} * kFixedScale); }

int32_t RoundFixedToWhole(Fixed value) {
  // Widened first, so that adding the half cannot overflow near the top of the range. Halves go
  // upward: 1.5 gives 2 and -1.5 gives -1.
  return static_cast<int32_t>((int64_t{value} + 0x8000) >> 16);
}

Fract FixedToFract(Fixed value) { return SaturateTo32(WideInt{value} * (kFractScale / kFixedScale)); }

Fixed FractToFixed(Fract value) { return static_cast<Fixed>(RoundedShift(value, 14)); }

Fixed FloatToFixed(float number) {
  float scaled = number * 65536.0f;
  // NaN must be caught before the negated comparison below, which would turn it into kFixedMax.
  if (std::isnan(scaled)) return 0;
  if (!(scaled < 2147483648.0f)) return kFixedMax;
  if (scaled < -2147483648.0f) return kFixedMin;
  return static_cast<Fixed>(scaled);  // truncates toward zero
}

float FixedToFloat(Fixed value) { return static_cast<float>(value) * (1.0f / 65536.0f); }

}  // namespace pelo::platform
