#pragma once
// PeloVector: a displacement of the plane as a direction and a magnitude.
//
// The convention, which every operation on vectors follows: the direction is in degrees,
// measured from the right-pointing axis toward the downward one (as the screen turns
// clockwise, and as matrices rotate), from 0 up to but not including 360; the magnitude
// is never negative. A vector's components are then
//   horizontal = magnitude x cos(direction), vertical = magnitude x sin(direction),
// so right is 0, down 90, left 180 and up 270. A vector made from components takes the
// direction atan2(vertical, horizontal) brought into 0 to 360, and the magnitude
// sqrt(horizontal^2 + vertical^2); no components give (0, 0). Every finite pair of
// components gives a finite vector: a magnitude beyond the largest float stops there.
// Set and the field setters store what they are given, unchecked.

#include <cstdint>

#include "objects/pelo_object.h"

namespace pelo {

struct VectorComponents {
  double horizontal = 0;
  double vertical = 0;
};

class PeloVector final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wvtr");

  explicit PeloVector(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name; each counts as a change.
  void Set(float direction, float magnitude);
  void SetFromObjects(PeloObject* first, PeloObject* second);
  void Add(const PeloVector* other);
  void Subtract(const PeloVector* other);

  // The fields, untraced.
  float Direction() const { return direction_; }
  float Magnitude() const { return magnitude_; }
  void SetDirection(float direction) { direction_ = direction; }
  void SetMagnitude(float magnitude) { magnitude_ = magnitude; }

  // The convention above, untraced. Components that are not numbers count as 0, and
  // infinite ones as the largest float of their sign.
  VectorComponents Components() const;
  void SetFromComponents(double horizontal, double vertical);

 private:
  float direction_ = 0;
  float magnitude_ = 0;
};

}  // namespace pelo
