/*
 * Turns atom containers into plain counts, IDs and texts by walking from a parent atom to a child
 * and then into that child's bytes. World lookups start at the first node parent, while node
 * lookups start at the header or hot spot parent with ID 1. Names and comments take two steps: a
 * fixed offset in a header gives a text ID, and that ID is then looked up as a string atom. Each
 * step tests for a missing atom or short data before the next one uses it.
 */
#include "movie/vr_atoms.h"

#include <algorithm>
#include <string_view>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"

namespace pelo::vr {

namespace {

using platform::Atom;
using platform::AtomContainer;
using platform::FourCC;
using platform::kNoAtom;
using platform::kParentIsContainer;

constexpr platform::AtomType kNodeParent = FourCC("vrnp");
constexpr platform::AtomType kNodeIDAtom = FourCC("vrni");
constexpr platform::AtomType kNodeHeader = FourCC("ndhd");
constexpr platform::AtomType kHotSpotParent = FourCC("hspa");
constexpr platform::AtomType kHotSpot = FourCC("hots");
constexpr platform::AtomType kHotSpotInfo = FourCC("hsin");
constexpr platform::AtomType kString = FourCC("vrsg");

// The sizes are the least data a header must hold before any field of it is read, so a shorter
// header gives no text even when the wanted field itself would fit.
constexpr size_t kNodeHeaderSize = 28;
constexpr size_t kNodeNameOffset = 12;
constexpr size_t kNodeCommentOffset = 16;
constexpr size_t kHotSpotInfoSize = 68;
constexpr size_t kHotSpotNameOffset = 8;
constexpr size_t kHotSpotCommentOffset = 12;

// A big-endian 32-bit field of an atom's data, when the data reach that far.
std::optional<int32_t> FieldAt(std::span<const uint8_t> data, size_t offset) {
  // Offset 12, for example, needs at least 16 bytes.
  if (data.size() < offset + 4) return std::nullopt;
  return static_cast<int32_t>(platform::LoadBigEndian32(data.data() + offset));
}

// The text of the 'vrsg' atom with that ID under `parent`; nothing when there is none.
std::optional<std::string> StringAtom(const AtomContainer& container, Atom parent, int32_t id) {
  // ID 0 means that no text was assigned, so no search is made for it.
  if (id == 0) return std::nullopt;
  Atom atom = container.FindChildByID(parent, kString, id);
  if (atom == kNoAtom) return std::nullopt;
  std::span<const uint8_t> data = container.Data(atom);
  // An atom that exists but is too short for its length field counts as an empty text, not as a
  // missing one. The test also keeps the subtraction below from wrapping around.
  if (data.size() < 4) return std::string();
  size_t length = platform::LoadBigEndian16(data.data() + 2);
  // A length that passes the atom's end reads what the atom holds.
  length = std::min(length, data.size() - 4);
  // With 10 bytes of data and a stated length of 20, the 6 bytes after the 4-byte prefix are
  // returned. The length is passed explicitly, so no terminating zero is needed.
  return std::string(reinterpret_cast<const char*>(data.data()) + 4, length);
}

Atom HotSpotParent(const AtomContainer& node) { return node.FindChildByID(kParentIsContainer, kHotSpotParent, 1); }

// A text ID of the node header: the name or the comment.
std::string NodeText(const AtomContainer& node, size_t offset) {
  Atom header = node.FindChildByID(kParentIsContainer, kNodeHeader, 1);
  if (header == kNoAtom) return {};
  std::span<const uint8_t> data = node.Data(header);
  if (data.size() < kNodeHeaderSize) return {};
  std::optional<int32_t> id = FieldAt(data, offset);
  return id ? StringAtom(node, kParentIsContainer, *id).value_or(std::string()) : std::string();
}

// A text of a hot spot: found among the hot spot's own children first, then among the
// hot spot parent's.
std::string HotSpotText(const AtomContainer& node, int32_t hotSpotID, size_t offset) {
  Atom parent = HotSpotParent(node);
  if (parent == kNoAtom) return {};
  Atom hotSpot = node.FindChildByID(parent, kHotSpot, hotSpotID);
  if (hotSpot == kNoAtom) return {};
  Atom info = node.FindChildByIndex(hotSpot, kHotSpotInfo, 1);
  if (info == kNoAtom) return {};
  std::span<const uint8_t> data = node.Data(info);
  if (data.size() < kHotSpotInfoSize) return {};
  std::optional<int32_t> id = FieldAt(data, offset);
  if (!id) return {};
  // A text found here ends the search even if it is empty; the parent's texts are tried only when
  // the hot spot has no string atom with this ID.
  if (std::optional<std::string> text = StringAtom(node, hotSpot, *id)) return *text;
  return StringAtom(node, parent, *id).value_or(std::string());
}

}  // namespace

int32_t NodeCount(const AtomContainer& world) {
  Atom parent = world.FindChildByIndex(kParentIsContainer, kNodeParent, 1);
  return parent == kNoAtom ? 0 : world.CountChildrenOfType(parent, kNodeIDAtom);
}

int32_t NodeIDAt(const AtomContainer& world, int32_t index) {
  Atom parent = world.FindChildByIndex(kParentIsContainer, kNodeParent, 1);
  if (parent == kNoAtom) return 0;
  platform::AtomID id = 0;
  // The lookup's result decides, not the value left in id.
  return world.FindChildByIndex(parent, kNodeIDAtom, index, &id) == kNoAtom ? 0 : id;
}

int32_t HotSpotCount(const AtomContainer& node) {
  Atom parent = HotSpotParent(node);
  return parent == kNoAtom ? 0 : node.CountChildrenOfType(parent, kHotSpot);
}

std::vector<int32_t> HotSpotIDs(const AtomContainer& node) {
  std::vector<int32_t> ids;
  Atom parent = HotSpotParent(node);
  if (parent == kNoAtom) return ids;
  // The parent may hold children of other types, so the type is tested before an ID is taken.
  node.VisitChildren(parent, [&](platform::AtomType type, platform::AtomID id, Atom, std::span<const uint8_t>) {
    if (type == kHotSpot) ids.push_back(id);
    return true;
  });
  return ids;
}

std::string NodeName(const AtomContainer& node) { return NodeText(node, kNodeNameOffset); }
std::string NodeComment(const AtomContainer& node) { return NodeText(node, kNodeCommentOffset); }

std::string HotSpotName(const AtomContainer& node, int32_t hotSpotID) {
  return HotSpotText(node, hotSpotID, kHotSpotNameOffset);
}

std::string HotSpotComment(const AtomContainer& node, int32_t hotSpotID) {
  return HotSpotText(node, hotSpotID, kHotSpotCommentOffset);
}

}  // namespace pelo::vr
