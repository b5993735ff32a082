/*
 * Tests 3x3 matrices that move, scale, rotate, skew and project points, where a point is the row
 * vector (x, y, 1) and x' = a x + c y + tx. The first two columns are 16.16 and the third is 2.30.
 * One test draws random matrices from MatrixSource and compares the product, point and rectangle
 * routines with the exact model in the reference namespace. The others use small matrices whose
 * results can be worked on paper, built with Affine or Matrix and probed with Transformed. Points
 * are written {v, h} throughout, vertical first.
 */
#include "pelo/platform/matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <random>

namespace pelo::platform {

// Internal to this file, found by argument-dependent lookup.
static void PrintTo(const MatrixRecord& m, std::ostream* out) {
  for (const auto& row : m.matrix) *out << "[" << row[0] << " " << row[1] << " " << row[2] << "]";
}
static void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom << ")";
}
static void PrintTo(const Point& p, std::ostream* out) { *out << "(h " << p.h << ", v " << p.v << ")"; }

namespace {

constexpr Fixed kOne = kFixedOne;
constexpr Fixed kHalf = 0x8000;
constexpr Fixed kCosine45 = 46341;  // 0.70710678 x 65536 = 46340.95
constexpr Fixed kCosine30 = 56756;  // 0.86602540 x 65536 = 56755.84

// Plain multiplication without saturation, so n must stay within -32768..32767 or the int
// overflows.
Fixed Whole(int32_t n) { return n * kOne; }
// Rect stores its sides as top, left, bottom, right; this lets the tests write them in x, y order.
Rect LTRB(int16_t left, int16_t top, int16_t right, int16_t bottom) { return {top, left, bottom, right}; }

// Rows a b u / c d v / tx ty w.
MatrixRecord Matrix(Fixed a, Fixed b, Fixed u, Fixed c, Fixed d, Fixed v, Fixed tx, Fixed ty, Fract w) {
  MatrixRecord m;
  m.matrix = {{{a, b, u}, {c, d, v}, {tx, ty, w}}};
  return m;
}
// The third column is 0, 0, 1, with the 1 as kFractOne since that column is 2.30; kFixedOne there
// would mean 1/16384 and make the matrix a perspective one.
MatrixRecord Affine(Fixed a, Fixed b, Fixed c, Fixed d, Fixed tx, Fixed ty) {
  return Matrix(a, b, 0, c, d, 0, tx, ty, kFractOne);
}
// Relies on a default-constructed MatrixRecord being the identity, which the types test checks
// against SetIdentityMatrix.
MatrixRecord Identity() { return MatrixRecord{}; }

// Takes h before v, yet returns a Point that compares as {v, h}: moving (1, 0) right by 10 gives
// Point{0, 11}.
Point Transformed(const MatrixRecord& m, int16_t h, int16_t v) {
  std::array<Point, 1> point = {Point{v, h}};
  TransformPoints(m, point);
  return point[0];
}

// The matrix routines as first written, every sum of products carried exactly in 128
// bits and rounded and saturated once by the shared helpers: the model that the fast
// routines must match bit for bit.
namespace reference {

using Elements = std::array<std::array<int32_t, 3>, 3>;
// Fraction bits of each column: two of 16.16 and one of 2.30.
constexpr std::array<int, 3> kColumnShift = {16, 16, 30};

// Each term is scaled by 30 minus the fraction bits of a's column k, so that all three carry 30
// extra bits and can be summed before the single rounding. For 1 x 2 the term is 2^16 x 2^17 x
// 2^14 = 2^47, and shifting by 30 gives 2^17, which is 2 in 16.16. A term can reach 2^76, hence
// the wide type.
Elements Product(const Elements& a, const Elements& b) {
  Elements product{};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      WideInt sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += WideInt{a[row][k]} * b[k][column] * (WideInt{1} << (30 - kColumnShift[k]));
      product[row][column] = SaturateTo32(RoundedShift(sum, 30));
    }
  return product;
}

// Clamps while still wide; narrowing first would wrap 32768 round to -32768.
int16_t PinWide(WideInt value) {
  return static_cast<int16_t>(value < kMinCoordinate ? kMinCoordinate : value > kMaxCoordinate ? kMaxCoordinate : value);
}

// The numerator has 16 fraction bits and the denominator 30, so 2^14 brings them level. With x =
// 1024 and a weight of 2 this is 2^26 x 2^14 / 2^31 = 512. A weight of zero sends the point to the
// edge of the plane on the numerator's side, or to 0 when the numerator is 0 too.
int16_t Projected(WideInt numerator, WideInt denominator) {
  if (denominator == 0) return numerator > 0 ? kMaxCoordinate : numerator < 0 ? kMinCoordinate : 0;
  return PinWide(RoundedQuotient(numerator * (WideInt{1} << 14), denominator));
}

// Works on whole coordinates, so the sums keep the fraction bits of their columns. x and y are
// wide from the start, which makes each product wide as well.
Point Transform(const Elements& e, Point point) {
  WideInt x = point.h, y = point.v;
  WideInt horizontal = e[0][0] * x + e[1][0] * y + e[2][0];
  WideInt vertical = e[0][1] * x + e[1][1] * y + e[2][1];
  // Only a third column of exactly 0, 0, 1 skips the division; w = 0.5 alone already needs the
  // projection, since it doubles the point.
  if (e[0][2] == 0 && e[1][2] == 0 && e[2][2] == kFractOne)
    return {PinWide(RoundedShift(vertical, 16)), PinWide(RoundedShift(horizontal, 16))};
  WideInt weight = e[0][2] * x + e[1][2] * y + e[2][2];
  return {Projected(vertical, weight), Projected(horizontal, weight)};
}

}  // namespace reference

