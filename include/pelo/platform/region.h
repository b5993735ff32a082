#pragma once
// QuickDraw regions: any set of pixels of the 16-bit plane, built from rectangles by the
// set operations. A region is held as pixman's 16-bit region (bands of rectangles, top
// to bottom, left to right), whose coordinates are QuickDraw's; a pixel column or row
// at 32767 is outside every region, since an edge cannot lie beyond it.
//
// What a movie can observe follows QuickDraw: an empty region has the bounding box
// (0, 0, 0, 0) and equals every other empty region; moving or growing a region past
// the edge of the plane clips it there.
//
// Operations that build a new region return false when they cannot: memory runs out
// or the result could hold more than kMaxRegionRectangles rectangles. The region they
// would have written is then left as it was. Source and result may be the same region.

#include <pixman.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pelo/export.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::platform {

// The most rectangles one region may hold (32 MiB of them): bounds the memory of
// operations whose result grows with the product of their inputs' sizes.
constexpr size_t kMaxRegionRectangles = size_t{1} << 22;

class PELO_API Region {
 public:
  Region();  // empty
  explicit Region(const Rect& rect);  // as RectRgn
  // Copying allocates; when memory runs out it throws std::bad_alloc, as containers do.
  Region(const Region& other);
  Region& operator=(const Region& other);
  Region(Region&& other) noexcept;  // leaves `other` empty
  Region& operator=(Region&& other) noexcept;
  ~Region();

  // The rectangles that make up the region, in bands from top to bottom and left to
  // right within a band; none when empty.
  std::vector<Rect> Rectangles() const;
  size_t RectangleCount() const;
  // The heap block that holds the rectangles (none for an empty region or one rectangle).
  uint64_t HeapBytes() const;

  // For callers that hand the region to pixman themselves.
  const pixman_region16_t& Pixman() const { return region_; }

 private:
  pixman_region16_t region_;
  friend struct RegionAccess;
};

PELO_API void SetEmptyRgn(Region& region);
PELO_API void RectRgn(Region& region, const Rect& rect);  // an empty rectangle gives the empty region
PELO_API bool EmptyRgn(const Region& region);
PELO_API bool EqualRgn(const Region& a, const Region& b);
PELO_API bool PtInRgn(Point point, const Region& region);
PELO_API Rect GetRegionBounds(const Region& region);  // (0, 0, 0, 0) when empty

PELO_API bool SectRgn(const Region& a, const Region& b, Region& result);
PELO_API bool UnionRgn(const Region& a, const Region& b, Region& result);
PELO_API bool DiffRgn(const Region& a, const Region& b, Region& result);  // a minus b
PELO_API bool XorRgn(const Region& a, const Region& b, Region& result);

// Moves the region; what would leave the plane is clipped off.
PELO_API bool OffsetRgn(Region& region, int16_t dh, int16_t dv);
// Moves every edge inward by dh horizontally and dv vertically (outward for negative
// distances), the horizontal distance first: a pixel stays when the dh pixels on either
// side of it on its row are in the region too, then likewise along columns by dv.
// Growing stops at the edge of the plane.
PELO_API bool InsetRgn(Region& region, int16_t dh, int16_t dv);
// Scales and moves the region so that `source` maps onto `destination`: every edge
// goes where MapPt takes it. An empty `source` or `destination` leaves nothing to map
// onto, and the region becomes empty.
PELO_API bool MapRgn(Region& region, const Rect& source, const Rect& destination);

// The flattened region data, big-endian:
//   size       16 bits, the byte count of the whole data (saturated at 65535 for the
//              larger regions that the classic 64 KB limit does not admit; the data's
//              own length then tells its size)
//   bounds     top, left, bottom, right, 16 bits each
//   scan lines only when the region is not one rectangle: for each scan line where the
//              region changes, from top to bottom, its v, the h of its inversion points
//              from left to right, and 0x7FFF; then a last 0x7FFF.
// The empty region and a rectangle are the 10-byte header alone, the empty region with
// the bounds (0, 0, 0, 0). An inversion point toggles every pixel to its right and
// below; points on the plane's last column or row (32767) toggle only pixels outside
// every region and are not written, which keeps 0x7FFF free for the terminators.
PELO_API std::vector<uint8_t> RgnToHandle(const Region& region);

enum class RegionDataError {
  kNone,
  kTooShort,                   // fewer than the 10 bytes of the header
  kSizeMismatch,               // the size field does not give the data's length
  kBadBounds,                  // a header-only region whose bounds are empty but not 0
  kMissingTerminator,          // the data ends inside the scan lines
  kScanLinesOutOfOrder,        // a scan line at or above the one before it
  kInversionPointsOutOfOrder,  // a point at or left of the one before it on its line
  kEmptyScanLine,              // a scan line without inversion points
  kTrailingData,               // bytes after the last terminator
  kTooManyRectangles,          // would hold more than kMaxRegionRectangles
  kBoundsMismatch,             // the bounds are not those of the pixels described
  kNotCanonical,               // a region, but not as RgnToHandle writes it (a
                               // rectangle or nothing given as scan lines, for example)
  kOutOfMemory,
};

// The region that RgnToHandle wrote as `data`, or nothing when `data` is anything else;
// `error` then says why. Work and memory are bounded by the data's length and
// kMaxRegionRectangles.
PELO_API std::optional<Region> HandleToRgn(std::span<const uint8_t> data, RegionDataError* error = nullptr);

}  // namespace pelo::platform
