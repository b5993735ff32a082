/*
 * Scripted rectangle object holding one 16-bit rect_, which the methods below set, combine,
 * compare and turn into storage text. The command table ties each command to its method. Methods
 * that take another object work from its bounds or, for equality, its region, so they are not
 * limited to rectangles. When input is lacking, SetFromObjects, InterSect and Union leave rect_ as
 * it was, while the other setters that depend on outside data reset it to zeros or a fallback.
 */
#include "geometry/rectangle.h"

#include <algorithm>
#include <optional>

#include "component/command.h"
#include "geometry/geometry_support.h"
#include "geometry/object_geometry.h"
#include "host/system.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"
#include "platform/region.h"

namespace pelo {

namespace {

using platform::FourCC;
using platform::Rect;
using platform::TruncateToCoordinate;

// The errors rectangles report of their own.
constexpr std::string_view kMonitorSizeUnavailable = "Monitor Size unavailable";
constexpr std::string_view kNoWindow = "No window";
constexpr std::string_view kBadMovie = "Bad movie";


// The parameter string has one letter for the object, one for each argument and one more for a
// result: Set with four numbers has five, IsEqualTo with one argument and a result has three.
// Methods that return a value go through WriteNumberOf, the others through Call, so changing a
// signature means changing its row too.
const ClassCommand<PeloRectangle> kRectangleCommands[] = {
    {FourCC("W111"), "Set", "nnnnn", &Call<&PeloRectangle::Set>},
    {FourCC("W112"), "SetFromObjects", "nnn", &Call<&PeloRectangle::SetFromObjects>},
    {FourCC("W113"), "SetFromMainMonitorSize", "n", &Call<&PeloRectangle::SetFromMainMonitorSize>},
    {FourCC("W114"), "SetFromWindowSize", "n", &Call<&PeloRectangle::SetFromWindowSize>},
    {FourCC("W115"), "Offset", "nnn", &Call<&PeloRectangle::Offset>},
    {FourCC("W116"), "Inset", "nnn", &Call<&PeloRectangle::Inset>},
    {FourCC("W117"), "InterSect", "nn", &Call<&PeloRectangle::InterSect>},
    {FourCC("W118"), "Union", "nn", &Call<&PeloRectangle::Union>},
    {FourCC("W119"), "IsEqualTo", "nnn", &WriteNumberOf<&PeloRectangle::IsEqualTo>},
    {FourCC("W11:"), "IsEmpty", "nn", &WriteNumberOf<&PeloRectangle::IsEmpty>},
    {FourCC("W11;"), "GetLeft", "nn", &WriteNumberOf<&PeloRectangle::Left>},
    {FourCC("W11<"), "GetTop", "nn", &WriteNumberOf<&PeloRectangle::Top>},
    {FourCC("W11="), "GetRight", "nn", &WriteNumberOf<&PeloRectangle::Right>},
    {FourCC("W11>"), "GetBottom", "nn", &WriteNumberOf<&PeloRectangle::Bottom>},
    {FourCC("W11?"), "SetLeft", "nn", &Call<&PeloRectangle::SetLeft>},
    {FourCC("W11@"), "SetTop", "nn", &Call<&PeloRectangle::SetTop>},
    {FourCC("W11A"), "SetRight", "nn", &Call<&PeloRectangle::SetRight>},
    {FourCC("W11B"), "SetBottom", "nn", &Call<&PeloRectangle::SetBottom>},
};

int32_t CompareCoordinates(int16_t a, int16_t b) { return a < b ? -1 : a > b ? 1 : 0; }

}  // namespace

constexpr ClassDescription PeloRectangle::kDescription = DescribeClass<PeloRectangle>(
    {'1', PeloRectangle::kTypeCode, 0x10, "Rectangle", "Rectangle", "RECTANGLE::", 1}, kRectangleCommands);

// Class operations.

ObjectRef PeloRectangle::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloRectangle>(held);
  copy->rect_ = rect_;
  return held;
}

int32_t PeloRectangle::Compare(const PeloObject* other) const {
  const PeloRectangle* rectangle = As<PeloRectangle>(other);
  if (!rectangle) return 1;
  const Rect& theirs = rectangle->rect_;
  // The first side that differs decides, in the order left, top, right, bottom: (0, 0, 10, 10)
  // against (0, 5, 3, 3) ties on left and gives -1 on top.
  if (int32_t order = CompareCoordinates(rect_.left, theirs.left)) return order;
  if (int32_t order = CompareCoordinates(rect_.top, theirs.top)) return order;
  if (int32_t order = CompareCoordinates(rect_.right, theirs.right)) return order;
  return CompareCoordinates(rect_.bottom, theirs.bottom);
}

int32_t PeloRectangle::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  return 8;
}

std::string PeloRectangle::GetStorageText() const {
  // ReadChildTag looks for these same four names, so a renamed field must change in both places or
  // stored text no longer reads back.
  return StorageTextWriter(GetTypeName())
      .Field("Left", int32_t{rect_.left})
      .Field("Right", int32_t{rect_.right})
      .Field("Top", int32_t{rect_.top})
      .Field("Bottom", int32_t{rect_.bottom})
      .Finish();
}

void PeloRectangle::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  // An object without bounds gives a rectangle of zeros here, where SetFromObjects would keep the
  // old value.
  rect_ = GetObjectBounds(other).value_or(Rect{});
}

