/*
 * Moves, combines and maps rectangles and points on a plane of 16-bit coordinates. Offsets and
 * mappings are worked out in 64 bits and pinned at the edge of the plane, so a coordinate never
 * wraps round. Rectangles are half-open, and EmptyRect decides for InsetRect and SectRect when a
 * result collapses to all zeros.
 */
#include "pelo/platform/quickdraw.h"

#include <algorithm>

namespace pelo::platform {
namespace {

int16_t Shifted(int16_t coordinate, int32_t delta) { return PinToCoordinate(int64_t{coordinate} + delta); }

// One axis of MapPt; extents may be negative (a flipped rectangle).
int16_t MapCoordinate(int16_t coordinate, int16_t sourceStart, int16_t sourceEnd,
                      int16_t destinationStart, int16_t destinationEnd) {
  int64_t sourceExtent = int64_t{sourceEnd} - sourceStart;
  // A source with no extent has no scale, so every coordinate lands on the destination's start and
  // the division below is never by zero.
  if (sourceExtent == 0) return destinationStart;
  int64_t scaled = (int64_t{coordinate} - sourceStart) * (int64_t{destinationEnd} - destinationStart);
  // With the divisor made positive, the sign of scaled alone tells whether the quotient must step
  // down.
  if (sourceExtent < 0) {
    sourceExtent = -sourceExtent;
    scaled = -scaled;
  }
  int64_t quotient = scaled / sourceExtent;
  // Mapping -1 from 0..10 to 0..5 gives -5 / 10, which truncates to 0 and is stepped down to -1.
  if (scaled % sourceExtent != 0 && scaled < 0) --quotient;  // toward -infinity
  return PinToCoordinate(destinationStart + quotient);
}

}  // namespace

bool EmptyRect(const Rect& rect) { return rect.bottom <= rect.top || rect.right <= rect.left; }

bool EqualRect(const Rect& a, const Rect& b) { return a == b; }

bool PtInRect(Point point, const Rect& rect) {
  return point.h >= rect.left && point.h < rect.right && point.v >= rect.top && point.v < rect.bottom;
}

void OffsetRect(Rect& rect, int16_t dh, int16_t dv) {
  rect = {Shifted(rect.top, dv), Shifted(rect.left, dh), Shifted(rect.bottom, dv), Shifted(rect.right, dh)};
}

void InsetRect(Rect& rect, int16_t dh, int16_t dv) {
  // Negation promotes to int, so a delta of -32768 becomes 32768 without overflow. Negative deltas
  // grow the rectangle.
  rect = {Shifted(rect.top, dv), Shifted(rect.left, dh), Shifted(rect.bottom, -dv), Shifted(rect.right, -dh)};
  if (EmptyRect(rect)) rect = {};
}

bool SectRect(const Rect& a, const Rect& b, Rect& result) {
  // Built in a local, so result may be the same object as a or b. Rectangles that only share an
  // edge overlap in nothing and return false.
  Rect overlap{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
               std::min(a.right, b.right)};
  if (EmptyRect(a) || EmptyRect(b) || EmptyRect(overlap)) {
    result = {};
    return false;
  }
  result = overlap;
  return true;
}

void UnionRect(const Rect& a, const Rect& b, Rect& result) {
  // Empty rectangles are not skipped: an all-zero one still stretches the result to the origin.
  result = {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
            std::max(a.right, b.right)};
}

void MapPt(Point& point, const Rect& source, const Rect& destination) {
  point = {MapCoordinate(point.v, source.top, source.bottom, destination.top, destination.bottom),
           MapCoordinate(point.h, source.left, source.right, destination.left, destination.right)};
}

// Maps two opposite corners and does not sort them, so a flipped source or destination can leave
// the result with bottom above top or right before left.
void MapRect(Rect& rect, const Rect& source, const Rect& destination) {
  Point topLeft{rect.top, rect.left};
  Point bottomRight{rect.bottom, rect.right};
  MapPt(topLeft, source, destination);
  MapPt(bottomRight, source, destination);
  rect = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

}  // namespace pelo::platform
