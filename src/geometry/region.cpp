/*
 * Holds one region and replaces it only with shapes finished beforehand. Offset, Inset, MapOnto
 * and the four set operations work on a copy or a fresh result and hand it to SetShape, which
 * stores it when its growth fits the memory budget, so a step that fails leaves the old region
 * standing. Storage text differs: SetFromString empties the region first, and ReadChildTag empties
 * it again on bad data. Code that assigns region_ calls Recharge afterwards, to keep the charge in
 * step.
 */
#include "geometry/region.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "component/command.h"
#include "geometry/geometry_support.h"
#include "geometry/object_geometry.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;
using platform::Region;
using platform::RegionDataError;
using platform::TruncateToCoordinate;

// The errors regions report: the memory budget, and region data that is not what the
// storage text writes, with the reason.
constexpr std::string_view kInvalidRegionData = "Invalid region data";

// Without a default, a compiler that warns of unhandled enumerators can point here when an error
// is added; the last return serves values outside the enumeration.
std::string_view ReasonOf(RegionDataError error) {
  switch (error) {
    case RegionDataError::kNone: return "";
    case RegionDataError::kTooShort: return "shorter than its header";
    case RegionDataError::kSizeMismatch: return "its size is not its length";
    case RegionDataError::kBadBounds: return "empty bounds that are not zero";
    case RegionDataError::kMissingTerminator: return "it ends inside its scan lines";
    case RegionDataError::kScanLinesOutOfOrder: return "scan lines out of order";
    case RegionDataError::kInversionPointsOutOfOrder: return "inversion points out of order";
    case RegionDataError::kEmptyScanLine: return "a scan line without inversion points";
    case RegionDataError::kTrailingData: return "bytes after its end";
    case RegionDataError::kTooManyRectangles: return "too many rectangles";
    case RegionDataError::kBoundsMismatch: return "its bounds are not those of its pixels";
    case RegionDataError::kNotCanonical: return "not in its shortest form";
    case RegionDataError::kOutOfMemory: return "out of memory";
  }
  return "";
}

// Takes lowercase digits only and an even count, since two digits make a byte: "0a" passes, "0A"
// and "0a1" do not. Empty text passes too and is left for HandleToRgn to judge.
bool IsHexadecimal(std::string_view text) {
  return text.size() % 2 == 0 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}


const ClassCommand<PeloRegion> kRegionCommands[] = {
    {FourCC("WA11"), "Offset", "nnn", &Call<&PeloRegion::Offset>},
    {FourCC("WA12"), "Inset", "nnn", &Call<&PeloRegion::Inset>},
    {FourCC("WA13"), "InterSect", "nn", &Call<&PeloRegion::InterSect>},
    {FourCC("WA14"), "Union", "nn", &Call<&PeloRegion::Union>},
    {FourCC("WA15"), "IsEqualTo", "nnn", &WriteNumberOf<&PeloRegion::IsEqualTo>},
    {FourCC("WA16"), "IsEmpty", "nn", &WriteNumberOf<&PeloRegion::IsEmpty>},
    {FourCC("WA17"), "Difference", "nn", &Call<&PeloRegion::Difference>},
    {FourCC("WA18"), "Clear", "n", &Call<&PeloRegion::Clear>},
    {FourCC("WA19"), "XOR", "nn", &Call<&PeloRegion::XOR>},
};

}  // namespace

constexpr ClassDescription PeloRegion::kDescription =
    DescribeClass<PeloRegion>({'A', PeloRegion::kTypeCode, 0x19, "Region", "Region", "REGION::", 1}, kRegionCommands);

// Class operations.

// A copy of the shape spends from the work budget, as a text's bytes do, so that a
// collection holding one region many times is not copied past it; a copy with no room
// fails its walk.
ObjectRef PeloRegion::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloRegion>(held);
  const uint64_t bytes = BytesOf(region_);
  if (!WorkBudget::Spend(bytes)) return held;
  // The full size is asked for, as the new copy holds no shape yet. On failure the copy goes back
  // empty, and the exhausted budget keeps it from passing for the real shape.
  if (!copy->MemoryFits(bytes)) {
    WorkBudget::Exhaust();
    return held;
  }
  copy->region_ = region_;
  copy->Recharge();
  return held;
}

// Tells equal from unequal only: 1 gives no order, and the reverse comparison gives 1 as well. An
// object of another class is unequal even when it covers the same pixels.
int32_t PeloRegion::Compare(const PeloObject* other) const {
  const PeloRegion* region = As<PeloRegion>(other);
  return region && platform::EqualRgn(region_, region->region_) ? 0 : 1;
}

int32_t PeloRegion::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  // Capped before the cast, since a size above INT32_MAX does not fit the signed result.
  return static_cast<int32_t>(std::min<size_t>(platform::RgnToHandle(region_).size(), INT32_MAX));
}

std::string PeloRegion::GetStorageText() const {
  const std::vector<uint8_t> data = platform::RgnToHandle(region_);
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return StorageTextWriter(GetTypeName(), 2 * data.size() + 32).Field("Data", EncodeHex(bytes)).Finish();
}

