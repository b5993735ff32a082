/*
 * Keeps a vector as direction and magnitude but does its arithmetic on horizontal and vertical
 * components. SetFromObjects, Add and Subtract end in SetFromComponents, which brings the result
 * into the range the header sets; Components is the way back. Set, the storage text and the field
 * setters store raw values, so direction_ may hold 450 or -90, and Components reduces such values
 * itself.
 */
#include "geometry/vector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <optional>

#include "component/command.h"
#include "geometry/geometry_support.h"
#include "geometry/object_geometry.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Add and Subtract have handlers of their own because their parameter must be a vector. With an
// object of another class the method still runs, with null, and opens its frame.
void Add(Command& command, PeloVector& vector) { vector.Add(ObjectOfClassOrMismatch<PeloVector>(command, 1)); }
void Subtract(Command& command, PeloVector& vector) {
  vector.Subtract(ObjectOfClassOrMismatch<PeloVector>(command, 1));
}

const ClassCommand<PeloVector> kVectorCommands[] = {
    {FourCC("WF11"), "Set", "nff", &Call<&PeloVector::Set>},
    {FourCC("WF12"), "SetFromObjects", "nnn", &Call<&PeloVector::SetFromObjects>},
    {FourCC("WF13"), "Add", "nn", &Add},
    {FourCC("WF14"), "Subtract", "nn", &Subtract},
    {FourCC("WF15"), "GetDirection", "nn", &WriteNumberOf<&PeloVector::Direction>},
    {FourCC("WF16"), "GetMagnitude", "nn", &WriteNumberOf<&PeloVector::Magnitude>},
    {FourCC("WF17"), "SetDirection", "nf", &Call<&PeloVector::SetDirection>},
    {FourCC("WF18"), "SetMagnitude", "nf", &Call<&PeloVector::SetMagnitude>},
};

// A component as the conversion takes it: a number, within the range of floats.
double Finite(double component) {
  // Tested before the clamp, whose comparisons are false for a value that is not a number and
  // would not bring it into range.
  if (std::isnan(component)) return 0;
  return std::clamp(component, -double{FLT_MAX}, double{FLT_MAX});
}

}  // namespace

constexpr ClassDescription PeloVector::kDescription =
    DescribeClass<PeloVector>({'F', PeloVector::kTypeCode, 0x13, "Vector", "Vector", "VECTOR::", 1}, kVectorCommands);

// Class operations.

ObjectRef PeloVector::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloVector>(held);
  copy->direction_ = direction_;
  copy->magnitude_ = magnitude_;
  return held;
}

// The magnitude orders first, then the direction; a field that is not a number orders
// neither way, and the two vectors are unequal.
int32_t PeloVector::Compare(const PeloObject* other) const {
  const PeloVector* vector = As<PeloVector>(other);
  if (!vector) return 1;
  // The stored fields are compared, not where they point: directions of 0 and 360 are unequal.
  if (direction_ == vector->direction_ && magnitude_ == vector->magnitude_) return 0;
  if (magnitude_ < vector->magnitude_) return -1;
  if (magnitude_ > vector->magnitude_) return 1;
  if (direction_ < vector->direction_) return -1;
  return 1;
}

int32_t PeloVector::GetStorage() { return ReadTraced("GetStorage", int32_t{8}); }

std::string PeloVector::GetStorageText() const {
  return StorageTextWriter(GetTypeName())
      .Field("Direction", FloatText(direction_))
      .Field("Magnitude", FloatText(magnitude_))
      .Finish();
}

void PeloVector::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloVector* vector = As<PeloVector>(other);
  if (!vector) return;
  direction_ = vector->direction_;
  magnitude_ = vector->magnitude_;
}

void PeloVector::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  // Zeroed first, so that a field the text leaves out ends as 0 and not as its earlier value.
  direction_ = magnitude_ = 0;
  ParseStorageText(text);
}

void PeloVector::ReadChildTag(const LXMLTag& tag) {
  ReadNamedField<float>(tag, {{"Direction", &direction_}, {"Magnitude", &magnitude_}});
}

