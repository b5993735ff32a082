#pragma once
// PeloPoint: one point of the plane in 32-bit coordinates, vertical axis downward.
// Rectangles and regions are 16-bit: a point taken from them is widened, a point given to
// them is cut to its low 16 bits.

#include <cstdint>

#include "objects/pelo_object.h"

namespace pelo {

class PeloPoint final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wpnt");

  explicit PeloPoint(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name.
  void Set(int32_t left, int32_t top);
  void Offset(int32_t dx, int32_t dy);
  void SetFromPointAlongLine(const PeloPoint* start, const PeloPoint* end, int32_t distance);
  void SetFromIntersectingPoint(const PeloPoint* p1, const PeloPoint* p2, const PeloPoint* p3, const PeloPoint* p4);
  bool IsEqualTo(const PeloObject* other);

  // The fields, untraced.
  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  void SetLeft(int32_t left) { left_ = left; }
  void SetTop(int32_t top) { top_ = top; }

 private:
  int32_t left_ = 0;
  int32_t top_ = 0;
};

}  // namespace pelo
