#pragma once
// QuickDraw points and rectangles on the 16-bit coordinate plane, vertical axis
// downward. A rectangle covers the pixels h in [left, right) and v in [top, bottom);
// it is empty when bottom <= top or right <= left, and "the empty rectangle" that
// routines hand back is (0, 0, 0, 0).
//
// Coordinates never wrap: where a computed edge would leave -32768..32767 it stops at
// the edge of the plane (saturation), so that moving or growing a rectangle past the
// plane's edge clips it the way the same operation clips a region.

#include <cstdint>

#include "pelo/export.h"

namespace pelo::platform {

constexpr int32_t kMinCoordinate = -32768;
constexpr int32_t kMaxCoordinate = 32767;

struct Point {
  int16_t v = 0;
  int16_t h = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The low 16 bits, as 32-bit command parameters become coordinates.
constexpr int16_t TruncateToCoordinate(int32_t value) { return static_cast<int16_t>(value); }
// The nearest coordinate of the plane.
constexpr int16_t PinToCoordinate(int64_t value) {
  return static_cast<int16_t>(value < kMinCoordinate ? kMinCoordinate
                              : value > kMaxCoordinate ? kMaxCoordinate
                                                       : value);
}

PELO_API bool EmptyRect(const Rect& rect);
// Field by field: two different empty rectangles are not equal.
PELO_API bool EqualRect(const Rect& a, const Rect& b);
PELO_API bool PtInRect(Point point, const Rect& rect);

PELO_API void OffsetRect(Rect& rect, int16_t dh, int16_t dv);
// Positive distances shrink, negative ones grow; a result that is empty becomes the
// empty rectangle.
PELO_API void InsetRect(Rect& rect, int16_t dh, int16_t dv);
// The overlap of two rectangles; false, with the empty rectangle, when they do not
// overlap or either is empty. `result` may be `a` or `b`.
PELO_API bool SectRect(const Rect& a, const Rect& b, Rect& result);
// The smallest rectangle around both, empty ones included as they are: the union with
// an empty rectangle still reaches out to its corners. `result` may be `a` or `b`.
PELO_API void UnionRect(const Rect& a, const Rect& b, Rect& result);

// Places the point where it lies relative to `source` at the same place relative to
// `destination`: on each axis, destination start + floor((coordinate - source start) ×
// destination extent / source extent), pinned to the plane. An axis whose source
// extent is 0 maps every coordinate to the destination start.
PELO_API void MapPt(Point& point, const Rect& source, const Rect& destination);
// Both corners through MapPt.
PELO_API void MapRect(Rect& rect, const Rect& source, const Rect& destination);

}  // namespace pelo::platform
