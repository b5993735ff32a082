#include "pelo/platform/matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace pelo::platform {
namespace {

// Fraction bits of each column: 16.16, 16.16, 2.30.
constexpr std::array<int, 3> kColumnShift = {16, 16, 30};

using Elements = std::array<std::array<int32_t, 3>, 3>;

// One element of a × b: sum of a's row times b's column, rounded once. With p_k the
// 64-bit product of the k-th pair, the exact sum in units of 2^-30 of the result is
// (p0 + p1)·2^14 + p2 (columns 0 and 1 are 16.16, column 2 is 2.30), and rounding it to
// 2^-30 equals rounding p0 + p1 + floor(p2·2^-14) to 2^-16: the low 14 bits of p2 that
// the shift drops cannot carry into the result. `Sum` is int64_t when every element lies
// within ±2^30, so that no sum can pass 2^62, and 128 bits otherwise (two products of
// -2^31 · -2^31 pass 2^63); the result fits 64 bits either way.
template <class Sum>
inline int32_t ProductElement(int64_t p0, int64_t p1, int64_t p2) {
  Sum sum = Sum{p0} + p1 + ((p2 >> 14) + (int64_t{1} << 15));
  return SaturateTo32(static_cast<int64_t>(sum >> 16));
}

// b becomes a × b, a column at a time: once a column's three elements are made, no other
// column reads them. `a` must not be `b`.
template <class Sum>
inline void ProductIntoSecond(const Elements& a, Elements& b) {
  for (int column = 0; column < 3; ++column) {
    const int64_t b0 = b[0][column], b1 = b[1][column], b2 = b[2][column];
    for (int row = 0; row < 3; ++row)
      b[row][column] = ProductElement<Sum>(a[row][0] * b0, a[row][1] * b1, a[row][2] * b2);
  }
}

// Whether every element lies in -2^30 + 1 .. 2^30 (1.0 in 2.30 among them): each one
// moved into 0 .. 2^31 - 1 leaves the top bit of the union clear. Read as one run of
// nine words, the union takes a few vector instructions.
inline bool WithinHalfRange(const Elements& a, const Elements& b) {
  const auto first = std::bit_cast<std::array<uint32_t, 9>>(a);
  const auto second = std::bit_cast<std::array<uint32_t, 9>>(b);
  uint32_t bits = 0;
  for (size_t k = 0; k < 9; ++k) bits |= (first[k] + (kFractOne - 1)) | (second[k] + (kFractOne - 1));
  return (bits >> 31) == 0;
}

[[gnu::noinline]] void WideProductIntoSecond(const Elements& a, Elements& b) { ProductIntoSecond<WideInt>(a, b); }

// b = a × b, each element going straight into its place: a product built in a temporary
// and copied over would stall the copy's wide loads on the nine narrow stores. The rare
// wide case stays out of line, so that the common one keeps a short frame.
void MultiplyIntoSecond(const Elements& a, Elements& b) {
  if (&a == &b) {
    const Elements first = a;
    MultiplyIntoSecond(first, b);
  } else if (WithinHalfRange(a, b)) {
    ProductIntoSecond<int64_t>(a, b);
  } else {
    WideProductIntoSecond(a, b);
  }
}

// m becomes m × t.
void Follow(MatrixRecord& m, Elements t) {
  const Elements first = m.matrix;
  m.matrix = t;
  MultiplyIntoSecond(first, m.matrix);
}

// The sum of Fixed × Fixed products as one rounded Fixed: the translation part of a
// transformation about a point.
Fixed FixedSum(std::initializer_list<std::pair<int64_t, int64_t>> products) {
  WideInt sum = 0;
  for (auto [a, b] : products) sum += WideInt{a} * b;
  return SaturateTo32(RoundedShift(sum, 16));
}

Fixed UnitToFixed(double unit) { return static_cast<Fixed>(std::floor(unit * 65536.0 + 0.5)); }

// (sine, cosine) of an angle in 16.16 degrees.
std::pair<Fixed, Fixed> SineAndCosine(Fixed degrees) {
  constexpr int64_t kFullTurn = int64_t{360} << 16;
  constexpr int64_t kQuarterTurn = int64_t{90} << 16;
  int64_t turn = degrees % kFullTurn;
  if (turn < 0) turn += kFullTurn;
  if (turn % kQuarterTurn == 0) {
    switch (turn / kQuarterTurn) {
      case 0: return {0, kFixedOne};
      case 1: return {kFixedOne, 0};
      case 2: return {0, -kFixedOne};
      default: return {-kFixedOne, 0};
    }
  }
  double radians = static_cast<double>(turn) / 65536.0 * (std::numbers::pi / 180.0);
  return {UnitToFixed(std::sin(radians)), UnitToFixed(std::cos(radians))};
}

int16_t PinWide(WideInt value) {
  return PinToCoordinate(static_cast<int64_t>(std::clamp<WideInt>(value, kMinCoordinate, kMaxCoordinate)));
}

// numerator (2^-16 units) / denominator (2^-30 units) as a coordinate.
int16_t ProjectedCoordinate(WideInt numerator, WideInt denominator) {
  if (denominator == 0) return numerator > 0 ? kMaxCoordinate : numerator < 0 ? kMinCoordinate : 0;
  return PinWide(RoundedQuotient(numerator * (WideInt{1} << 14), denominator));
}

// A 16.16 coordinate rounded (halves upward) and pinned to the plane without a branch.
inline int16_t RoundToCoordinate(int64_t value) {
  value = (value + 0x8000) >> 16;
  const auto narrow = static_cast<int16_t>(value);
  const auto bySign = static_cast<int16_t>((value >> 63) ^ kMaxCoordinate);
  return narrow == value ? narrow : bySign;
}

// Coordinates are 16 bits and elements 32, so each sum of products takes at most 48 bits.
inline Point TransformAffine(const Elements& e, Point point) {
  const int64_t x = point.h, y = point.v;
  return {RoundToCoordinate(e[0][1] * x + e[1][1] * y + e[2][1]),
          RoundToCoordinate(e[0][0] * x + e[1][0] * y + e[2][0])};
}

Point TransformProjected(const Elements& e, Point point) {
  const int64_t x = point.h, y = point.v;
  const int64_t horizontal = e[0][0] * x + e[1][0] * y + e[2][0];
  const int64_t vertical = e[0][1] * x + e[1][1] * y + e[2][1];
  const int64_t weight = e[0][2] * x + e[1][2] * y + e[2][2];
  return {ProjectedCoordinate(vertical, weight), ProjectedCoordinate(horizontal, weight)};
}

bool IsAffine(const Elements& e) { return e[0][2] == 0 && e[1][2] == 0 && e[2][2] == kFractOne; }

// The bounding box of the four corners, each one through `transform`.
template <class Transform>
inline Rect BoundingBoxOfCorners(const Rect& rect, Transform transform) {
  const Point first = transform(Point{rect.top, rect.left});
  Rect box{first.v, first.h, first.v, first.h};
  for (const Point corner : {Point{rect.top, rect.right}, Point{rect.bottom, rect.left}, Point{rect.bottom, rect.right}}) {
    const Point image = transform(corner);
    box.top = std::min(box.top, image.v);
    box.left = std::min(box.left, image.h);
    box.bottom = std::max(box.bottom, image.v);
    box.right = std::max(box.right, image.h);
  }
  return box;
}

// Out of line, so that the affine case keeps a short frame.
[[gnu::noinline]] Rect ProjectedBoundingBox(const Elements& e, const Rect& rect) {
  return BoundingBoxOfCorners(rect, [&](Point corner) { return TransformProjected(e, corner); });
}

}  // namespace

