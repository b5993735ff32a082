/*
 * Checks arithmetic on Fixed (16 fraction bits) and Fract (30 fraction bits) numbers against
 * tables of raw 32-bit patterns. The two-operand routines go through ExpectTable, which calls one
 * routine on each row, while the conversions take a single argument and are checked one by one or
 * from small tables of their own. The rows pin one shared rule: round to nearest with halves
 * toward plus infinity, then saturate at the ends of the 32-bit range. Conversion from float is
 * the exception, as it drops the fraction.
 */
#include "pelo/platform/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelo::platform {
namespace {

constexpr Fixed kHalf = 0x8000;
constexpr Fixed kOneAndHalf = 0x18000;

struct BinaryCase {
  int32_t a;
  int32_t b;
  int32_t expected;
  const char* why;
};

// Operands are raw int32_t, so one table can mix Fixed, Fract and plain integers. EXPECT_EQ rather
// than ASSERT_EQ lets the rows after a failure still run.
void ExpectTable(Fixed (*routine)(int32_t, int32_t), std::initializer_list<BinaryCase> cases) {
  for (const BinaryCase& c : cases)
    EXPECT_EQ(routine(c.a, c.b), c.expected) << c.why << ": " << c.a << ", " << c.b;
}

TEST(FixedPointTest, FixMulRoundsHalvesUpwardAndSaturates) {
  // The raw product is divided by 65536: 0x18000 x 7 = 688128 is 10.5 units and goes up to 11,
  // while -10.5 also goes up, to -10. -32768 x -1 would need 2^31, which an int32_t cannot hold.
  ExpectTable(FixMul, {
      {kFixedOne, kFixedOne, kFixedOne, "1 x 1"},
      {kOneAndHalf, 0x20000, 0x30000, "1.5 x 2"},
      {-kOneAndHalf, 0x20000, -0x30000, "-1.5 x 2"},
      {0x30000, 0x5555, 0xFFFF, "3 x 0.33333 is exact"},
      {1, kHalf, 1, "half a unit rounds up"},
      {-1, kHalf, 0, "minus half a unit rounds up to 0"},
      {1, kHalf - 1, 0, "just under half a unit rounds down"},
      {kOneAndHalf, 7, 11, "Fixed x integer: 10.5 rounds to 11"},
      {kOneAndHalf, -7, -10, "Fixed x integer: -10.5 rounds to -10"},
      {0x7FFF0000, 0x20000, kFixedMax, "32767 x 2 overflows upward"},
      {0x7FFF0000, -0x20000, kFixedMin, "32767 x -2 overflows downward"},
      {kFixedMin, kFixedMin, kFixedMax, "-32768 squared"},
      {kFixedMin, -kFixedOne, kFixedMax, "-32768 x -1 is one past the largest"},
      {kFixedMin, kFixedOne, kFixedMin, "-32768 x 1 still fits"},
  });
}

TEST(FixedPointTest, FixDivRoundsSaturatesAndDividesByZeroBySign) {
  // The quotient is a x 65536 / b: for 2 / 3, 0x20000 x 65536 / 0x30000 = 43690.67, rounded to
  // 43691 = 0xAAAB. The operands' own scale cancels out.
  ExpectTable(FixDiv, {
      {kFixedOne, 0x20000, kHalf, "1 / 2"},
      {kFixedOne, 0x30000, 0x5555, "1 / 3 = 0x5555.55 rounds down"},
      {0x20000, 0x30000, 0xAAAB, "2 / 3 = 0xAAAA.AA rounds up"},
      {-0x20000, 0x30000, -0xAAAB, "-2 / 3 = -43690.67 rounds to -43691"},
      {0x20000, -0x30000, -0xAAAB, "the divisor's sign counts the same"},
      {1, 0x20000, 1, "half a unit rounds up"},
      {-1, 0x20000, 0, "minus half a unit rounds up to 0"},
      {1, 4, 0x4000, "integer / integer gives Fixed"},
      {5, 0, kFixedMax, "positive / 0"},
      {0, 0, kFixedMax, "0 / 0 counts as positive"},
      {-5, 0, kFixedMin, "negative / 0"},
      {0x7FFF0000, kHalf, kFixedMax, "32767 / 0.5 overflows"},
      {kFixedMin, -kFixedOne, kFixedMax, "-32768 / -1 overflows"},
      {kFixedMin, kFixedOne, kFixedMin, "-32768 / 1 fits"},
  });
}

TEST(FixedPointTest, FractRoutinesUseThirtyFractionBits) {
  // Here the raw product is divided by 2^30, so a Fixed times a Fract stays a Fixed.
  ExpectTable(FracMul, {
      {kFractOne, kFractOne, kFractOne, "1 x 1"},
      {0x20000000, 0x20000000, 0x10000000, "0.5 x 0.5"},
      {0x30000, 0x20000000, 0x18000, "Fixed 3 x Fract 0.5 is Fixed 1.5"},
      {1, 0x20000000, 1, "half a unit rounds up"},
      {kFixedMax, kFixedMax, kFixedMax, "nearly 2 x nearly 2 overflows"},
      {kFixedMax, kFixedMin, kFixedMin, "and downward"},
  });
  // The largest quotient is just under 2, so 1 / 0.25 = 4 saturates.
  ExpectTable(FracDiv, {
      {kFractOne, 0x7FFFFFFF, 0x20000000, "1 / nearly 2 rounds to 0.5"},
      {0x10000, 0x40000, 0x10000000, "Fixed 1 / Fixed 4 is Fract 0.25"},
      {kFractOne, 0x10000000, kFixedMax, "1 / 0.25 overflows"},
      {-1, 0, kFixedMin, "negative / 0"},
  });
}

TEST(FixedPointTest, RatiosOfWholeNumbersOfAnySize) {
  ExpectTable(FixedRatio, {
      {1, 3, 0x5555, "1 / 3"},
      {100, 200, kHalf, "100 / 200"},
      {65535, 65535, kFixedOne, "extents beyond 16 bits"},
      {70000, 2, kFixedMax, "a quotient beyond 32767"},
      {-7, 2, -0x38000, "-3.5"},
      {-1, 0, kFixedMin, "negative / 0"},
      {1, 0, kFixedMax, "positive / 0"},
  });
}

TEST(FixedPointTest, ConversionsBetweenWholeFixedAndFract) {
  struct Case {
    int32_t whole;
    Fixed fixed;
  };
  for (Case c : {Case{5, 0x50000}, Case{-1, -kFixedOne}, Case{32767, 0x7FFF0000}, Case{32768, kFixedMax},
                 Case{-32768, kFixedMin}, Case{-32769, kFixedMin}, Case{100000, kFixedMax}}) {
    EXPECT_EQ(WholeToFixed(c.whole), c.fixed) << c.whole;
  }
  // kFixedMax is 32767.99998 and rounds to 32768, so the whole number needs more than 16 bits.
  for (Case c : {Case{2, kOneAndHalf}, Case{-1, -kOneAndHalf}, Case{1, 0x17FFF}, Case{0, -kHalf},
                 Case{32768, kFixedMax}, Case{-32768, kFixedMin}}) {
    EXPECT_EQ(RoundFixedToWhole(c.fixed), c.whole) << c.fixed;
  }
  EXPECT_EQ(FixedToFract(kFixedOne), kFractOne);
  EXPECT_EQ(FixedToFract(kOneAndHalf), 0x60000000);
  EXPECT_EQ(FixedToFract(0x20000), kFixedMax);  // 2 is just out of range
  EXPECT_EQ(FixedToFract(-0x20000), kFixedMin);  // -2 just fits
  EXPECT_EQ(FractToFixed(kFractOne), kFixedOne);
  EXPECT_EQ(FractToFixed(0x2000), 1);  // half a Fixed unit rounds up
  EXPECT_EQ(FractToFixed(-0x2000), 0);
}

TEST(FixedPointTest, FloatsTruncateTowardZeroInSinglePrecision) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  struct Case {
    float number;
    Fixed fixed;
    const char* why;
  };
  // C++ leaves the conversion of an out-of-range or NaN float to an integer undefined, so the rows
  // from 40000.0f on need an answer settled before any cast.
  for (Case c : {
           Case{2.5f, 163840, "2.5"},
           Case{-1.25f, -81920, "-1.25"},
           Case{0.1f, 6553, "0.1f x 65536 = 6553.6001 truncated"},
           Case{-0.1f, -6553, "toward zero"},
           Case{1e-6f, 0, "below one unit"},
           Case{16384.0f, 0x40000000, "the identity's cc as a movie writes it"},
           Case{32767.99f, 0x7FFFFD80, "32767.99f is 32767.990234375"},
           Case{40000.0f, kFixedMax, "too large"},
           Case{-40000.0f, kFixedMin, "too small"},
           Case{-32768.0f, kFixedMin, "the smallest fits exactly"},
           Case{kInfinity, kFixedMax, "infinity"},
           Case{-kInfinity, kFixedMin, "minus infinity"},
           Case{std::nanf(""), 0, "not a number"},
       }) {
    EXPECT_EQ(FloatToFixed(c.number), c.fixed) << c.why;
  }
  // Powers of two and short sums of them are exact in a float, so these compare with plain
  // equality.
  EXPECT_EQ(FixedToFloat(0x40000000), 16384.0f);
  EXPECT_EQ(FixedToFloat(kHalf), 0.5f);
  EXPECT_EQ(FixedToFloat(-1), -1.0f / 65536.0f);
  EXPECT_EQ(FixedToFloat(163840), 2.5f);
}

}  // namespace
}  // namespace pelo::platform