void PeloRectangle::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  // Cleared before parsing, so a side the text does not name ends as 0 instead of keeping its
  // earlier value.
  rect_ = Rect{};
  ParseStorageText(text);
}

void PeloRectangle::ReadChildTag(const LXMLTag& tag) {
  // Sides are stored as read; unlike Set, nothing here swaps a left that is greater than right.
  ReadNamedField<int16_t>(
      tag, {{"Left", &rect_.left}, {"Top", &rect_.top}, {"Right", &rect_.right}, {"Bottom", &rect_.bottom}});
}

// Methods.

void PeloRectangle::Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  MethodFrame frame(*this, "Set", MethodFrame::kChanges);
  // The two corners may come in any order: Set(30, 5, 10, 20) gives left 10, top 5, right 30,
  // bottom 20. They are ordered on the 32-bit values, before the cut to 16 bits.
  rect_.left = TruncateToCoordinate(std::min(x1, x2));
  rect_.right = TruncateToCoordinate(std::max(x1, x2));
  rect_.top = TruncateToCoordinate(std::min(y1, y2));
  rect_.bottom = TruncateToCoordinate(std::max(y1, y2));
}

// Empty bounds count as they are: a point reaches out to its corner too.
void PeloRectangle::SetFromObjects(PeloObject* first, PeloObject* second) {
  MethodFrame frame(*this, "SetFromObjects", MethodFrame::kChanges);
  std::optional<Rect> a = GetObjectBounds(first);
  // The second object is asked only when the first has bounds. Both results are held apart from
  // rect_, so this rectangle may itself be one of the arguments.
  std::optional<Rect> b = a ? GetObjectBounds(second) : std::nullopt;
  if (!frame.Require(a && b, kInvalidObjects)) return;
  platform::UnionRect(*a, *b, rect_);
}

void PeloRectangle::SetFromMainMonitorSize() {
  MethodFrame frame(*this, "SetFromMainMonitorSize", MethodFrame::kChanges);
  ObjectContext* context = Context();
  // A missing context or host counts the same as a screen without an area: zeros and an error.
  std::optional<Rect> area =
      context && context->host ? context->host->GetSystemInfo().MainScreenArea() : std::nullopt;
  if (!area) {
    rect_ = Rect{};
    frame.Error(kMonitorSizeUnavailable);
    return;
  }
  rect_ = *area;
}

// A movie that no window shows draws into a port of its own, whose bounds are taken to be
// the movie's box: that is the rectangle then, in the port's coordinates.
void PeloRectangle::SetFromWindowSize() {
  MethodFrame frame(*this, "SetFromWindowSize", MethodFrame::kChanges);
  host::Movie* movie = Movie();
  if (!movie) {
    rect_ = Rect{};
    frame.Error(kBadMovie);
    return;
  }
  if (std::optional<Rect> window = movie->WindowBounds()) {
    rect_ = *window;
    return;
  }
  // The error is reported although the rectangle still gets a value, so an error here does not
  // mean rect_ was left alone.
  frame.Error(kNoWindow);
  rect_ = movie->NaturalBox().value_or(Rect{});
}

void PeloRectangle::Offset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Offset", MethodFrame::kChanges);
  TraceDeltas(*this, dx, dy);
  // Deltas are traced in full but applied by their low 16 bits: a dx of 65541 moves the rectangle
  // by 5.
  platform::OffsetRect(rect_, TruncateToCoordinate(dx), TruncateToCoordinate(dy));
}

void PeloRectangle::Inset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Inset", MethodFrame::kChanges);
  TraceDeltas(*this, dx, dy);
  // Each side moves inward by its delta: (0, 0, 10, 10) as left, top, right, bottom, inset by 2
  // and 3, becomes (2, 3, 8, 7). Negative deltas grow it.
  platform::InsetRect(rect_, TruncateToCoordinate(dx), TruncateToCoordinate(dy));
}

void PeloRectangle::InterSect(PeloObject* other) {
  MethodFrame frame(*this, "InterSect", MethodFrame::kChanges);
  std::optional<Rect> bounds = GetObjectBounds(other);
  if (!frame.Require(bounds)) return;
  platform::SectRect(rect_, *bounds, rect_);
}

void PeloRectangle::Union(PeloObject* other) {
  MethodFrame frame(*this, "Union", MethodFrame::kChanges);
  std::optional<Rect> bounds = GetObjectBounds(other);
  if (!frame.Require(bounds)) return;
  // An empty rect_ still counts with its corner: zeros joined with (20, 20, 30, 30) give (0, 0,
  // 30, 30), so set the rectangle first when gathering bounds.
  platform::UnionRect(rect_, *bounds, rect_);
}

bool PeloRectangle::IsEqualTo(PeloObject* other) {
  MethodFrame frame(*this, "IsEqualTo", MethodFrame::kReads);
  // Compares the area covered, not the class or the coordinates as Compare does, so an object of
  // another class is equal when its region is exactly this rectangle.
  return platform::EqualRgn(GetObjectRegion(other), platform::Region(rect_));
}

bool PeloRectangle::IsEmpty() {
  MethodFrame frame(*this, "IsEmpty", MethodFrame::kReads);
  return platform::EmptyRect(rect_);
}

}  // namespace pelo
