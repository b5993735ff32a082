#pragma once
// PeloRegion: one QuickDraw region, combined with the region of any geometric object by
// the four set operations. Its storage text carries the region's flattened data in
// hexadecimal. What the region holds counts against the instance's memory budget.

#include <cstdint>

#include "objects/pelo_object.h"
#include "pelo/platform/quickdraw.h"
#include "pelo/platform/region.h"

namespace pelo {

class PeloRegion final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wrgn");

  explicit PeloRegion(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name.
  void Offset(int32_t dx, int32_t dy);
  void Inset(int32_t dx, int32_t dy);
  void InterSect(PeloObject* other);
  void Union(PeloObject* other);
  void Difference(PeloObject* other);
  void XOR(PeloObject* other);
  bool IsEqualTo(PeloObject* other);
  bool IsEmpty();
  void Clear();

  // Untraced, for the geometry of objects.
  const platform::Region& Shape() const { return region_; }
  platform::Rect Bounds() const { return platform::GetRegionBounds(region_); }
  // False, keeping the region as it was, when the new one would pass the memory budget.
  bool SetShape(platform::Region shape);
  // Scales and moves the region from its bounding box onto `destination`; false, with
  // the region as it was, when that cannot be done.
  bool MapOnto(const platform::Rect& destination);

 private:
  platform::Region region_;

  using SetOperation = bool (*)(const platform::Region&, const platform::Region&, platform::Region&);
  void Combine(const char* method, PeloObject* other, SetOperation operation);
  static uint64_t BytesOf(const platform::Region& region);
  void Recharge();
};

}  // namespace pelo
