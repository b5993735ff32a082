#pragma once
// QuickTime transformation matrices. A point is a row vector [x y 1] multiplied by the
// matrix from the left:
//
//   x' = (a·x + c·y + tx) / w'     [ a   b   u ]     a b c d tx ty: 16.16 Fixed
//   y' = (b·x + d·y + ty) / w'     [ c   d   v ]     u v w:         2.30 Fract
//   w' =  u·x + v·y + w            [ tx  ty  w ]
//
// so matrix[row][column] with column 2 in 2.30. Concatenating A then B is A × B.
// A product of matrices is exact until each of its elements is rounded once (nearest,
// halves upward) and saturated, as fixed_point.h defines. The transformations that the
// routines append are matrices of such rounded elements; sine and cosine of a whole
// number of quarter turns are exactly 0 and ±1.

#include <array>
#include <cstdint>
#include <span>

#include "pelo/export.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::platform {

struct MatrixRecord {
  std::array<std::array<int32_t, 3>, 3> matrix{{{kFixedOne, 0, 0}, {0, kFixedOne, 0}, {0, 0, kFractOne}}};
  friend bool operator==(const MatrixRecord&, const MatrixRecord&) = default;
};

// What GetMatrixType reports, QuickTime's codes.
enum class MatrixType : int16_t {
  kIdentity = 0,
  kTranslate = 1,
  kScale = 2,
  kScaleTranslate = 3,
  kLinear = 4,           // rotation or skew, no translation
  kLinearTranslate = 5,
  kPerspective = 6,      // u or v not 0, or w not 1
};

PELO_API void SetIdentityMatrix(MatrixRecord& m);
PELO_API MatrixType GetMatrixType(const MatrixRecord& m);

// Each of these follows m with one more transformation: m becomes m × T.
PELO_API void TranslateMatrix(MatrixRecord& m, Fixed dx, Fixed dy);
PELO_API void ScaleMatrix(MatrixRecord& m, Fixed scaleX, Fixed scaleY, Fixed aboutX, Fixed aboutY);
// Positive degrees turn clockwise on the screen (from the right-pointing axis toward the
// downward one) about the point.
PELO_API void RotateMatrix(MatrixRecord& m, Fixed degrees, Fixed aboutX, Fixed aboutY);
// x' = x + skewX·(y - aboutY), y' = y + skewY·(x - aboutX).
PELO_API void SkewMatrix(MatrixRecord& m, Fixed skewX, Fixed skewY, Fixed aboutX, Fixed aboutY);

// b = a × b: `a` applies first. `a` and `b` may be the same matrix.
PELO_API void ConcatMatrix(const MatrixRecord& a, MatrixRecord& b);

// False, leaving `inverse` as it was, when `m` is singular or its inverse has an
// element that 32 bits cannot hold (a nearly singular matrix). `inverse` may be `m`.
PELO_API bool InverseMatrix(const MatrixRecord& m, MatrixRecord& inverse);

// Each point through the matrix, rounded to the nearest coordinate (halves upward) and
// pinned to the plane. A point that a perspective matrix sends to infinity (w' = 0)
// goes to the plane's edge in the direction of its numerator, or stays 0.
PELO_API void TransformPoints(const MatrixRecord& m, std::span<Point> points);
// The rectangle becomes the bounding box of its four transformed corners. True when
// that box is the exact image (the matrix only scales and translates).
PELO_API bool TransformRect(const MatrixRecord& m, Rect& rect);

// The scale-and-translate matrix that maps `source` onto `destination`: scales are
// the 16.16 ratios of the extents (FixedRatio; an extent of 0 saturates), and the
// translation takes the source's top-left exactly onto the destination's.
PELO_API void RectMatrix(MatrixRecord& m, const Rect& source, const Rect& destination);

}  // namespace pelo::platform
