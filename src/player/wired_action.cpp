/*
 * Packs an action statement into an atom container and reads single parameters back out of one.
 * BuildWiredAction encodes each argument as a tag byte plus its value, FindParameter looks one up
 * by its index and decodes it, and the ParameterAs functions convert the resulting literal to the
 * type wanted. EncodeParameter and DecodeParameter share the tag constants and must agree on the
 * layout after them.
 */
#include "player/wired_action.h"

#include <bit>

#include "platform/big_endian.h"
#include "platform/fourcc.h"
#include "player/conversions.h"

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

std::vector<uint8_t> TaggedWord(uint8_t tag, uint32_t word) {
  std::vector<uint8_t> bytes(5);
  bytes[0] = tag;
  // The word starts right after the tag: 'i' with 5 gives 69 00 00 00 05 in hex.
  platform::StoreBigEndian32(bytes.data() + 1, word);
  return bytes;
}

std::vector<uint8_t> BigEndianWord(uint32_t word) {
  std::vector<uint8_t> bytes(4);
  platform::StoreBigEndian32(bytes.data(), word);
  return bytes;
}

}  // namespace

std::vector<uint8_t> EncodeParameter(const Literal& value) {
  if (const auto* integer = std::get_if<int32_t>(&value))
    return TaggedWord(kIntegerTag, static_cast<uint32_t>(*integer));
  if (const auto* real = std::get_if<float>(&value))
    return TaggedWord(kFloatTag, std::bit_cast<uint32_t>(*real));
  const auto& text = std::get<std::string>(value);
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() + 1);
  bytes.push_back(kStringTag);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

std::optional<Literal> DecodeParameter(std::span<const uint8_t> data) {
  if (data.empty()) return std::nullopt;
  // Needs the check above, since subspan(1) of an empty span is undefined.
  std::span<const uint8_t> payload = data.subspan(1);
  switch (data[0]) {
    case kIntegerTag:
      // Exactly four bytes, so a longer payload is refused as well as a short one.
      if (payload.size() != 4) return std::nullopt;
      return Literal(static_cast<int32_t>(platform::LoadBigEndian32(payload.data())));
    case kFloatTag:
      if (payload.size() != 4) return std::nullopt;
      return Literal(std::bit_cast<float>(platform::LoadBigEndian32(payload.data())));
    case kStringTag:
      // A lone tag byte decodes to an empty string, not to nothing.
      return Literal(std::string(payload.begin(), payload.end()));
    default:
      return std::nullopt;
  }
}

WiredAction BuildWiredAction(const ActionStatement& statement) {
  platform::AtomTreeBuilder builder;
  platform::AtomTreeBuilder::Node action = builder.AddChild(platform::AtomTreeBuilder::kRoot, kActionAtom, 1);
  builder.AddLeaf(action, kWhichAtom, 1, BigEndianWord(statement.code));
  int32_t index = 1;
  for (const Argument& argument : statement.arguments) {
    builder.AddLeaf(action, kParameterAtom, index, EncodeParameter(argument.value));
    if (argument.target)
      builder.AddLeaf(action, kTargetAtom, index, BigEndianWord(static_cast<uint32_t>(*argument.target)));
    // Advances for arguments without a target too, so a 'TARG' atom keeps the number of its own
    // 'parm': if only the second argument has a target, its atom is 'TARG' 2.
    ++index;
  }
  return {builder.Build(), builder.AtomOf(action)};
}

std::optional<Literal> FindParameter(const platform::AtomContainer& container, platform::Atom action,
                                     int32_t index) {
  platform::Atom parameter = container.FindChildByID(action, kParameterAtom, index);
  if (parameter == platform::kNoAtom) return std::nullopt;
  // Malformed data also comes back as nothing, so a caller cannot tell it from an absent
  // parameter.
  return DecodeParameter(container.Data(parameter));
}

int32_t ParameterAsInteger(const Literal& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  if (const auto* real = std::get_if<float>(&value)) return TruncateToInt32(*real);
  // Text goes through its leading number first, so "3.9 px" becomes 3.9 and then 3.
  return TruncateToInt32(LeadingNumber(std::get<std::string>(value)));
}

float ParameterAsFloat(const Literal& value) {
  // Rounds beyond 24 bits of precision: 16777217 becomes 16777216.
  if (const auto* integer = std::get_if<int32_t>(&value)) return static_cast<float>(*integer);
  if (const auto* real = std::get_if<float>(&value)) return *real;
  return NarrowToFloat(LeadingNumber(std::get<std::string>(value)));
}

std::string ParameterAsText(const Literal& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<float>(&value)) return FormatFloat(*real);
  return std::get<std::string>(value);
}

}  // namespace pelo::player