void SetIdentityMatrix(MatrixRecord& m) { m = MatrixRecord{}; }

MatrixType GetMatrixType(const MatrixRecord& m) {
  const Elements& e = m.matrix;
  if (e[0][2] != 0 || e[1][2] != 0 || e[2][2] != kFractOne) return MatrixType::kPerspective;
  bool translates = e[2][0] != 0 || e[2][1] != 0;
  if (e[0][1] != 0 || e[1][0] != 0) return translates ? MatrixType::kLinearTranslate : MatrixType::kLinear;
  if (e[0][0] != kFixedOne || e[1][1] != kFixedOne)
    return translates ? MatrixType::kScaleTranslate : MatrixType::kScale;
  return translates ? MatrixType::kTranslate : MatrixType::kIdentity;
}

void TranslateMatrix(MatrixRecord& m, Fixed dx, Fixed dy) {
  Follow(m, {{{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {dx, dy, kFractOne}}});
}

void ScaleMatrix(MatrixRecord& m, Fixed scaleX, Fixed scaleY, Fixed aboutX, Fixed aboutY) {
  // x' = (x - aboutX)·scaleX + aboutX
  Fixed tx = FixedSum({{aboutX, kFixedOne}, {aboutX, -int64_t{scaleX}}});
  Fixed ty = FixedSum({{aboutY, kFixedOne}, {aboutY, -int64_t{scaleY}}});
  Follow(m, {{{scaleX, 0, 0}, {0, scaleY, 0}, {tx, ty, kFractOne}}});
}

void RotateMatrix(MatrixRecord& m, Fixed degrees, Fixed aboutX, Fixed aboutY) {
  auto [sine, cosine] = SineAndCosine(degrees);
  // x' = (x - aboutX)·cos - (y - aboutY)·sin + aboutX
  // y' = (x - aboutX)·sin + (y - aboutY)·cos + aboutY
  Fixed tx = FixedSum({{aboutX, kFixedOne}, {aboutX, -cosine}, {aboutY, sine}});
  Fixed ty = FixedSum({{aboutY, kFixedOne}, {aboutX, -sine}, {aboutY, -cosine}});
  Follow(m, {{{cosine, sine, 0}, {-sine, cosine, 0}, {tx, ty, kFractOne}}});
}

void SkewMatrix(MatrixRecord& m, Fixed skewX, Fixed skewY, Fixed aboutX, Fixed aboutY) {
  Fixed tx = FixedSum({{aboutY, -int64_t{skewX}}});
  Fixed ty = FixedSum({{aboutX, -int64_t{skewY}}});
  Follow(m, {{{kFixedOne, skewY, 0}, {skewX, kFixedOne, 0}, {tx, ty, kFractOne}}});
}

void ConcatMatrix(const MatrixRecord& a, MatrixRecord& b) { MultiplyIntoSecond(a.matrix, b.matrix); }

bool InverseMatrix(const MatrixRecord& m, MatrixRecord& inverse) {
  const Elements& e = m.matrix;
  auto at = [&](int row, int column) { return WideInt{e[row][column]}; };
  // The cofactor of (row, column), from the 2 × 2 minor without them.
  auto cofactor = [&](int row, int column) {
    int r0 = row == 0 ? 1 : 0, r1 = row == 2 ? 1 : 2;
    int c0 = column == 0 ? 1 : 0, c1 = column == 2 ? 1 : 2;
    WideInt minor = at(r0, c0) * at(r1, c1) - at(r0, c1) * at(r1, c0);
    return (row + column) % 2 == 0 ? minor : -minor;
  };
  // Every term of the determinant takes one element of each column, so all terms share
  // one scale (2^-62) and the integer determinant is exact: 0 means singular.
  WideInt determinant = at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
  if (determinant == 0) return false;

  // inverse[i][j] = cofactor(j, i) / determinant; in units of the result's column j the
  // quotient carries 2^(shift i + shift j).
  Elements result{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      WideInt scaled = cofactor(j, i) * (WideInt{1} << (kColumnShift[i] + kColumnShift[j]));
      WideInt element = RoundedQuotient(scaled, determinant);
      if (element > kFixedMax || element < kFixedMin) return false;
      result[i][j] = static_cast<int32_t>(element);
    }
  }
  inverse.matrix = result;
  return true;
}

