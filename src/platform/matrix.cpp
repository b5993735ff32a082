#include "platform/matrix.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace pelo::platform {
namespace {

// Fraction bits of each column: 16.16, 16.16, 2.30.
constexpr std::array<int, 3> kColumnShift = {16, 16, 30};

using Elements = std::array<std::array<int32_t, 3>, 3>;

// a × b, each element rounded once from its exact sum of products.
Elements Product(const Elements& a, const Elements& b) {
  Elements product{};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Every term scaled to 2^-30 of the result's unit before summing.
      WideInt sum = 0;
      for (int k = 0; k < 3; ++k)
        sum += WideInt{a[row][k]} * b[k][column] * (WideInt{1} << (30 - kColumnShift[k]));
      product[row][column] = SaturateTo32(RoundedShift(sum, 30));
    }
  }
  return product;
}

// m becomes m × t.
void Follow(MatrixRecord& m, const Elements& t) { m.matrix = Product(m.matrix, t); }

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

void TransformPoint(const Elements& e, bool affine, Point& point) {
  WideInt x = point.h;
  WideInt y = point.v;
  WideInt horizontal = e[0][0] * x + e[1][0] * y + e[2][0];
  WideInt vertical = e[0][1] * x + e[1][1] * y + e[2][1];
  if (affine) {
    point = {PinWide(RoundedShift(vertical, 16)), PinWide(RoundedShift(horizontal, 16))};
    return;
  }
  WideInt weight = e[0][2] * x + e[1][2] * y + e[2][2];
  point = {ProjectedCoordinate(vertical, weight), ProjectedCoordinate(horizontal, weight)};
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

void ConcatMatrix(const MatrixRecord& a, MatrixRecord& b) { b.matrix = Product(a.matrix, b.matrix); }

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
  bool affine = e[0][2] == 0 && e[1][2] == 0 && e[2][2] == kFractOne;
  if (affine && e[0][0] == kFixedOne && e[1][1] == kFixedOne && e[0][1] == 0 && e[1][0] == 0) {
    // A translation moves every point by its rounded offsets, as the products would.
    const WideInt dx = RoundedShift(e[2][0], 16), dy = RoundedShift(e[2][1], 16);
    for (Point& point : points) point = {PinWide(point.v + dy), PinWide(point.h + dx)};
    return;
  }
  for (Point& point : points) TransformPoint(e, affine, point);
}

bool TransformRect(const MatrixRecord& m, Rect& rect) {
  std::array<Point, 4> corners = {Point{rect.top, rect.left}, Point{rect.top, rect.right},
                                  Point{rect.bottom, rect.left}, Point{rect.bottom, rect.right}};
  TransformPoints(m, corners);
  Rect box{corners[0].v, corners[0].h, corners[0].v, corners[0].h};
  for (const Point& corner : corners) {
    box.top = std::min(box.top, corner.v);
    box.left = std::min(box.left, corner.h);
    box.bottom = std::max(box.bottom, corner.v);
    box.right = std::max(box.right, corner.h);
  }
  rect = box;
  return GetMatrixType(m) <= MatrixType::kScaleTranslate;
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
