#pragma once
// Fixed-point arithmetic of the movie runtime: 16.16 `Fixed` (matrix elements, angles,
// ratios) and 2.30 `Fract` (the perspective column of a matrix).
//
// Every routine is exact up to one final rounding, and every result that a movie can
// see follows the same two rules:
//   rounding    to the nearest value, halves upward (toward +infinity), as adding half
//               a unit and shifting right arithmetically does;
//   saturation  a result beyond 32 bits becomes 0x7FFFFFFF or 0x80000000 by its sign.
// Division by zero saturates by the sign of the dividend (0 counts as positive).

#include <cstdint>

#include "pelo/export.h"

namespace pelo::platform {

using Fixed = int32_t;  // 16.16: value / 65536
using Fract = int32_t;  // 2.30: value / 2^30

constexpr Fixed kFixedOne = 0x00010000;
constexpr Fract kFractOne = 0x40000000;
constexpr int32_t kFixedMax = 0x7FFFFFFF;
constexpr int32_t kFixedMin = -0x7FFFFFFF - 1;

// Fixed × Fixed → Fixed; also Fixed × integer → integer (the scale of `b` carries over).
PELO_API Fixed FixMul(Fixed a, Fixed b);
// Fixed / Fixed → Fixed; also integer / integer → Fixed.
PELO_API Fixed FixDiv(Fixed dividend, Fixed divisor);
// Fract × Fract → Fract; Fixed × Fract → Fixed.
PELO_API Fract FracMul(Fract a, Fract b);
// Fract / Fract → Fract; Fixed / Fixed → Fract.
PELO_API Fract FracDiv(Fract dividend, Fract divisor);

// numerator / denominator as Fixed, for whole numbers of any 32-bit size (dimensions
// beyond 32767 do not overflow on the way, as shifting them into Fixed first would).
PELO_API Fixed FixedRatio(int32_t numerator, int32_t denominator);

// A whole number as Fixed, saturated outside -32768..32767.
PELO_API Fixed WholeToFixed(int32_t whole);
// To whole units, rounding halves upward: adds 0x8000 and shifts right by 16.
PELO_API int32_t RoundFixedToWhole(Fixed value);

PELO_API Fract FixedToFract(Fixed value);  // saturated outside -2..2
PELO_API Fixed FractToFixed(Fract value);  // rounded

// number × 65536 computed in single precision and truncated toward zero, as movies
// hand numbers to matrices. Out of range saturates; not a number gives 0.
PELO_API Fixed FloatToFixed(float number);
// value × 1/65536 in single precision.
PELO_API float FixedToFloat(Fixed value);

// Wide intermediate arithmetic for routines built on these (matrices): exact products
// of several 32-bit values, rounded and saturated once at the end.
using WideInt = __int128;
// numerator / denominator to the nearest integer, halves upward; denominator is not 0.
PELO_API WideInt RoundedQuotient(WideInt numerator, WideInt denominator);
// value / 2^shift rounded the same way; shift is 1 to 126. An arithmetic right shift is
// a division rounded toward -infinity.
inline WideInt RoundedShift(WideInt value, int shift) { return (value + (WideInt{1} << (shift - 1))) >> shift; }
// Comparisons that compile to conditional moves: the routines of many elements saturate
// each one without a branch.
inline int32_t SaturateTo32(int64_t value) {
  const auto narrow = static_cast<int32_t>(value);
  const auto bySign = static_cast<int32_t>((value >> 63) ^ kFixedMax);
  return narrow == value ? narrow : bySign;
}
inline int32_t SaturateTo32(WideInt value) {
  value = value > kFixedMax ? WideInt{kFixedMax} : value;
  return static_cast<int32_t>(value < kFixedMin ? WideInt{kFixedMin} : value);
}

}  // namespace pelo::platform
