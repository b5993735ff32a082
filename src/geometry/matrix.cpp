#include "geometry/matrix.h"

#include <cmath>
#include <optional>

#include "component/command.h"
#include "geometry/geometry_support.h"
#include "geometry/object_geometry.h"
#include "objects/storage_text.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FixedToFloat;
using platform::FloatToFixed;
using platform::FourCC;
using platform::WholeToFixed;

// The elements' names in the storage text, in element order.
constexpr const char* kElementNames[PeloMatrix::kElementCount] = {"aa", "ab", "ac", "ba", "bb",
                                                                  "bc", "ca", "cb", "cc"};

// An 'x' parameter arrives both as an integer and as a float. The float is the value,
// unless it lies a whole unit or more from an integer that a float holds exactly: then
// the float is not what the movie meant (an integer expression the float evaluation lost)
// and the integer is. A float that the integer evaluation truncated or rounded stays.
float ValueOfBoth(const Command& command, int k) {
  constexpr int32_t kExactInFloat = 16777214;
  const int32_t integer = command.Integer(k);
  const float number = command.Float(k);
  const bool integerIsExact = integer >= -kExactInFloat && integer <= kExactInFloat;
  if (integerIsExact && !(std::fabs(double{number} - integer) < 1.0)) return static_cast<float>(integer);
  return number;
}

// A number of a storage text as an element: rounded to the nearest 16.16 value, so that
// the six decimals the text keeps read back as the element they were written from
// (truncating would lose a unit of 1/65536 at every round for some elements).
platform::Fixed ElementOfText(float number) {
  if (std::isnan(number)) return 0;
  const double scaled = std::nearbyint(double{number} * 65536.0);
  if (scaled >= 2147483647.0) return platform::kFixedMax;
  if (scaled <= -2147483648.0) return platform::kFixedMin;
  return static_cast<platform::Fixed>(scaled);
}

void Set(Command& command, PeloMatrix& matrix) {
  float elements[PeloMatrix::kElementCount];
  for (int i = 0; i < PeloMatrix::kElementCount; ++i) elements[i] = ValueOfBoth(command, i + 1);
  matrix.Set(elements);
}
void GetElement(Command& command, PeloMatrix& matrix) {
  command.WriteNumber(2, FixedToFloat(matrix.GetElement(command.Integer(1))));
}
void GetTranslation(Command& command, PeloMatrix& matrix) {
  command.WriteNumber(1, FixedToFloat(matrix.GetElement(7)));
  command.WriteNumber(2, FixedToFloat(matrix.GetElement(8)));
}

const ClassCommand<PeloMatrix> kMatrixCommands[] = {
    {FourCC("WB11"), "Set", "nxxxxxxxxx", &Set},
    {FourCC("WB12"), "SetFromObjects", "nnn", &Call<&PeloMatrix::SetFromObjects>},
    {FourCC("WB13"), "Offset", "nnn", &Call<&PeloMatrix::Offset>},
    {FourCC("WB14"), "Concat", "nn", &Call<&PeloMatrix::Concat>},
    {FourCC("WB15"), "GetType", "nn", &WriteNumberOf<&PeloMatrix::GetType>},
    {FourCC("WB16"), "SetIdentity", "n", &Call<&PeloMatrix::SetIdentity>},
    {FourCC("WB17"), "Skew", "nffnn", &Call<&PeloMatrix::Skew>},
    {FourCC("WB18"), "Rotate", "nfnn", &Call<&PeloMatrix::Rotate>},
    {FourCC("WB19"), "Scale", "nffnn", &Call<&PeloMatrix::Scale>},
    {FourCC("WB1:"), "Inverse", "n", &Call<&PeloMatrix::Inverse>},
    {FourCC("WB1;"), "GetElement", "nnn", &GetElement},
    {FourCC("WB1<"), "GetTranslation", "nnn", &GetTranslation},
    {FourCC("WB1="), "SetElement", "nnf", &Call<&PeloMatrix::SetElement>},
};

bool IsElementIndex(int32_t index) { return index >= 1 && index <= PeloMatrix::kElementCount; }

// A bounds rectangle without width or height gets one unit of each, so that a point maps
// onto a point.
platform::Rect WithExtent(platform::Rect rect) {
  if (rect.right == rect.left) rect.right = platform::PinToCoordinate(int32_t{rect.right} + 1);
  if (rect.bottom == rect.top) rect.bottom = platform::PinToCoordinate(int32_t{rect.bottom} + 1);
  return rect;
}

}  // namespace

constexpr ClassDescription PeloMatrix::kDescription =
    DescribeClass<PeloMatrix>({'B', PeloMatrix::kTypeCode, 0x1A, "Matrix", "Matrix", "MATRIX::", 1}, kMatrixCommands);

// Class operations.

