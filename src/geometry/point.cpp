#include "geometry/point.h"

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

using platform::FourCC;
using platform::WideInt;

// The error points report of their own.
constexpr std::string_view kNoIntersection = "Lines do not intersect";

void IsEqualTo(Command& command, PeloPoint& point) {
  command.WriteTruth(2, point.IsEqualTo(ObjectOfClassOrMismatch<PeloPoint>(command, 1)));
}

const ClassCommand<PeloPoint> kPointCommands[] = {
    {FourCC("W711"), "Set", "nnn", &Call<&PeloPoint::Set>},
    {FourCC("W712"), "SetFromPointAlongLine", "nnnn", &Call<&PeloPoint::SetFromPointAlongLine>},
    {FourCC("W713"), "SetFromIntersectingPoint", "nnnnn", &Call<&PeloPoint::SetFromIntersectingPoint>},
    {FourCC("W714"), "IsEqualTo", "nnn", &IsEqualTo},
    {FourCC("W715"), "Offset", "nnn", &Call<&PeloPoint::Offset>},
    {FourCC("W716"), "GetLeft", "nn", &WriteNumberOf<&PeloPoint::Left>},
    {FourCC("W717"), "GetTop", "nn", &WriteNumberOf<&PeloPoint::Top>},
    {FourCC("W718"), "SetLeft", "nn", &Call<&PeloPoint::SetLeft>},
    {FourCC("W719"), "SetTop", "nn", &Call<&PeloPoint::SetTop>},
};

int32_t CompareCoordinates(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

constexpr ClassDescription PeloPoint::kDescription =
    DescribeClass<PeloPoint>({'7', PeloPoint::kTypeCode, 0x16, "Point", "Point", "POINT::", 1}, kPointCommands);

// Class operations.

ObjectRef PeloPoint::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloPoint>(held);
  copy->left_ = left_;
  copy->top_ = top_;
  return held;
}

int32_t PeloPoint::Compare(const PeloObject* other) const {
  const PeloPoint* point = As<PeloPoint>(other);
  if (!point) return 1;
  if (int32_t order = CompareCoordinates(left_, point->left_)) return order;
  return CompareCoordinates(top_, point->top_);
}

int32_t PeloPoint::GetStorage() { return ReadTraced("GetStorage", int32_t{8}); }

std::string PeloPoint::GetStorageText() const {
  return StorageTextWriter(GetTypeName()).Field("Left", left_).Field("Top", top_).Finish();
}

void PeloPoint::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const ObjectLocation location = GetObjectLocation(other).value_or(ObjectLocation{});
  left_ = location.left;
  top_ = location.top;
}

void PeloPoint::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  left_ = top_ = 0;
  ParseStorageText(text);
}

void PeloPoint::ReadChildTag(const LXMLTag& tag) { ReadNamedField<int32_t>(tag, {{"Left", &left_}, {"Top", &top_}}); }

// Methods.

void PeloPoint::Set(int32_t left, int32_t top) {
  MethodFrame frame(*this, "Set", MethodFrame::kChanges);
  left_ = left;
  top_ = top;
}

void PeloPoint::Offset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Offset", MethodFrame::kChanges);
  // 32-bit wrap-around, done on unsigned values where it is defined.
  left_ = static_cast<int32_t>(static_cast<uint32_t>(left_) + static_cast<uint32_t>(dx));
  top_ = static_cast<int32_t>(static_cast<uint32_t>(top_) + static_cast<uint32_t>(dy));
}

// Whole-number steps along the line: the length and the distance are truncated to whole
// units, and each coordinate moves by its share, truncated toward zero. A point beyond
// the 32-bit plane stops at its edge.
void PeloPoint::SetFromPointAlongLine(const PeloPoint* start, const PeloPoint* end, int32_t distance) {
  MethodFrame frame(*this, "SetFromPointAlongLine", MethodFrame::kChanges);
  if (!frame.Require(start && end)) return;
  const int64_t dx = int64_t{end->left_} - start->left_;
  const int64_t dy = int64_t{end->top_} - start->top_;
  const auto length =
      static_cast<int64_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const int64_t steps = distance < 0 ? -int64_t{distance} : int64_t{distance};
  const int32_t startLeft = start->left_;
  const int32_t startTop = start->top_;
  // Coincident ends give no direction to move in: the point stays at the start.
  if (length == 0) {
    left_ = startLeft;
    top_ = startTop;
    return;
  }
  left_ = platform::SaturateTo32(WideInt{startLeft} + WideInt{dx} * steps / length);
  top_ = platform::SaturateTo32(WideInt{startTop} + WideInt{dy} * steps / length);
}

// Where the line through the first two points crosses the line through the last two,
// rounded to the nearest whole coordinate. Parallel lines, and a pair of equal points
// that gives no line, cross nowhere: the point stays as it was.
void PeloPoint::SetFromIntersectingPoint(const PeloPoint* p1, const PeloPoint* p2, const PeloPoint* p3,
                                         const PeloPoint* p4) {
  MethodFrame frame(*this, "SetFromIntersectingPoint", MethodFrame::kChanges);
  if (!frame.Require(p1 && p2 && p3 && p4)) return;
  const WideInt x1 = p1->left_, y1 = p1->top_, x2 = p2->left_, y2 = p2->top_;
  const WideInt x3 = p3->left_, y3 = p3->top_, x4 = p4->left_, y4 = p4->top_;
  const WideInt denominator = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (!frame.Require(denominator != 0, kNoIntersection)) return;
  // The crossing lies at x1 + t (x2 - x1), y1 + t (y2 - y1) with t = along / denominator.
  const WideInt along = (x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4);
  left_ = platform::SaturateTo32(x1 + platform::RoundedQuotient((x2 - x1) * along, denominator));
  top_ = platform::SaturateTo32(y1 + platform::RoundedQuotient((y2 - y1) * along, denominator));
}

bool PeloPoint::IsEqualTo(const PeloObject* other) {
  MethodFrame frame(*this, "IsEqualTo", MethodFrame::kReads);
  return Compare(other) == 0;
}

}  // namespace pelo