void TransformPoints(const MatrixRecord& m, std::span<Point> points) {
  const Elements& e = m.matrix;
  if (IsAffine(e)) {
    for (Point& point : points) point = TransformAffine(e, point);
  } else {
    for (Point& point : points) point = TransformProjected(e, point);
  }
}

bool TransformRect(const MatrixRecord& m, Rect& rect) {
  const Elements& e = m.matrix;
  // The corners stay in registers, through the inlined transform of an affine matrix
  // (every matrix but a perspective one).
  if (!IsAffine(e)) {
    rect = ProjectedBoundingBox(e, rect);
    return false;
  }
  if (e[0][1] == 0 && e[1][0] == 0) {
    // No rotation or skew: each new edge depends on one old edge only, so two corners
    // give the box that four do, and the box is the exact image.
    const Point first = TransformAffine(e, Point{rect.top, rect.left});
    const Point second = TransformAffine(e, Point{rect.bottom, rect.right});
    rect = {std::min(first.v, second.v), std::min(first.h, second.h), std::max(first.v, second.v),
            std::max(first.h, second.h)};
    return true;
  }
  rect = BoundingBoxOfCorners(rect, [&](Point corner) { return TransformAffine(e, corner); });
  return false;
}

void RectMatrix(MatrixRecord& m, const Rect& source, const Rect& destination) {
  Fixed scaleX = FixedRatio(destination.right - destination.left, source.right - source.left);
  Fixed scaleY = FixedRatio(destination.bottom - destination.top, source.bottom - source.top);
  // destination start - source start × scale, with the rounded scale, so that the
  // source's top-left lands exactly.
  Fixed tx = SaturateTo32(WideInt{destination.left} * kFixedOne - WideInt{source.left} * scaleX);
  Fixed ty = SaturateTo32(WideInt{destination.top} * kFixedOne - WideInt{source.top} * scaleY);
  m.matrix = {{{scaleX, 0, 0}, {0, scaleY, 0}, {tx, ty, kFractOne}}};
}

}  // namespace pelo::platform