// Methods.

void PeloVector::Set(float direction, float magnitude) {
  MethodFrame frame(*this, "Set", MethodFrame::kChanges);
  direction_ = direction;
  magnitude_ = magnitude;
}

// The displacement of the top-right corner of the first object's bounds to that of the
// second's.
void PeloVector::SetFromObjects(PeloObject* first, PeloObject* second) {
  MethodFrame frame(*this, "SetFromObjects", MethodFrame::kChanges);
  std::optional<platform::Rect> from = GetObjectBounds(first);
  std::optional<platform::Rect> to = from ? GetObjectBounds(second) : std::nullopt;
  if (!frame.Require(from && to, kInvalidObjects)) return;
  // From a corner at right 10, top 20 to one at right 13, top 24 the components are 3 and 4, which
  // gives magnitude 5 and a direction of about 53.13.
  SetFromComponents(static_cast<double>(to->right) - from->right, static_cast<double>(to->top) - from->top);
}

// A parameter of another class brings no vector: this one stays as it was.
void PeloVector::Add(const PeloVector* other) {
  MethodFrame frame(*this, "Add", MethodFrame::kChanges);
  if (!other) return;
  const VectorComponents mine = Components();
  const VectorComponents theirs = other->Components();
  // Both operands are read before anything is stored, so a vector can be added to itself.
  SetFromComponents(mine.horizontal + theirs.horizontal, mine.vertical + theirs.vertical);
}

void PeloVector::Subtract(const PeloVector* other) {
  MethodFrame frame(*this, "Subtract", MethodFrame::kChanges);
  if (!other) return;
  const VectorComponents mine = Components();
  const VectorComponents theirs = other->Components();
  SetFromComponents(mine.horizontal - theirs.horizontal, mine.vertical - theirs.vertical);
}

// The convention.

// Whole quarter turns are exact, so that vectors along the axes keep whole components.
VectorComponents PeloVector::Components() const {
  double turn = std::fmod(double{direction_}, 360.0);
  // fmod keeps the sign of its operand: -450 gives -90, brought to 270 here. A tiny negative turn
  // can round to exactly 360 in this sum, hence the test for it below.
  if (turn < 0) turn += 360.0;
  double cosine, sine;
  if (turn == 0 || turn == 360.0) {
    cosine = 1, sine = 0;
  } else if (turn == 90.0) {
    cosine = 0, sine = 1;
  } else if (turn == 180.0) {
    // In doubles the computed sine of 180 degrees is not quite 0, and would miss the axis cases in
    // SetFromComponents.
    cosine = -1, sine = 0;
  } else if (turn == 270.0) {
    cosine = 0, sine = -1;
  } else {
    // An infinite direction, or one that is not a number, matches no case above and gives
    // components that are not numbers, which SetFromComponents takes as 0.
    cosine = std::cos(turn / kDegreesPerRadian);
    sine = std::sin(turn / kDegreesPerRadian);
  }
  return {magnitude_ * cosine, magnitude_ * sine};
}

void PeloVector::SetFromComponents(double horizontal, double vertical) {
  horizontal = Finite(horizontal);
  vertical = Finite(vertical);
  // The cap comes before the cast, as a double beyond the range of float has no defined
  // conversion. Two components at FLT_MAX would give about 1.41 times that.
  magnitude_ = static_cast<float>(std::min(std::hypot(horizontal, vertical), double{FLT_MAX}));
  if (vertical == 0) {
    direction_ = horizontal < 0 ? 180.0f : 0.0f;
  } else if (horizontal == 0) {
    direction_ = vertical > 0 ? 90.0f : 270.0f;
  } else {
    double degrees = std::atan2(vertical, horizontal) * kDegreesPerRadian;
    // atan2 answers between -180 and 180 degrees: components 3 and -4 give about -53.13, which
    // becomes 306.87.
    if (degrees < 0) degrees += 360.0;
    direction_ = static_cast<float>(degrees);
    // Just below a whole turn rounds up to it as a float.
    if (direction_ >= 360.0f) direction_ = 0;
  }
}

}  // namespace pelo