ObjectRef PeloMatrix::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloMatrix>(held);
  copy->matrix_ = matrix_;
  return held;
}

int32_t PeloMatrix::Compare(const PeloObject* other) const {
  const PeloMatrix* matrix = As<PeloMatrix>(other);
  return matrix && matrix->matrix_ == matrix_ ? 0 : 1;
}

int32_t PeloMatrix::GetStorage() { return ReadTraced("GetStorage", int32_t{36}); }

std::string PeloMatrix::GetStorageText() const {
  StorageTextWriter text(GetTypeName());
  for (int32_t index = 1; index <= kElementCount; ++index)
    text.Field(kElementNames[index - 1], FloatText(FixedToFloat(ElementAt(index))));
  return text.Finish();
}

void PeloMatrix::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  matrix_ = GetObjectMatrix(other).matrix;
}

void PeloMatrix::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  platform::SetIdentityMatrix(matrix_);
  ParseStorageText(text);
}

void PeloMatrix::ReadChildTag(const LXMLTag& tag) {
  for (int32_t index = 1; index <= kElementCount; ++index) {
    if (tag.Name() != kElementNames[index - 1]) continue;
    if (std::optional<float> number = ReadFloat(tag.Content())) ElementAt(index) = ElementOfText(*number);
    return;
  }
}

// Methods.

void PeloMatrix::Set(const float (&elements)[kElementCount]) {
  MethodFrame frame(*this, "Set", MethodFrame::kChanges);
  for (int32_t index = 1; index <= kElementCount; ++index) ElementAt(index) = FloatToFixed(elements[index - 1]);
}

void PeloMatrix::SetFromObjects(PeloObject* first, PeloObject* second) {
  MethodFrame frame(*this, "SetFromObjects", MethodFrame::kChanges);
  std::optional<platform::Rect> from = GetObjectBounds(first);
  std::optional<platform::Rect> to = from ? GetObjectBounds(second) : std::nullopt;
  if (!frame.Require(from && to, kInvalidObjects)) return;
  platform::RectMatrix(matrix_, WithExtent(*from), WithExtent(*to));
}

void PeloMatrix::Offset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Offset", MethodFrame::kChanges);
  TraceDeltas(*this, dx, dy);
  platform::TranslateMatrix(matrix_, WholeToFixed(dx), WholeToFixed(dy));
}

void PeloMatrix::Concat(PeloObject* other) {
  MethodFrame frame(*this, "Concat", MethodFrame::kChanges);
  const ObjectMatrix theirs = GetObjectMatrix(other);
  if (!frame.Require(theirs.found)) return;
  platform::ConcatMatrix(theirs.matrix, matrix_);
}

int32_t PeloMatrix::GetType() {
  MethodFrame frame(*this, "GetType", MethodFrame::kReads);
  return static_cast<int32_t>(platform::GetMatrixType(matrix_));
}

int32_t PeloMatrix::GetElement(int32_t index) {
  MethodFrame frame(*this, "GetElement", MethodFrame::kReads);
  return IsElementIndex(index) ? ElementAt(index) : 0;
}

// Announced as a method that changes nothing, though it stores the element.
void PeloMatrix::SetElement(int32_t index, float value) {
  MethodFrame frame(*this, "SetElement", MethodFrame::kReads);
  if (IsElementIndex(index)) ElementAt(index) = FloatToFixed(value);
}

void PeloMatrix::SetIdentity() {
  MethodFrame frame(*this, "SetIdentity", MethodFrame::kChanges);
  platform::SetIdentityMatrix(matrix_);
}

void PeloMatrix::Skew(float skewX, float skewY, int32_t aboutX, int32_t aboutY) {
  MethodFrame frame(*this, "Skew", MethodFrame::kChanges);
  platform::SkewMatrix(matrix_, FloatToFixed(skewX), FloatToFixed(skewY), WholeToFixed(aboutX), WholeToFixed(aboutY));
}

void PeloMatrix::Rotate(float degrees, int32_t aboutX, int32_t aboutY) {
  MethodFrame frame(*this, "Rotate", MethodFrame::kChanges);
  platform::RotateMatrix(matrix_, FloatToFixed(degrees), WholeToFixed(aboutX), WholeToFixed(aboutY));
}

void PeloMatrix::Scale(float scaleX, float scaleY, int32_t aboutX, int32_t aboutY) {
  MethodFrame frame(*this, "Scale", MethodFrame::kChanges);
  platform::ScaleMatrix(matrix_, FloatToFixed(scaleX), FloatToFixed(scaleY), WholeToFixed(aboutX),
                        WholeToFixed(aboutY));
}

// A singular matrix has no inverse and stays as it is.
void PeloMatrix::Inverse() {
  MethodFrame frame(*this, "Inverse", MethodFrame::kChanges);
  platform::InverseMatrix(matrix_, matrix_);
}

}  // namespace pelo
