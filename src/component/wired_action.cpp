/*
 * Encodes an action code and its parameters as one big-endian atom container, and reads parameters
 * back out. BuildWiredAction runs LayOutChildren twice over the same parameters, once to learn the
 * size and child count and once to write, so both runs must accept the same children. A
 * parameter's bytes are a tag letter followed by a four-byte word or by plain text; EncodedSize
 * and WriteParameter have to agree on that, and DecodeParameter reverses it. FindParameter looks a
 * parameter up by the ID the layout gave it.
 */
#include "pelo/wired_action.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "pelo/platform/big_endian.h"

namespace pelo {

namespace {

constexpr uint8_t kIntegerTag = 'i';
constexpr uint8_t kFloatTag = 'f';
constexpr uint8_t kTextTag = 's';

// The container layout: a 12-byte header, the root atom, then the one action atom.
constexpr size_t kContainerHeaderSize = 12;
constexpr size_t kAtomHeaderSize = platform::AtomContainer::kHeaderSize;
constexpr size_t kRootOffset = kContainerHeaderSize;
constexpr size_t kActionOffset = kRootOffset + kAtomHeaderSize;
constexpr size_t kFirstChildOffset = kActionOffset + kAtomHeaderSize;
// A platform::Atom holds a byte offset, as the returned action atom shows, so a container stays
// within what that type can express.
constexpr size_t kMaxContainerSize = std::numeric_limits<platform::Atom>::max();
constexpr size_t kMaxChildCount = std::numeric_limits<uint16_t>::max();
constexpr size_t kWordSize = 4;

// Text has no stored length: "abc" takes 4 bytes, the tag and three letters, while an integer or
// float takes 5.
size_t EncodedSize(const ParameterValue& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) return 1 + text->size();
  return 1 + kWordSize;
}

// Writes the encoded parameter at `at`, which has room for EncodedSize(value) bytes.
void WriteParameter(const ParameterValue& value, uint8_t* at) {
  if (const auto* integer = std::get_if<int32_t>(&value)) {
    at[0] = kIntegerTag;
    platform::StoreBigEndian32(at + 1, static_cast<uint32_t>(*integer));
  } else if (const auto* real = std::get_if<float>(&value)) {
    at[0] = kFloatTag;
    platform::StoreBigEndian32(at + 1, std::bit_cast<uint32_t>(*real));
  } else {
    const std::string_view text = std::get<std::string_view>(value);
    at[0] = kTextTag;
    std::copy(text.begin(), text.end(), at + 1);
  }
}

// Bytes 12 and 13 are not written, so the caller must pass zeroed memory.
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
  const WiredParameter* parameter;  // null for the code
};

struct ActionLayout {
  size_t containerSize = kFirstChildOffset;
  size_t childCount = 0;
};

// Offers the children in order and hands `take` each one that fits, by the rules the
// tree builder applies: so the sizing pass and the writing pass agree child for child.
template <class Take>
ActionLayout LayOutChildren(std::span<const WiredParameter> parameters, Take take) {
  ActionLayout layout;
  auto offer = [&](const ActionChild& child) {
    size_t room = kMaxContainerSize - layout.containerSize;
    // Testing room for a header first keeps room - kAtomHeaderSize from wrapping, and subtracting
    // avoids a sum that a huge dataSize could overflow.
    if (layout.childCount == kMaxChildCount || room < kAtomHeaderSize || child.dataSize > room - kAtomHeaderSize)
      return;
    layout.containerSize += kAtomHeaderSize + child.dataSize;
    ++layout.childCount;
    take(child);
  };
  offer({wired_atom::kWhich, 1, kWordSize, nullptr});
  platform::AtomID index = 1;
  for (const WiredParameter& parameter : parameters) {
    if (layout.childCount == kMaxChildCount) break;  // nothing more can be added
    // The index moves on even when a parameter does not fit, so with the second left out the third
    // still has ID 3. A target shares its parameter's index, which ties the two together.
    offer({wired_atom::kParameter, index, EncodedSize(parameter.value), &parameter});
    if (parameter.target) offer({wired_atom::kTarget, index, kWordSize, &parameter});
    ++index;
  }
  return layout;
}

}  // namespace

WiredAction BuildWiredAction(uint32_t code, std::span<const WiredParameter> parameters) {
  const ActionLayout layout = LayOutChildren(parameters, [](const ActionChild&) {});
  std::vector<uint8_t> bytes(layout.containerSize);  // reserved fields stay 0
  uint8_t* start = bytes.data();
  WriteAtomHeader(start + kRootOffset, layout.containerSize - kRootOffset, platform::kRootAtomType, 1, 1);
  WriteAtomHeader(start + kActionOffset, layout.containerSize - kActionOffset, wired_atom::kAction, 1,
                  layout.childCount);
  // For one integer without a target the children take two headers plus 4 and 5 data bytes, after
  // which offset equals containerSize.
  size_t offset = kFirstChildOffset;
  LayOutChildren(parameters, [&](const ActionChild& child) {
    uint8_t* at = start + offset;
    WriteAtomHeader(at, kAtomHeaderSize + child.dataSize, child.type, child.id, 0);
    uint8_t* data = at + kAtomHeaderSize;
    if (!child.parameter) {
      platform::StoreBigEndian32(data, code);
    } else if (child.type == wired_atom::kParameter) {
      WriteParameter(child.parameter->value, data);
    } else {
      // This child is offered only for a parameter whose target is set, so the dereference finds a
      // value.
      platform::StoreBigEndian32(data, static_cast<uint32_t>(*child.parameter->target));
    }
    offset += kAtomHeaderSize + child.dataSize;
  });
  return {platform::AtomContainer(std::move(bytes)), static_cast<platform::Atom>(kActionOffset)};
}

std::vector<uint8_t> EncodeParameter(const ParameterValue& value) {
  std::vector<uint8_t> bytes(EncodedSize(value));
  WriteParameter(value, bytes.data());
  return bytes;
}

std::optional<ParameterValue> DecodeParameter(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  const uint8_t tag = data[0];
  std::span<const uint8_t> payload = data.subspan(1);
  // The text is a view into data, not a copy, so the bytes must outlive the result; a lone tag
  // gives an empty text.
  if (tag == kTextTag)
    return ParameterValue(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
  // A number needs exactly four bytes after its tag; three or five give nullopt.
  if ((tag != kIntegerTag && tag != kFloatTag) || payload.size() != kWordSize) return std::nullopt;
  const uint32_t word = platform::LoadBigEndian32(payload.data());
  if (tag == kIntegerTag) return ParameterValue(static_cast<int32_t>(word));
  return ParameterValue(std::bit_cast<float>(word));
}

std::optional<ParameterValue> FindParameter(const platform::AtomContainer& container, platform::Atom action,
                                            int32_t index) {
  platform::Atom parameter = container.FindChildByID(action, wired_atom::kParameter, index);
  if (parameter == platform::kNoAtom) return std::nullopt;
  return DecodeParameter(container.Data(parameter));
}

}  // namespace pelo
