/*
 * Keeps a drawing mode number with a red, green and blue component, and lets commands set, read,
 * copy, compare and serialise them. Commands reach the methods through one table, which the class
 * description takes in. Colour arithmetic runs through two shared helpers: one combines all three
 * components with another object's, the other moves a single component by a number. Both work in
 * 64 bits and report a bound that was passed before they store the clamped result. Set stores its
 * numbers as given, so a component can lie outside the range until arithmetic clamps it.
 */
#include "geometry/drawing_mode.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "component/command.h"
#include "geometry/object_geometry.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;


// The last character of the codes runs on in ASCII order after 9, through the colon and semicolon
// to the greater-than sign, so all the commands share the prefix W51. Set has four parameters and
// five letters in its pattern; a method with one parameter has two.
const ClassCommand<PeloDrawingMode> kDrawingModeCommands[] = {
    {FourCC("W511"), "Set", "nnnnn", &Call<&PeloDrawingMode::Set>},
    {FourCC("W512"), "Add", "nn", &Call<&PeloDrawingMode::Add>},
    {FourCC("W513"), "Subtract", "nn", &Call<&PeloDrawingMode::Subtract>},
    {FourCC("W514"), "AddToRed", "nn", &Call<&PeloDrawingMode::AddToRed>},
    {FourCC("W515"), "AddToGreen", "nn", &Call<&PeloDrawingMode::AddToGreen>},
    {FourCC("W516"), "AddToBlue", "nn", &Call<&PeloDrawingMode::AddToBlue>},
    {FourCC("W517"), "GetRed", "nn", &WriteNumberOf<&PeloDrawingMode::GetRed>},
    {FourCC("W518"), "GetGreen", "nn", &WriteNumberOf<&PeloDrawingMode::GetGreen>},
    {FourCC("W519"), "GetBlue", "nn", &WriteNumberOf<&PeloDrawingMode::GetBlue>},
    {FourCC("W51:"), "GetMode", "nn", &WriteNumberOf<&PeloDrawingMode::GetMode>},
    {FourCC("W51;"), "SetRed", "nn", &Call<&PeloDrawingMode::SetRed>},
    {FourCC("W51<"), "SetGreen", "nn", &Call<&PeloDrawingMode::SetGreen>},
    {FourCC("W51="), "SetBlue", "nn", &Call<&PeloDrawingMode::SetBlue>},
    {FourCC("W51>"), "SetMode", "nn", &Call<&PeloDrawingMode::SetMode>},
};

constexpr ColourBoundTraces kRed{"Max red exceeded", "Min red exceeded"};
constexpr ColourBoundTraces kGreen{"Max green exceeded", "Min green exceeded"};
constexpr ColourBoundTraces kBlue{"Max blue exceeded", "Min blue exceeded"};

}  // namespace

constexpr ClassDescription PeloDrawingMode::kDescription = DescribeClass<PeloDrawingMode>(
    {'5', PeloDrawingMode::kTypeCode, 0x14, "DrawingMode", "DrawingMode", "DRAWING_MODE::", 1}, kDrawingModeCommands);

// Class operations.

ObjectRef PeloDrawingMode::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloDrawingMode>(held);
  copy->mode_ = mode_;
  copy->red_ = red_;
  copy->green_ = green_;
  copy->blue_ = blue_;
  return held;
}

// The first differing field decides, in the order mode, red, green, blue: equal modes with red 5
// against 9 give a difference of -4, and green and blue are not looked at. An object of another
// type gives 1, whichever side it is on.
int32_t PeloDrawingMode::Compare(const PeloObject* other) const {
  const PeloDrawingMode* theirs = As<PeloDrawingMode>(other);
  if (!theirs) return 1;
  const int32_t mine[] = {mode_, red_, green_, blue_};
  const int32_t others[] = {theirs->mode_, theirs->red_, theirs->green_, theirs->blue_};
  // The difference is taken in 64 bits, because 2147483647 minus -1 would overflow 32.
  for (size_t i = 0; i < std::size(mine); ++i)
    if (mine[i] != others[i]) return OrderOf(int64_t{mine[i]} - others[i]);
  return 0;
}

// Four 32-bit fields of 4 bytes each, whatever their values.
int32_t PeloDrawingMode::GetStorage() { return ReadTraced("GetStorage", int32_t{16}); }