// Random elements, a third of them drawn from the edges of their ranges and of the
// rounding: the extremes, one unit, halves, and values whose products saturate.
class MatrixSource {
 public:
  int32_t Element() {
    static constexpr int32_t kEdges[] = {0, 1, -1, kFixedOne, -kFixedOne, kFixedOne / 2, -kFixedOne / 2,
                                         kFractOne, -kFractOne, kFractOne / 2, kFixedMax, kFixedMin,
                                         kFixedMax - 1, kFixedMin + 1, 0x8000, 0x7FFF, -0x8000, 0x10001,
                                         46341, 1 << 24, -(1 << 24), 3 << 29};
    // Large random elements often saturate a product, which would hide rounding errors. The last
    // choice stays within -0x20000..0x20000, or -2..2 in 16.16, where most results keep their low
    // bits.
    switch (random_() % 3) {
      case 0: return kEdges[random_() % std::size(kEdges)];
      case 1: return static_cast<int32_t>(random_());
      default: return static_cast<int32_t>(random_() % 0x40001) - 0x20000;  // near one unit
    }
  }
  int16_t Coordinate() {
    static constexpr int16_t kEdges[] = {0, 1, -1, 32767, -32768, 32766, -32767, 256, -256};
    if (random_() % 3 == 0) return kEdges[random_() % std::size(kEdges)];
    return static_cast<int16_t>(random_());
  }
  // Affine half of the time, so that both paths of the point transform are in use, and
  // half of those without rotation or skew, the rectangle transform's short path.
  MatrixRecord Matrix() {
    MatrixRecord m;
    for (auto& row : m.matrix)
      for (int32_t& element : row) element = Element();
    // Left to chance, 0, 0 and kFractOne would nearly always have to come from the edge table,
    // each about one draw in 66, so an affine matrix would turn up about once in 290,000.
    if (random_() % 2 == 0) {
      m.matrix[0][2] = 0;
      m.matrix[1][2] = 0;
      m.matrix[2][2] = kFractOne;
      if (random_() % 2 == 0) m.matrix[0][1] = m.matrix[1][0] = 0;
    }
    return m;
  }

 private:
  // The seed is fixed and draws are reduced with % rather than a standard distribution, whose
  // results differ between libraries, so a failing round comes back the same on every run.
  std::mt19937_64 random_{20240601};
};