void PeloRegion::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  if (!SetShape(GetObjectRegion(other))) frame.Error(kNotEnoughMemory);
}

void PeloRegion::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  // Emptied first, so that text without a Data tag leaves nothing of the earlier shape.
  SetShape(Region());
  ParseStorageText(text);
}

// Data that is not exactly what GetStorageText writes leaves the region empty, with an
// error that says what is wrong with it.
void PeloRegion::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() != "Data") return;
  const std::string_view digits = tag.Content();
  if (!IsHexadecimal(digits)) {
    ReportError("SetFromString", std::string(kInvalidRegionData) + " (not hexadecimal)");
    SetShape(Region());
    return;
  }
  const std::string bytes = DecodeHex(digits);
  RegionDataError error = RegionDataError::kNone;
  std::optional<Region> read = platform::HandleToRgn(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), &error);
  if (!read) {
    ReportError("SetFromString", std::string(kInvalidRegionData) + " (" + std::string(ReasonOf(error)) + ")");
    SetShape(Region());
    return;
  }
  if (!SetShape(std::move(*read))) {
    ReportError("SetFromString", kNotEnoughMemory);
    SetShape(Region());
  }
}

// Methods.

void PeloRegion::Offset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Offset", MethodFrame::kChanges);
  TraceDeltas(*this, dx, dy);
  // The copy takes the change, so a failure in either step leaves region_ as it was. The deltas
  // are traced in full but applied with their low 16 bits: a dx of 65537 moves by 1.
  Region moved = region_;
  if (!platform::OffsetRgn(moved, TruncateToCoordinate(dx), TruncateToCoordinate(dy)) || !SetShape(std::move(moved)))
    frame.Error(kNotEnoughMemory);
}

void PeloRegion::Inset(int32_t dx, int32_t dy) {
  MethodFrame frame(*this, "Inset", MethodFrame::kChanges);
  TraceDeltas(*this, dx, dy);
  Region inset = region_;
  if (!platform::InsetRgn(inset, TruncateToCoordinate(dx), TruncateToCoordinate(dy)) || !SetShape(std::move(inset)))
    frame.Error(kNotEnoughMemory);
}

// A missing object, or one without a region, counts as the empty region. Another
// region is read where it is, and any other object's region is one rectangle, which
// takes no copy either.
void PeloRegion::Combine(const char* method, PeloObject* other, SetOperation operation) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  const PeloRegion* region = As<PeloRegion>(other);
  const Region shape = region ? Region() : GetObjectRegion(other);
  // Kept apart from both operands, which matters when `other` is this very object and region_ is
  // read as both.
  Region result;
  // This region goes in first, which decides what Difference takes away from what. With an empty
  // second operand InterSect empties this region, while the other three keep its shape.
  if (!operation(region_, region ? region->region_ : shape, result) || !SetShape(std::move(result)))
    frame.Error(kNotEnoughMemory);
}

void PeloRegion::InterSect(PeloObject* other) { Combine("InterSect", other, &platform::SectRgn); }
void PeloRegion::Union(PeloObject* other) { Combine("Union", other, &platform::UnionRgn); }
void PeloRegion::Difference(PeloObject* other) { Combine("Difference", other, &platform::DiffRgn); }
void PeloRegion::XOR(PeloObject* other) { Combine("XOR", other, &platform::XorRgn); }

bool PeloRegion::IsEqualTo(PeloObject* other) {
  MethodFrame frame(*this, "IsEqualTo", MethodFrame::kReads);
  // GetObjectRegion reads the object as it does for Combine, so an empty region equals an object
  // that has none.
  return platform::EqualRgn(region_, GetObjectRegion(other));
}

bool PeloRegion::IsEmpty() {
  MethodFrame frame(*this, "IsEmpty", MethodFrame::kReads);
  return platform::EmptyRgn(region_);
}

void PeloRegion::Clear() {
  MethodFrame frame(*this, "Clear", MethodFrame::kChanges);
  SetShape(Region());
}

// Untraced operations.

bool PeloRegion::SetShape(Region shape) {
  const uint64_t needed = BytesOf(shape);
  // Only the growth has to fit: with 100 bytes held, a shape of 160 asks for 60 more and one of 80
  // asks for nothing. The first test also keeps the unsigned subtraction from wrapping below zero.
  if (needed > HeldMemory() && !MemoryFits(needed - HeldMemory())) return false;
  region_ = std::move(shape);
  Recharge();
  return true;
}

bool PeloRegion::MapOnto(const platform::Rect& destination) {
  Region mapped = region_;
  // The source box is read from region_, which stays unchanged while `mapped` is scaled. No error
  // is reported here; the caller learns of a failure from the result alone.
  if (!platform::MapRgn(mapped, Bounds(), destination)) return false;
  return SetShape(std::move(mapped));
}

uint64_t PeloRegion::BytesOf(const Region& region) { return region.HeapBytes(); }

// Passes the whole size, not a difference, and reads region_, so it has to follow the assignment.
// The next SetShape measures its growth against this charge.
void PeloRegion::Recharge() { ChargeHeldMemory(BytesOf(region_)); }

}  // namespace pelo