std::string PeloDrawingMode::GetStorageText() const {
  return StorageTextWriter(GetTypeName())
      .Field("Mode", mode_)
      .Field("Red", red_)
      .Field("Green", green_)
      .Field("Blue", blue_)
      .Finish();
}

void PeloDrawingMode::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(other);
  // Nothing is assigned before this check, so an object that yields no graphics mode leaves all
  // four fields as they were.
  if (!frame.Require(mode)) return;
  mode_ = mode->mode;
  red_ = mode->red;
  green_ = mode->green;
  blue_ = mode->blue;
}

void PeloDrawingMode::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  // Cleared first, so that a field the text leaves out ends as 0 instead of keeping its old value.
  mode_ = red_ = green_ = blue_ = 0;
  ParseStorageText(text);
}

// These names must stay the same as those GetStorageText writes, or stored text no longer reads
// back.
void PeloDrawingMode::ReadChildTag(const LXMLTag& tag) {
  ReadNamedField<int32_t>(tag, {{"Mode", &mode_}, {"Red", &red_}, {"Green", &green_}, {"Blue", &blue_}});
}

// Methods.

void PeloDrawingMode::Set(int32_t mode, int32_t red, int32_t green, int32_t blue) {
  MethodFrame frame(*this, "Set", MethodFrame::kChanges);
  mode_ = mode;
  red_ = red;
  green_ = green;
  blue_ = blue;
}

// Adding clamps at the top only and subtracting at the bottom only, each component in the
// order red, green, blue; the other object's mode is not used.
void PeloDrawingMode::CombineColour(const char* method, PeloObject* other, bool adding) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(other);
  if (!frame.Require(mode)) return;
  // Entry i here and entry i of traces must mean the same component, since the loop pairs them by
  // index.
  const std::pair<int32_t*, int32_t> parts[] = {{&red_, mode->red}, {&green_, mode->green}, {&blue_, mode->blue}};
  const ColourBoundTraces* traces[] = {&kRed, &kGreen, &kBlue};
  for (size_t i = 0; i < std::size(parts); ++i) {
    // The operand is widened before it is negated, as the lowest 32-bit number has no 32-bit
    // negative. Subtracting 300 from 100 gives -200, which is reported and stored as 0.
    int64_t value = int64_t{*parts[i].first} + (adding ? parts[i].second : -int64_t{parts[i].second});
    if (adding && value > kMaxComponent) {
      AppendMessage(message_level::kState, traces[i]->maxExceeded);
      value = kMaxComponent;
    } else if (!adding && value < 0) {
      AppendMessage(message_level::kState, traces[i]->minExceeded);
      value = 0;
    }
    *parts[i].first = static_cast<int32_t>(value);
  }
}

void PeloDrawingMode::Add(PeloObject* other) { CombineColour("Add", other, true); }
void PeloDrawingMode::Subtract(PeloObject* other) { CombineColour("Subtract", other, false); }

void PeloDrawingMode::AddToComponent(const char* method, int32_t& component, const ColourBoundTraces& traces,
                                     int32_t delta) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  // The delta may have either sign, so both bounds are tested: 10 with a delta of -25 gives -15
  // and ends as 0. A component already out of range is pulled back even by a delta of 0.
  int64_t value = int64_t{component} + delta;
  if (value > kMaxComponent) {
    AppendMessage(message_level::kState, traces.maxExceeded);
    value = kMaxComponent;
  } else if (value < 0) {
    AppendMessage(message_level::kState, traces.minExceeded);
    value = 0;
  }
  component = static_cast<int32_t>(value);
}

void PeloDrawingMode::AddToRed(int32_t delta) { AddToComponent("AddToRed", red_, kRed, delta); }
void PeloDrawingMode::AddToGreen(int32_t delta) { AddToComponent("AddToGreen", green_, kGreen, delta); }
void PeloDrawingMode::AddToBlue(int32_t delta) { AddToComponent("AddToBlue", blue_, kBlue, delta); }

int32_t PeloDrawingMode::GetMode() { return ReadTraced("GetMode", mode_); }
int32_t PeloDrawingMode::GetRed() { return ReadTraced("GetRed", red_); }
int32_t PeloDrawingMode::GetGreen() { return ReadTraced("GetGreen", green_); }
int32_t PeloDrawingMode::GetBlue() { return ReadTraced("GetBlue", blue_); }

}  // namespace pelo