TEST(MatrixTest, FastRoutinesMatchTheExactModel) {
  MatrixSource source;
  for (int round = 0; round < 100000; ++round) {
    const MatrixRecord a = source.Matrix();
    MatrixRecord b = source.Matrix();
    // The model's product is taken before ConcatMatrix, which overwrites b with the result.
    const reference::Elements expected = reference::Product(a.matrix, b.matrix);
    ConcatMatrix(a, b);
    // Assertions stop at the first mismatch; with 100,000 rounds a broken routine would otherwise
    // flood the log.
    ASSERT_EQ(b.matrix, expected) << testing::PrintToString(a);

    const MatrixRecord& m = a;
    std::array<Point, 4> points;
    for (Point& point : points) point = {source.Coordinate(), source.Coordinate()};
    std::array<Point, 4> transformed = points;
    TransformPoints(m, transformed);
    for (size_t k = 0; k < points.size(); ++k)
      ASSERT_EQ(transformed[k], reference::Transform(m.matrix, points[k]))
          << testing::PrintToString(m) << " at " << testing::PrintToString(points[k]);

    // Two random points serve as corners in no particular order, so the rectangle may well be
    // inverted or empty. The expected box is the minimum and maximum over the four transformed
    // corners, and so is ordered whatever the input was.
    Rect rect{points[0].v, points[0].h, points[1].v, points[1].h};
    Rect box = rect;
    TransformRect(m, box);
    std::array<Point, 4> corners = {reference::Transform(m.matrix, {rect.top, rect.left}),
                                    reference::Transform(m.matrix, {rect.top, rect.right}),
                                    reference::Transform(m.matrix, {rect.bottom, rect.left}),
                                    reference::Transform(m.matrix, {rect.bottom, rect.right})};
    // Starts from a real corner, not from zeros, which would pull the origin into the box.
    Rect expectedBox{corners[0].v, corners[0].h, corners[0].v, corners[0].h};
    for (const Point& corner : corners) {
      expectedBox.top = std::min(expectedBox.top, corner.v);
      expectedBox.left = std::min(expectedBox.left, corner.h);
      expectedBox.bottom = std::max(expectedBox.bottom, corner.v);
      expectedBox.right = std::max(expectedBox.right, corner.h);
    }
    ASSERT_EQ(box, expectedBox) << testing::PrintToString(m) << " of " << testing::PrintToString(rect);
  }
}

TEST(MatrixTest, TypesFromIdentityToPerspective) {
  struct Case {
    MatrixRecord m;
    MatrixType type;
  };
  // The type depends on which elements differ from the identity, by however little: ty = 1 is
  // 1/65536 of a pixel and still counts as a translation, and u = 1, or 2^-30, already makes a
  // perspective matrix.
  for (const Case& c : {
           Case{Identity(), MatrixType::kIdentity},
           Case{Affine(kOne, 0, 0, kOne, Whole(10), 0), MatrixType::kTranslate},
           Case{Affine(Whole(2), 0, 0, kOne, 0, 0), MatrixType::kScale},
           Case{Affine(Whole(2), 0, 0, kOne, 0, 1), MatrixType::kScaleTranslate},
           Case{Affine(0, kOne, -kOne, 0, 0, 0), MatrixType::kLinear},
           Case{Affine(kOne, 0, kHalf, kOne, Whole(3), 0), MatrixType::kLinearTranslate},
           Case{Matrix(kOne, 0, 1, 0, kOne, 0, 0, 0, kFractOne), MatrixType::kPerspective},
           Case{Matrix(kOne, 0, 0, 0, kOne, 0, 0, 0, kFractOne / 2), MatrixType::kPerspective},
       }) {
    EXPECT_EQ(GetMatrixType(c.m), c.type) << testing::PrintToString(c.m);
  }
  MatrixRecord m = Affine(1, 2, 3, 4, 5, 6);
  SetIdentityMatrix(m);
  EXPECT_EQ(m, Identity());
  EXPECT_EQ(m.matrix[2][2], 0x40000000);  // read as 16.16 by a movie: 16384
}

