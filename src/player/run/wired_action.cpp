#include "player/run/wired_action.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/big_endian.h"
#include "platform/fourcc.h"
#include "player/model/conversions.h"

namespace pelo::player {

namespace {

using platform::FourCC;

constexpr platform::AtomType kActionAtom = FourCC("actn");
constexpr platform::AtomType kWhichAtom = FourCC("whic");
constexpr platform::AtomType kParameterAtom = FourCC("parm");
constexpr platform::AtomType kTargetAtom = FourCC("TARG");

constexpr uint8_t kIntegerTag = 'i';
constexpr uint8_t kFloatTag = 'f';
constexpr uint8_t kStringTag = 's';

// The container layout: a 12-byte header, the root atom, then the one action atom.
constexpr size_t kContainerHeaderSize = 12;
constexpr size_t kAtomHeaderSize = platform::AtomContainer::kHeaderSize;
constexpr size_t kRootOffset = kContainerHeaderSize;
constexpr size_t kActionOffset = kRootOffset + kAtomHeaderSize;
constexpr size_t kFirstChildOffset = kActionOffset + kAtomHeaderSize;
constexpr size_t kMaxContainerSize = std::numeric_limits<platform::Atom>::max();
constexpr size_t kMaxChildCount = std::numeric_limits<uint16_t>::max();
constexpr size_t kWordSize = 4;

size_t EncodedSize(const Literal& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return 1 + text->size();
  return 1 + kWordSize;
}

// Writes the encoded parameter at `at`, which has room for EncodedSize(value) bytes.
void WriteParameter(const Literal& value, uint8_t* at) {
  if (const auto* integer = std::get_if<int32_t>(&value)) {
    at[0] = kIntegerTag;
    platform::StoreBigEndian32(at + 1, static_cast<uint32_t>(*integer));
  } else if (const auto* real = std::get_if<float>(&value)) {
    at[0] = kFloatTag;
    platform::StoreBigEndian32(at + 1, std::bit_cast<uint32_t>(*real));
  } else {
    const auto& text = std::get<std::string>(value);
    at[0] = kStringTag;
    std::copy(text.begin(), text.end(), at + 1);
  }
}

void WriteAtomHeader(uint8_t* at, size_t size, platform::AtomType type, platform::AtomID id, size_t childCount) {
  platform::StoreBigEndian32(at, static_cast<uint32_t>(size));
  platform::StoreBigEndian32(at + 4, type);
  platform::StoreBigEndian32(at + 8, static_cast<uint32_t>(id));
  platform::StoreBigEndian16(at + 14, static_cast<uint16_t>(childCount));
}

// One child of the action atom, with what its data is written from.
struct ActionChild {
  platform::AtomType type;
  platform::AtomID id;
  size_t dataSize;
  const Argument* argument;  // null for the code
};

struct ActionLayout {
  size_t containerSize = kFirstChildOffset;
  size_t childCount = 0;
};

// Offers the children in order and hands `take` each one that fits, by the rules the
// tree builder applies: so the sizing pass and the writing pass agree child for child.
template <class Take>
ActionLayout LayOutChildren(const ActionStatement& statement, Take take) {
  ActionLayout layout;
  auto offer = [&](const ActionChild& child) {
    size_t room = kMaxContainerSize - layout.containerSize;
    if (layout.childCount == kMaxChildCount || room < kAtomHeaderSize || child.dataSize > room - kAtomHeaderSize)
      return;
    layout.containerSize += kAtomHeaderSize + child.dataSize;
    ++layout.childCount;
    take(child);
  };
  offer({kWhichAtom, 1, kWordSize, nullptr});
  platform::AtomID index = 1;
  for (const Argument& argument : statement.arguments) {
    if (layout.childCount == kMaxChildCount) break;  // nothing more can be added
    offer({kParameterAtom, index, EncodedSize(argument.value), &argument});
    if (argument.target) offer({kTargetAtom, index, kWordSize, &argument});
    ++index;
  }
  return layout;
}

}  // namespace

WiredAction BuildWiredAction(const ActionStatement& statement) {
  const ActionLayout layout = LayOutChildren(statement, [](const ActionChild&) {});
  std::vector<uint8_t> bytes(layout.containerSize);  // reserved fields stay 0
  uint8_t* start = bytes.data();
  WriteAtomHeader(start + kRootOffset, layout.containerSize - kRootOffset, platform::kRootAtomType, 1, 1);
  WriteAtomHeader(start + kActionOffset, layout.containerSize - kActionOffset, kActionAtom, 1, layout.childCount);
  size_t offset = kFirstChildOffset;
  LayOutChildren(statement, [&](const ActionChild& child) {
    uint8_t* at = start + offset;
    WriteAtomHeader(at, kAtomHeaderSize + child.dataSize, child.type, child.id, 0);
    uint8_t* data = at + kAtomHeaderSize;
    if (!child.argument) {
      platform::StoreBigEndian32(data, statement.code);
    } else if (child.type == kParameterAtom) {
      WriteParameter(child.argument->value, data);
    } else {
      platform::StoreBigEndian32(data, static_cast<uint32_t>(*child.argument->target));
    }
    offset += kAtomHeaderSize + child.dataSize;
  });
  return {platform::AtomContainer(std::move(bytes)), static_cast<platform::Atom>(kActionOffset)};
}

std::vector<uint8_t> EncodeParameter(const Literal& value) {
  std::vector<uint8_t> bytes(EncodedSize(value));
  WriteParameter(value, bytes.data());
  return bytes;
}

namespace {

// A parameter's tag and what follows it, when that is what the tag calls for.
struct TaggedData {
  uint8_t tag;
  std::span<const uint8_t> payload;
};

std::optional<TaggedData> ReadTag(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  TaggedData tagged{data[0], data.subspan(1)};
  switch (tagged.tag) {
    case kIntegerTag:
    case kFloatTag:
      if (tagged.payload.size() != kWordSize) return std::nullopt;
      return tagged;
    case kStringTag:
      return tagged;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<ParameterView> DecodeParameterView(std::span<const uint8_t> data) {
  std::optional<TaggedData> tagged = ReadTag(data);
  if (!tagged) return std::nullopt;
  if (tagged->tag == kStringTag)
    return ParameterView(std::string_view(reinterpret_cast<const char*>(tagged->payload.data()), tagged->payload.size()));
  uint32_t word = platform::LoadBigEndian32(tagged->payload.data());
  if (tagged->tag == kIntegerTag) return ParameterView(static_cast<int32_t>(word));
  return ParameterView(std::bit_cast<float>(word));
}

std::optional<Literal> DecodeParameter(std::span<const uint8_t> data) {
  std::optional<ParameterView> view = DecodeParameterView(data);
  if (!view) return std::nullopt;
  if (const auto* text = std::get_if<std::string_view>(&*view)) return Literal(std::string(*text));
  if (const auto* integer = std::get_if<int32_t>(&*view)) return Literal(*integer);
  return Literal(std::get<float>(*view));
}

std::optional<Literal> FindParameter(const platform::AtomContainer& container, platform::Atom action,
                                     int32_t index) {
  platform::Atom parameter = container.FindChildByID(action, kParameterAtom, index);
  if (parameter == platform::kNoAtom) return std::nullopt;
  return DecodeParameter(container.Data(parameter));
}

// ---- the parameter table ----

const ParameterTable::Entry* ParameterTable::Other(int32_t index) const {
  auto found = std::lower_bound(others_.begin(), others_.end(), index,
                                [](const auto& other, platform::AtomID id) { return other.first < id; });
  return found != others_.end() && found->first == index ? &found->second : nullptr;
}

ParameterView ParameterTable::ViewOf(const platform::AtomContainer& container, const Entry& entry) {
  switch (entry.kind) {
    case Kind::kInteger: return ParameterView(static_cast<int32_t>(entry.word));
    case Kind::kFloat: return ParameterView(std::bit_cast<float>(entry.word));
    default:
      return ParameterView(
          std::string_view(reinterpret_cast<const char*>(container.Bytes().data()) + entry.word, entry.length));
  }
}

// Copies of a container share its serial number and hold the same bytes, so text is
// remembered by where it lies in them, never by an address.
ParameterTable::Entry ParameterTable::Decode(const platform::AtomContainer& container,
                                             std::span<const uint8_t> data) {
  std::optional<TaggedData> tagged = ReadTag(data);
  if (!tagged) return {Kind::kMalformed, 0, 0};
  if (tagged->tag == kStringTag) {
    // A container is smaller than 2 GiB, so offsets and lengths fit in 32 bits.
    auto start = tagged->payload.data() - container.Bytes().data();
    return {Kind::kText, static_cast<uint32_t>(start), static_cast<uint32_t>(tagged->payload.size())};
  }
  uint32_t word = platform::LoadBigEndian32(tagged->payload.data());
  return {tagged->tag == kIntegerTag ? Kind::kInteger : Kind::kFloat, word, 0};
}

void ParameterTable::Load(const platform::AtomContainer& container, platform::Atom action) {
  loaded_ = true;
  serial_ = container.Serial();
  action_ = action;
  found_.clear();
  container.VisitChildren(action, [&](platform::AtomType type, platform::AtomID id, platform::Atom,
                                      std::span<const uint8_t> data) {
    if (type == kParameterAtom) found_.emplace_back(id, Decode(container, data));
    return true;
  });
  // The parameters an action is given are numbered from 1, so their indices fit a table
  // as long as their count; any other index is looked up among the others.
  byIndex_.assign(found_.size() + 1, Entry{});
  others_.clear();
  for (const auto& [id, entry] : found_) {
    if (id >= 1 && static_cast<size_t>(id) < byIndex_.size()) {
      Entry& slot = byIndex_[static_cast<size_t>(id)];
      if (slot.kind == Kind::kAbsent) slot = entry;
    } else {
      others_.emplace_back(id, entry);
    }
  }
  std::stable_sort(others_.begin(), others_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  others_.erase(std::unique(others_.begin(), others_.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                others_.end());
}

// ---- conversions ----

int32_t ParameterAsInteger(const ParameterView& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  if (const auto* real = std::get_if<float>(&value)) return TruncateToInt32(*real);
  return TruncateToInt32(LeadingNumber(std::get<std::string_view>(value)));
}

float ParameterAsFloat(const ParameterView& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return static_cast<float>(*integer);
  if (const auto* real = std::get_if<float>(&value)) return *real;
  return NarrowToFloat(LeadingNumber(std::get<std::string_view>(value)));
}

std::string ParameterAsText(const ParameterView& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<float>(&value)) return FormatFloat(*real);
  return std::string(std::get<std::string_view>(value));
}

namespace {

ParameterView ViewOf(const Literal& value) {
  return std::visit([](const auto& held) { return ParameterView(held); }, value);
}

}  // namespace

int32_t ParameterAsInteger(const Literal& value) { return ParameterAsInteger(ViewOf(value)); }
float ParameterAsFloat(const Literal& value) { return ParameterAsFloat(ViewOf(value)); }
std::string ParameterAsText(const Literal& value) { return ParameterAsText(ViewOf(value)); }

}  // namespace pelo::player
