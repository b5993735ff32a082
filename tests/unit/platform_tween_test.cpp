/*
 * Checks tween atoms from bytes to interpolated values. The value tables encode a start and end
 * value, build a container around them, read the tween back and evaluate it at a time on a scale,
 * so each row exercises encoder, reader and interpolation together. An error mirrored in encoder
 * and reader could cancel out there, so separate tests pin the byte layout with literal bytes. The
 * remaining cases cover input that must give no value: unusable data, a missing type or atom, and
 * a time scale of zero or less.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace pelo::platform {
namespace {

namespace type = tween_type;

// A container of one tween atom, as a tween track's sample holds it.
AtomContainer TweenContainer(uint32_t tweenType, std::vector<uint8_t> data, AtomID id = 1) {
  AtomTreeBuilder builder;
  // The data goes in as given, which lets the reading test pass truncated or empty records through
  // the same helper.
  AddTweenAtom(builder, AtomTreeBuilder::kRoot, id, tweenType, data);
  return builder.Build();
}

// The container dies on return, so the Tween must hold its own copies of both values. Start and
// end must be of the kind the type's record stores, otherwise the encoded data is empty and the
// tween has no value.
Tween TweenOf(uint32_t tweenType, const TweenValue& start, const TweenValue& end) {
  AtomContainer container = TweenContainer(tweenType, EncodeTweenData(tweenType, start, end));
  return ReadTween(container, container.FindChildByIndex(kParentIsContainer, kTweenAtomType, 1));
}

// Relies on a default MatrixRecord being the identity. Offsets sit in the bottom row, x in column
// 0 and y in column 1.
MatrixRecord Translation(Fixed x, Fixed y) {
  MatrixRecord matrix;
  matrix.matrix[2][0] = x;
  matrix.matrix[2][1] = y;
  return matrix;
}

// ValueAt returns an optional, so a row whose tween has no value fails against expected instead of
// being skipped.
struct ValueCase {
  const char* why;
  uint32_t type;
  TweenValue start;
  TweenValue end;
  int32_t t;
  int32_t scale;
  TweenValue expected;
};

// One table per type: the values at both ends, between them, the rounding of halves
// (upward, toward +infinity, for decreasing tweens too), and times outside the scale.
TEST(PlatformTweenTest, ShortValuesAreLinearAndRoundHalvesUpward) {
  // The falling row tells rounding upward from rounding away from zero: 5 - 2.5 is 2.5 and must
  // give 3, whereas rounding the change to -3 would give 2. Time 20000 on a scale of 10000 would
  // extrapolate to 30, but is held at the end value 20.
  const ValueCase cases[] = {
      {"start", type::kShort, int16_t{0}, int16_t{256}, 0, 10000, int16_t{0}},
      {"end", type::kShort, int16_t{0}, int16_t{256}, 10000, 10000, int16_t{256}},
      {"half way", type::kShort, int16_t{0}, int16_t{256}, 5000, 10000, int16_t{128}},
      {"2.5 rounds to 3", type::kShort, int16_t{0}, int16_t{5}, 5000, 10000, int16_t{3}},
      {"a falling -2.5 rounds to 3 below 5", type::kShort, int16_t{5}, int16_t{0}, 5000, 10000, int16_t{3}},
      {"the whole 16-bit range", type::kShort, int16_t{-32768}, int16_t{32767}, 10000, 10000, int16_t{32767}},
      {"before the start", type::kShort, int16_t{10}, int16_t{20}, -5, 10000, int16_t{10}},
      {"past the end", type::kShort, int16_t{10}, int16_t{20}, 20000, 10000, int16_t{20}},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(TweenOf(c.type, c.start, c.end).ValueAt(c.t, c.scale), c.expected) << c.why;
}

TEST(PlatformTweenTest, FixedValuesInterpolateTheirRaw32Bits) {
  // 65536 / 3 is 21845.33, giving 0x5555, and twice that is 43690.67, giving 0xAAAB. In the last
  // row the range spans nearly 2^32 and the time nearly 2^31, so their product comes close to
  // 2^63; doubling it to round would overflow a signed 64-bit integer.
  const ValueCase cases[] = {
      {"a third of 1.0", type::kFixed, Fixed{0}, kFixedOne, 1, 3, Fixed{0x5555}},
      {"two thirds of 1.0 rounds up", type::kFixed, Fixed{0}, kFixedOne, 2, 3, Fixed{0xAAAB}},
      {"across the whole range without overflow", type::kFixed, kFixedMin, kFixedMax, 1, 2, Fixed{0}},
      {"a time scale near 2^31", type::kFixed, kFixedMin, kFixedMax, 2147483646, 2147483647, Fixed{kFixedMax - 2}},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(TweenOf(c.type, c.start, c.end).ValueAt(c.t, c.scale), c.expected) << c.why;
}

TEST(PlatformTweenTest, FloatValuesInterpolateInDoublePrecision) {
  // The comparison is exact, with no tolerance, so the third must be computed in double and
  // narrowed to float once, as the expected value is.
  const ValueCase cases[] = {
      {"a quarter turn of pan", type::kFloat, 0.0f, 360.0f, 2500, 10000, 90.0f},
      {"falling", type::kFloat, 90.0f, -90.0f, 7500, 10000, -45.0f},
      {"a third", type::kFloat, 0.0f, 1.0f, 1, 3, static_cast<float>(1.0 / 3.0)},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(TweenOf(c.type, c.start, c.end).ValueAt(c.t, c.scale), c.expected) << c.why;
}

TEST(PlatformTweenTest, MatrixValuesInterpolateEachElement) {
  MatrixRecord doubled;  // scaled by 2, perspective column halved
  doubled.matrix[0][0] = 2 * kFixedOne;
  doubled.matrix[1][1] = 2 * kFixedOne;
  // The last column is 2.30 fixed point, so its one is kFractOne, not kFixedOne.
  doubled.matrix[2][2] = kFractOne / 2;
  MatrixRecord halfway;
  halfway.matrix[0][0] = kFixedOne + kFixedOne / 2;
  halfway.matrix[1][1] = kFixedOne + kFixedOne / 2;
  // Midway between 1 and 1/2 is 3/4, written as one less a quarter.
  halfway.matrix[2][2] = kFractOne - kFractOne / 4;
  // Elements round like plain Fixed values: in the last row half of 3 raw units is 1.5, which
  // gives 2.
  const ValueCase cases[] = {
      {"a slide", type::kMatrix, MatrixRecord{}, Translation(100 * kFixedOne, -40 * kFixedOne), 2500, 10000,
       Translation(25 * kFixedOne, -10 * kFixedOne)},
      {"the 2.30 column too", type::kMatrix, MatrixRecord{}, doubled, 5000, 10000, halfway},
      {"a path translation reads as a matrix", type::kPathToMatrixTranslation, MatrixRecord{},
       Translation(10 * kFixedOne, 0), 5000, 10000, Translation(5 * kFixedOne, 0)},
      {"a path rotation", type::kPathToMatrixRotation, MatrixRecord{}, doubled, 10000, 10000, doubled},
      {"a path translation and rotation", type::kPathToMatrixTranslationAndRotation, Translation(0, 8), Translation(0, 0),
       5000, 10000, Translation(0, 4)},
      {"several matrices", type::kMultiMatrix, MatrixRecord{}, Translation(3, 3), 5000, 10000, Translation(2, 2)},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(TweenOf(c.type, c.start, c.end).ValueAt(c.t, c.scale), c.expected) << c.why;
}

TEST(PlatformTweenTest, GraphicsModesKeepTheStartModeAndInterpolateTheColour) {
  // Both 0 to 65535 and 65535 to 0 pass through 32767.5 half way, and upward rounding makes each
  // 32768.
  const ValueCase cases[] = {
      {"half way", type::kGraphicsMode, TweenGraphicsMode{36, 0, 65535, 1000}, TweenGraphicsMode{64, 65535, 0, 3000},
       5000, 10000, TweenGraphicsMode{36, 32768, 32768, 2000}},
      {"at the end the mode is still the start's", type::kGraphicsMode, TweenGraphicsMode{0, 0, 0, 0},
       TweenGraphicsMode{32, 10, 20, 30}, 10000, 10000, TweenGraphicsMode{0, 10, 20, 30}},
  };
  for (const ValueCase& c : cases)
    EXPECT_EQ(TweenOf(c.type, c.start, c.end).ValueAt(c.t, c.scale), c.expected) << c.why;
}

// The atom layout: type and data are found by type whatever their order, the data is
// read big-endian, and what does not make two records of a known type has no value.
TEST(PlatformTweenTest, ReadsTheLayoutOfItsAtom) {
  AtomTreeBuilder builder;
  // ID 7 differs from the atom's index of 1, so the lookup below really goes by ID.
  AtomTreeBuilder::Node tween = builder.AddChild(AtomTreeBuilder::kRoot, kTweenAtomType, 7);
  // Two shorts take four bytes, so the trailing 0xEE must be ignored rather than make the data
  // invalid.
  const uint8_t data[] = {0x00, 0x10, 0x01, 0x00, 0xEE};  // 16, then 256, then a byte too many
  const uint8_t typeBytes[] = {0, 0, 0, 1};
  builder.AddLeaf(tween, kTweenDataAtomType, 1, data);
  builder.AddLeaf(tween, kTweenTypeAtomType, 1, typeBytes);
  AtomContainer container = builder.Build();
  Tween read = ReadTween(container, container.FindChildByID(kParentIsContainer, kTweenAtomType, 7));
  EXPECT_EQ(read.type, type::kShort);
  EXPECT_EQ(read.start, TweenValue(int16_t{16}));
  EXPECT_EQ(read.end, TweenValue(int16_t{256}));

  struct NoValueCase {
    const char* why;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // The first two rows carry enough bytes for two records, so the type alone denies them a value.
  // The others have a known type but too little data: a matrix record takes 36 bytes, so 71 is one
  // short of two.
  const NoValueCase noValue[] = {
      {"a type without a record (long)", 2, std::vector<uint8_t>(8, 0)},
      {"an unknown four-character type", FourCC("spin"), std::vector<uint8_t>(72, 0)},
      {"one short only", type::kShort, {0, 1}},
      {"a matrix cut short", type::kMatrix, std::vector<uint8_t>(71, 0)},
      {"no data at all", type::kFloat, {}},
  };
  for (const NoValueCase& c : noValue) {
    AtomContainer one = TweenContainer(c.type, c.data);
    Tween tweenRead = ReadTween(one, one.FindChildByIndex(kParentIsContainer, kTweenAtomType, 1));
    // The type is still reported when the data yields no value.
    EXPECT_EQ(tweenRead.type, c.type) << c.why;
    EXPECT_EQ(tweenRead.ValueAt(5000, 10000), std::nullopt) << c.why;
  }

  // An atom without a type, and no atom at all.
  AtomTreeBuilder untyped;
  AtomTreeBuilder::Node bare = untyped.AddChild(AtomTreeBuilder::kRoot, kTweenAtomType, 1);
  // Reuses the data that read correctly above, so only the absent type can be the cause.
  untyped.AddLeaf(bare, kTweenDataAtomType, 1, data);
  AtomContainer withoutType = untyped.Build();
  Tween typeless = ReadTween(withoutType, withoutType.FindChildByIndex(kParentIsContainer, kTweenAtomType, 1));
  EXPECT_EQ(typeless.type, 0u);
  EXPECT_EQ(typeless.ValueAt(0, 10000), std::nullopt);
  EXPECT_EQ(ReadTween(AtomContainer{}, kNoAtom).ValueAt(0, 10000), std::nullopt);
}

TEST(PlatformTweenTest, EncodesOnlyValuesOfItsTypesRecord) {
  // In big-endian two's complement -2 is FF FE, and 300 is 01 2C.
  EXPECT_EQ(EncodeTweenData(type::kShort, int16_t{-2}, int16_t{300}), (std::vector<uint8_t>{0xFF, 0xFE, 0x01, 0x2C}));
  EXPECT_EQ(EncodeTweenData(type::kFloat, 1.0f, -2.0f),
            (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}));
  // Two records of ten bytes each; the matrices below take two of nine 4-byte elements.
  EXPECT_EQ(EncodeTweenData(type::kGraphicsMode, TweenGraphicsMode{36, 1, 2, 0xFFFF}, TweenGraphicsMode{}).size(), 20u);
  EXPECT_EQ(EncodeTweenData(type::kMultiMatrix, MatrixRecord{}, MatrixRecord{}).size(), 72u);
  EXPECT_TRUE(EncodeTweenData(type::kShort, 1.0f, int16_t{1}).empty()) << "a float is no short";
  EXPECT_TRUE(EncodeTweenData(2, Fixed{1}, Fixed{2}).empty()) << "long tweens have no record here";
}

TEST(PlatformTweenTest, HasNoValueOnATimeScaleThatIsNotPositive) {
  Tween tween = TweenOf(type::kShort, int16_t{0}, int16_t{10});
  EXPECT_EQ(tween.ValueAt(0, 0), std::nullopt);
  EXPECT_EQ(tween.ValueAt(0, -1), std::nullopt);
  // Time equal to the largest scale must land exactly on the end. The product 10 * (2^31 - 1) no
  // longer fits 32 bits, so the interpolation needs wider arithmetic even for shorts.
  EXPECT_EQ(tween.ValueAt(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()),
            TweenValue(int16_t{10}));
}

}  // namespace
}  // namespace pelo::platform