TEST(MatrixTest, RotationsByQuarterTurnsAreExact) {
  struct Case {
    int32_t degrees;
    Fixed cosine, sine;
  };
  // Angles outside 0..360 wrap: 450 and -270 both act as 90.
  for (Case c : {Case{90, 0, kOne}, Case{180, -kOne, 0}, Case{270, 0, -kOne}, Case{360, kOne, 0},
                 Case{450, 0, kOne}, Case{-90, 0, -kOne}, Case{-270, 0, kOne}}) {
    MatrixRecord m;
    RotateMatrix(m, Whole(c.degrees), 0, 0);
    // The rows are (cos, sin) and (-sin, cos), which gives x' = x cos - y sin and y' = x sin + y
    // cos.
    EXPECT_EQ(m, Affine(c.cosine, c.sine, -c.sine, c.cosine, 0, 0)) << c.degrees;
  }
  MatrixRecord m;
  RotateMatrix(m, Whole(90), 0, 0);
  // Clockwise on the screen: right turns to down, down to left.
  EXPECT_EQ(Transformed(m, 10, 0), (Point{10, 0}));
  EXPECT_EQ(Transformed(m, 0, 10), (Point{0, -10}));
  // RotateMatrix adds to what the matrix already holds, so this turn undoes the one above; m is
  // deliberately not reset.
  RotateMatrix(m, Whole(-90), 0, 0);
  EXPECT_EQ(m, Identity());

  // About (10, 20): the centre stays, (11, 20) goes to (10, 21).
  MatrixRecord about;
  // The centre enters as an offset: tx = 10 - 10 cos + 20 sin = 30 and ty = 20 - 10 sin - 20 cos =
  // 10.
  RotateMatrix(about, Whole(90), Whole(10), Whole(20));
  EXPECT_EQ(about, Affine(0, kOne, -kOne, 0, Whole(30), Whole(10)));
  EXPECT_EQ(Transformed(about, 10, 20), (Point{20, 10}));
  EXPECT_EQ(Transformed(about, 11, 20), (Point{21, 10}));
}

TEST(MatrixTest, RotationsByOtherAngles) {
  MatrixRecord m;
  RotateMatrix(m, Whole(30), 0, 0);
  // sin 30 = 0.49999999999999994 in double, 32768 once rounded.
  EXPECT_EQ(m, Affine(kCosine30, kHalf, -kHalf, kCosine30, 0, 0));

  MatrixRecord tiny;
  RotateMatrix(tiny, kOne, 0, 0);  // 1 degree: sin 1143.76, cos 65526.02
  EXPECT_EQ(tiny, Affine(65526, 1144, -1144, 65526, 0, 0));

  MatrixRecord half;
  RotateMatrix(half, kHalf, 0, 0);  // half a degree: sin 571.90, cos 65533.50
  EXPECT_EQ(half, Affine(65534, 572, -572, 65534, 0, 0));

  // 45 degrees about (10, 10): tx = 10 - 10 cos + 10 sin = 10,
  // ty = 10 - 10 sin - 10 cos = (655360 - 926820) / 65536.
  MatrixRecord about;
  RotateMatrix(about, Whole(45), Whole(10), Whole(10));
  // The offset follows from the rounded cosine: 20 x 46341 = 926820. With the unrounded 46340.95
  // it would be 926819 and ty would end as -271459, so the order of rounding shows in the last
  // digit.
  EXPECT_EQ(about, Affine(kCosine45, kCosine45, -kCosine45, kCosine45, Whole(10), -271460));
  EXPECT_EQ(Transformed(about, 10, 10), (Point{10, 10}));
  EXPECT_EQ(Transformed(about, 20, 10), (Point{17, 17}));  // 10 + 7.07 on both axes
}

