// Flattened region data from outside, as the Data of a region's storage text brings it:
// HandleToRgn either refuses it with a reason, or reads a region that writes back to the
// same bytes and holds up under the operations a movie can apply to it. Each input is
// tried as it is and with its size field made right, so that the scan lines are reached.

#include <pixman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/region.h"

namespace {

using namespace pelo::platform;

// Operations below rebuild the region several times; past this the input only tests
// reading.
constexpr size_t kMaxRectanglesToOperateOn = 20000;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Contains(const Region& outer, const Region& inner) {
  Region outside;
  Check(DiffRgn(inner, outer, outside));
  return EmptyRgn(outside);
}

void Operate(const Region& region) {
  Region twice;
  Check(UnionRgn(region, region, twice));
  Check(EqualRgn(twice, region));
  Region none;
  Check(XorRgn(region, region, none));
  Check(EmptyRgn(none));

  Region shrunk = region;
  Check(InsetRgn(shrunk, 1, 2));
  Check(Contains(region, shrunk));
  Region grown = region;
  Check(InsetRgn(grown, -2, -1));
  Check(Contains(grown, region));

  // Moving away and back loses at most what left the plane.
  Region moved = region;
  Check(OffsetRgn(moved, 5, -7));
  Check(OffsetRgn(moved, -5, 7));
  Check(Contains(region, moved));

  Rect bounds = GetRegionBounds(region);
  Region mapped = region;
  Check(MapRgn(mapped, bounds, bounds));
  Check(EqualRgn(mapped, region));
  Check(MapRgn(mapped, bounds, Rect{0, 0, 16, 16}));
  Check(EmptyRgn(mapped) || Contains(Region(Rect{0, 0, 16, 16}), mapped));
}

void TryData(std::span<const uint8_t> data) {
  RegionDataError error = RegionDataError::kNone;
  std::optional<Region> region = HandleToRgn(data, &error);
  if (!region) {
    Check(error != RegionDataError::kNone);
    return;
  }
  Check(error == RegionDataError::kNone);
  std::vector<uint8_t> written = RgnToHandle(*region);
  Check(written.size() == data.size());
  Check(std::equal(written.begin(), written.end(), data.begin()));
  Check(pixman_region_selfcheck(const_cast<pixman_region16_t*>(&region->Pixman())));

  Rect bounds = GetRegionBounds(*region);
  for (const Rect& rect : region->Rectangles()) {
    Check(!EmptyRect(rect));
    Check(rect.left >= bounds.left && rect.right <= bounds.right && rect.top >= bounds.top &&
          rect.bottom <= bounds.bottom);
    Check(PtInRgn({rect.top, rect.left}, *region));
    Check(PtInRgn({static_cast<int16_t>(rect.bottom - 1), static_cast<int16_t>(rect.right - 1)}, *region));
  }
  if (region->RectangleCount() <= kMaxRectanglesToOperateOn) Operate(*region);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TryData({data, size});
  if (size >= 2) {
    std::vector<uint8_t> sized(data, data + size);
    StoreBigEndian16(sized.data(), static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size));
    TryData(sized);
  }
  return 0;
}