TEST(MatrixTest, ScaleSkewAndTranslateAboutAPoint) {
  MatrixRecord scaled;
  // The fixed point sets the offsets: tx = 10 - 2 x 10 = -10 and ty = 10 - 3 x 10 = -20. So (11,
  // 12) goes to 22 - 10 = 12 across and 36 - 20 = 16 down.
  ScaleMatrix(scaled, Whole(2), Whole(3), Whole(10), Whole(10));
  EXPECT_EQ(scaled, Affine(Whole(2), 0, 0, Whole(3), Whole(-10), Whole(-20)));
  EXPECT_EQ(Transformed(scaled, 10, 10), (Point{10, 10}));
  EXPECT_EQ(Transformed(scaled, 11, 12), (Point{16, 12}));

  MatrixRecord skewed;
  SkewMatrix(skewed, kHalf, 0, 0, Whole(4));
  EXPECT_EQ(skewed, Affine(kOne, 0, kHalf, kOne, Whole(-2), 0));
  EXPECT_EQ(Transformed(skewed, 0, 10), (Point{10, 3}));  // 0 + 0.5 x (10 - 4)

  MatrixRecord moved;
  TranslateMatrix(moved, Whole(10), Whole(20));
  EXPECT_EQ(moved, Affine(kOne, 0, 0, kOne, Whole(10), Whole(20)));
  EXPECT_EQ(GetMatrixType(moved), MatrixType::kTranslate);
  TranslateMatrix(moved, kFixedMax, 0);  // saturates instead of wrapping
  EXPECT_EQ(moved.matrix[2][0], kFixedMax);
}

TEST(MatrixTest, ConcatenationAppliesTheFirstMatrixFirst) {
  MatrixRecord translate;
  TranslateMatrix(translate, Whole(10), 0);
  MatrixRecord scale;
  ScaleMatrix(scale, Whole(2), Whole(2), 0, 0);

  // ConcatMatrix(a, b) leaves "a, then b" in b, so the second operand is a copy and the originals
  // stay usable. From x = 1 the two orders give (1 + 10) x 2 = 22 and 1 x 2 + 10 = 12.
  MatrixRecord translateThenScale = scale;
  ConcatMatrix(translate, translateThenScale);
  EXPECT_EQ(Transformed(translateThenScale, 1, 0), (Point{0, 22}));
  MatrixRecord scaleThenTranslate = translate;
  ConcatMatrix(scale, scaleThenTranslate);
  EXPECT_EQ(Transformed(scaleThenTranslate, 1, 0), (Point{0, 12}));

  MatrixRecord third = Affine(0x5555, 0, 0, kOne, 0, 0);
  MatrixRecord three = Affine(Whole(3), 0, 0, kOne, 0, 0);
  ConcatMatrix(third, three);
  EXPECT_EQ(three.matrix[0][0], 0xFFFF);  // 0x5555 x 3, rounded once

  // 200 x 200 = 40000 lies beyond 32767, so both diagonal elements saturate.
  MatrixRecord big = Affine(Whole(200), 0, 0, Whole(-200), 0, 0);
  MatrixRecord squared = big;
  ConcatMatrix(big, squared);
  EXPECT_EQ(squared.matrix[0][0], kFixedMax);
  EXPECT_EQ(squared.matrix[1][1], kFixedMax);  // -200 x -200

  MatrixRecord self = translate;
  // Every element of the product has to be worked out before any is stored; otherwise later ones
  // would read results in place of operands.
  ConcatMatrix(self, self);  // the same matrix on both sides
  EXPECT_EQ(self, Affine(kOne, 0, 0, kOne, Whole(20), 0));

  // The perspective column in 2.30: u = 0.5 concatenated with a scale by 2 gives u = 1.
  MatrixRecord perspective = Matrix(kOne, 0, kFractOne / 2, 0, kOne, 0, 0, 0, kFractOne);
  MatrixRecord withScale = perspective;
  // The scale comes first, so x is doubled before u weighs it. In the other order u would stay
  // 0.5.
  ConcatMatrix(scale, withScale);
  EXPECT_EQ(withScale, Matrix(Whole(2), 0, kFractOne, 0, Whole(2), 0, 0, 0, kFractOne));
}

TEST(MatrixTest, InversesAreExactOrRefused) {
  struct Case {
    MatrixRecord m;
    MatrixRecord inverse;
  };
  // The offset of an inverse is the negated offset taken through the inverted scale: for a scale
  // of 2 and 4 with offset (10, 20) it is -10 / 2 = -5 and -20 / 4 = -5.
  for (const Case& c : {
           Case{Identity(), Identity()},
           Case{Affine(kOne, 0, 0, kOne, Whole(10), Whole(-20)), Affine(kOne, 0, 0, kOne, Whole(-10), Whole(20))},
           Case{Affine(Whole(2), 0, 0, Whole(4), Whole(10), Whole(20)),
                Affine(kHalf, 0, 0, kOne / 4, Whole(-5), Whole(-5))},
           Case{Affine(0, kOne, -kOne, 0, Whole(30), Whole(10)), Affine(0, -kOne, kOne, 0, Whole(-10), Whole(30))},
           Case{Affine(Whole(3), 0, 0, kOne, 0, 0), Affine(0x5555, 0, 0, kOne, 0, 0)},  // 1/3 rounded
           Case{Affine(kOne / 256, 0, 0, kOne, 0, 0), Affine(Whole(256), 0, 0, kOne, 0, 0)},
           Case{Matrix(kOne, 0, kFractOne / 2, 0, kOne, 0, 0, 0, kFractOne),
                Matrix(kOne, 0, -kFractOne / 2, 0, kOne, 0, 0, 0, kFractOne)},
       }) {
    // Filled with sevens so that an element the routine fails to write shows up.
    MatrixRecord inverse = Affine(7, 7, 7, 7, 7, 7);
    EXPECT_TRUE(InverseMatrix(c.m, inverse)) << testing::PrintToString(c.m);
    EXPECT_EQ(inverse, c.inverse) << testing::PrintToString(c.m);
  }

  const MatrixRecord kUntouched = Affine(7, 7, 7, 7, 7, 7);
  // Besides true singular matrices, an inverse that cannot be represented is refused rather than
  // saturated. A scale of 1/65536 would need 65536, and a determinant of 2^-16 makes the elements
  // about 65536 as well, both beyond 32767. A refusal leaves the output as it was.
  for (const MatrixRecord& singular : {
           Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0),
           Affine(0, 0, 0, kOne, Whole(5), Whole(5)),             // flattens to a line
           Affine(kOne, Whole(2), Whole(2), Whole(4), 0, 0),      // rows in proportion
           Affine(1, 0, 0, 1, 0, 0),                               // inverse scale 65536
           Affine(kOne, kOne, kOne, kOne + 1, 0, 0),               // determinant 2^-16
           Matrix(kOne, 0, 0, 0, kOne, 0, 0, 0, 0),                // w = 0
       }) {
    MatrixRecord inverse = kUntouched;
    EXPECT_FALSE(InverseMatrix(singular, inverse)) << testing::PrintToString(singular);
    EXPECT_EQ(inverse, kUntouched);
  }

  MatrixRecord m = Affine(Whole(2), 0, 0, Whole(2), Whole(6), 0);
  ASSERT_TRUE(InverseMatrix(m, m));  // into itself
  EXPECT_EQ(m, Affine(kHalf, 0, 0, kHalf, Whole(-3), 0));
}

TEST(MatrixTest, TransformPointsRoundsAndPins) {
  MatrixRecord half = Affine(kHalf, 0, 0, kHalf, 0, 0);
  EXPECT_EQ(Transformed(half, 3, -3), (Point{-1, 2}));  // 1.5 up to 2, -1.5 up to -1
  // The exact results are 100000 and -100000, pinned to the ends of the coordinate range.
  MatrixRecord large = Affine(Whole(1000), 0, 0, Whole(-1000), 0, 0);
  EXPECT_EQ(Transformed(large, 100, 100), (Point{-32768, 32767}));

  // u = 2^-10: w' = x / 1024 + 1.
  MatrixRecord perspective = Matrix(kOne, 0, 1 << 20, 0, kOne, 0, 0, 0, kFractOne);
  // The weight at x = 1024 is 1024 / 1024 + 1 = 2, so both coordinates are halved.
  EXPECT_EQ(Transformed(perspective, 1024, 100), (Point{50, 512}));
  // u = -2^-10 sends x = 1024 to infinity.
  MatrixRecord vanishing = Matrix(kOne, 0, -(1 << 20), 0, kOne, 0, 0, 0, kFractOne);
  // The weight is 0 here. The positive x goes to the right edge, y = 0 stays 0, and a negative y
  // goes to the top edge.
  EXPECT_EQ(Transformed(vanishing, 1024, 0), (Point{0, 32767}));
  EXPECT_EQ(Transformed(vanishing, 1024, -5), (Point{-32768, 32767}));
}

TEST(MatrixTest, TransformRectGivesTheBoundingBoxOfTheCorners) {
  struct Case {
    MatrixRecord m;
    Rect rect;
    Rect transformed;
    bool exact;
    const char* why;
  };
  MatrixRecord quarter;
  RotateMatrix(quarter, Whole(90), 0, 0);
  MatrixRecord eighth;
  RotateMatrix(eighth, Whole(45), 0, 0);
  MatrixRecord scaleMove = Affine(Whole(2), 0, 0, Whole(3), Whole(5), Whole(-5));
  // The result is true in the rows whose b and c are 0. A quarter turn reports false even though
  // its box fits the turned rectangle exactly. With a mirror the sides swap, and the box is put
  // back in order: 0..10 becomes -10..0.
  for (const Case& c : {
           Case{Identity(), LTRB(1, 2, 3, 4), LTRB(1, 2, 3, 4), true, "identity"},
           Case{scaleMove, LTRB(0, 0, 10, 10), LTRB(5, -5, 25, 25), true, "scale and move"},
           Case{quarter, LTRB(0, 0, 10, 20), LTRB(-20, 0, 0, 10), false, "a quarter turn"},
           // Corners (10, 0), (0, 10), (10, 10) go to (7.07, 7.07), (-7.07, 7.07), (0, 14.14).
           Case{eighth, LTRB(0, 0, 10, 10), LTRB(-7, 0, 7, 14), false, "an eighth turn"},
           Case{Affine(Whole(-1), 0, 0, kOne, 0, 0), LTRB(0, 0, 10, 10), LTRB(-10, 0, 0, 10), true, "mirrored"},
           Case{scaleMove, LTRB(5, 7, 5, 7), LTRB(15, 16, 15, 16), true, "an empty rectangle stays empty"},
       }) {
    Rect rect = c.rect;
    EXPECT_EQ(TransformRect(c.m, rect), c.exact) << c.why;
    EXPECT_EQ(rect, c.transformed) << c.why;
  }
}

TEST(MatrixTest, RectMatrixMapsOneBoxOntoAnother) {
  MatrixRecord m;
  // The scale is destination size over source size, 200 / 100 and 50 / 50, and the offset is the
  // destination's top-left minus the scaled source's. Unlike RotateMatrix this replaces the
  // matrix, so m can be used again without a reset.
  RectMatrix(m, LTRB(0, 0, 100, 50), LTRB(10, 20, 210, 70));
  EXPECT_EQ(m, Affine(Whole(2), 0, 0, kOne, Whole(10), Whole(20)));
  RectMatrix(m, LTRB(10, 10, 20, 20), LTRB(0, 0, 30, 30));
  EXPECT_EQ(m, Affine(Whole(3), 0, 0, Whole(3), Whole(-30), Whole(-30)));
  Rect rect = LTRB(10, 10, 20, 20);
  EXPECT_TRUE(TransformRect(m, rect));
  EXPECT_EQ(rect, LTRB(0, 0, 30, 30));

  // From a point's one-pixel square to another's: the translation between them.
  RectMatrix(m, LTRB(3, 4, 4, 5), LTRB(10, 1, 11, 2));
  EXPECT_EQ(m, Affine(kOne, 0, 0, kOne, Whole(7), Whole(-3)));
  // 1/3 is rounded; the source's top-left still lands exactly.
  RectMatrix(m, LTRB(30, 30, 60, 60), LTRB(0, 0, 10, 10));
  // The offset uses the rounded scale, so x = 30 gives 30 x 21845 - 655350 = 0 exactly. The far
  // edge at 60 comes to 655350 / 65536 = 9.9998, which still rounds to 10.
  EXPECT_EQ(m, Affine(0x5555, 0, 0, 0x5555, -30 * 0x5555, -30 * 0x5555));
  // No width to scale from: the scale saturates rather than divide by zero.
  RectMatrix(m, LTRB(0, 0, 0, 10), LTRB(0, 0, 10, 10));
  EXPECT_EQ(m.matrix[0][0], kFixedMax);
}

}  // namespace
}  // namespace pelo::platform
