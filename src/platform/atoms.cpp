#include "pelo/platform/atoms.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "pelo/platform/big_endian.h"

namespace pelo::platform {
namespace {

constexpr size_t kContainerHeaderSize = 12;
constexpr size_t kAtomHeaderSize = 20;
static_assert(kAtomHeaderSize == AtomContainer::kHeaderSize);
constexpr size_t kRootOffset = kContainerHeaderSize;
constexpr AtomID kRootAtomID = 1;
// Atoms are named by signed 32-bit offsets: bytes past that are out of reach.
constexpr size_t kMaxContainerSize = std::numeric_limits<Atom>::max();
constexpr size_t kMaxChildCount = std::numeric_limits<uint16_t>::max();

bool OfType(AtomType type, AtomType wanted) { return wanted == kAnyAtomType || type == wanted; }

uint64_t NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// ---- AtomContainer ----

AtomContainer::AtomContainer() : AtomContainer(AtomTreeBuilder().Build()) {}

AtomContainer::AtomContainer(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), serial_(NextSerial()) {}

int AtomContainer::CountChildrenOfType(Atom parent, AtomType type) const {
  std::optional<AtomHeader> holder = Locate(parent);
  if (!holder) return 0;
  int count = 0;
  ForEachChild(*holder, [&](const AtomHeader& child) {
    if (OfType(child.type, type)) ++count;
    return true;
  });
  return count;
}

Atom AtomContainer::FindChildByIndex(Atom parent, AtomType type, int index, AtomID* id) const {
  if (index < 1) return kNoAtom;
  int seen = 0;
  return FindChild(parent, type, [&](const AtomHeader&) { return ++seen == index; }, id);
}

Atom AtomContainer::FindChildByID(Atom parent, AtomType type, AtomID id) const {
  return FindChild(parent, type, [&](const AtomHeader& child) { return child.id == id; }, nullptr);
}

std::span<const uint8_t> AtomContainer::Data(Atom atom) const {
  std::optional<AtomHeader> header = Locate(atom);
  // The root holds the top-level atoms even when there are none.
  if (!header || header->childCount != 0 || header->offset == kRootOffset) return {};
  return {bytes_.data() + header->offset + kAtomHeaderSize, header->size - kAtomHeaderSize};
}

std::optional<AtomType> AtomContainer::TypeOf(Atom atom) const {
  std::optional<AtomHeader> header = Locate(atom);
  if (!header) return std::nullopt;
  return header->type;
}

std::optional<AtomID> AtomContainer::IDOf(Atom atom) const {
  std::optional<AtomHeader> header = Locate(atom);
  if (!header) return std::nullopt;
  return header->id;
}

// The atom header at `offset` if it and the atom's whole size lie before `end`.
std::optional<AtomContainer::AtomHeader> AtomContainer::ReadHeader(size_t offset,
                                                                   size_t end) const {
  if (offset > end || end - offset < kAtomHeaderSize) return std::nullopt;
  const uint8_t* at = bytes_.data() + offset;
  size_t size = LoadBigEndian32(at);
  if (size < kAtomHeaderSize || size > end - offset) return std::nullopt;
  return AtomHeader{offset, size, LoadBigEndian32(at + 4),
                    static_cast<AtomID>(LoadBigEndian32(at + 8)), LoadBigEndian16(at + 14)};
}

// The container header's reserved bytes and lock count are not checked: the runtime
// never read them back, and a file saved while locked still holds good atoms.
std::optional<AtomContainer::AtomHeader> AtomContainer::Root() const {
  std::optional<AtomHeader> root =
      ReadHeader(kRootOffset, std::min(bytes_.size(), kMaxContainerSize));
  if (!root || root->type != kRootAtomType) return std::nullopt;
  return root;
}

// Finds an atom by descending from the root, so that only offsets of real atoms are
// taken and every atom is bounded by its parent, never by the bytes that follow it.
std::optional<AtomContainer::AtomHeader> AtomContainer::Locate(Atom atom) const {
  if (atom == kParentIsContainer) atom = static_cast<Atom>(kRootOffset);
  if (atom < 0) return std::nullopt;
  size_t target = static_cast<size_t>(atom);
  // Readers ask about the same few atoms again and again (an action, its code, each of
  // its parameters); the bytes never change, so atoms found once stay valid.
  for (size_t i = 0; i < recentCount_; ++i)
    if (recent_[i].offset == target) return recent_[i];
  std::optional<AtomHeader> current = Root();
  while (current && current->offset != target) {
    std::optional<AtomHeader> holder;
    ForEachChild(*current, [&](const AtomHeader& child) {
      if (target < child.offset) return false;  // inside the parent's header
      if (target - child.offset < child.size) {
        holder = child;
        return false;
      }
      return true;
    });
    current = holder;  // each step goes at least one header deeper into the bytes
  }
  if (current) {
    recent_[recentNext_] = *current;
    recentNext_ = (recentNext_ + 1) % recent_.size();
    recentCount_ = std::min(recentCount_ + 1, recent_.size());
  }
  return current;
}

template <class Match>
Atom AtomContainer::FindChild(Atom parent, AtomType type, Match match, AtomID* id) const {
  std::optional<AtomHeader> holder = Locate(parent);
  if (!holder) return kNoAtom;
  Atom found = kNoAtom;
  ForEachChild(*holder, [&](const AtomHeader& child) {
    if (!OfType(child.type, type) || !match(child)) return true;
    found = static_cast<Atom>(child.offset);
    if (id) *id = child.id;
    return false;
  });
  return found;
}

// ---- AtomTreeBuilder ----

AtomTreeBuilder::AtomTreeBuilder()
    : nodes_{NodeRecord{kRootAtomType, kRootAtomID, false, {}, {}}},
      containerSize_(kContainerHeaderSize + kAtomHeaderSize) {}

AtomTreeBuilder::Node AtomTreeBuilder::AddChild(Node parent, AtomType type, AtomID id) {
  return Add(parent, type, id, false, {});
}

AtomTreeBuilder::Node AtomTreeBuilder::AddLeaf(Node parent, AtomType type, AtomID id,
                                               std::span<const uint8_t> data) {
  return Add(parent, type, id, true, data);
}

AtomContainer AtomTreeBuilder::Build() const {
  std::vector<Placement> placements = Layout();
  std::vector<uint8_t> bytes(containerSize_);  // reserved fields stay 0
  for (size_t n = 0; n < nodes_.size(); ++n) {
    const NodeRecord& node = nodes_[n];
    uint8_t* at = bytes.data() + placements[n].offset;
    StoreBigEndian32(at, static_cast<uint32_t>(placements[n].size));
    StoreBigEndian32(at + 4, node.type);
    StoreBigEndian32(at + 8, static_cast<uint32_t>(node.id));
    StoreBigEndian16(at + 14, static_cast<uint16_t>(node.children.size()));
    std::copy(node.data.begin(), node.data.end(), at + kAtomHeaderSize);
  }
  return AtomContainer(std::move(bytes));
}

Atom AtomTreeBuilder::AtomOf(Node node) const {
  if (node < 0 || static_cast<size_t>(node) >= nodes_.size()) return kNoAtom;
  if (node == kRoot) return kParentIsContainer;
  return static_cast<Atom>(Layout()[node].offset);
}

AtomTreeBuilder::Node AtomTreeBuilder::Add(Node parent, AtomType type, AtomID id, bool isLeaf,
                                           std::span<const uint8_t> data) {
  if (parent < 0 || static_cast<size_t>(parent) >= nodes_.size()) return kNoNode;
  if (nodes_[parent].isLeaf || nodes_[parent].children.size() >= kMaxChildCount) return kNoNode;
  size_t room = kMaxContainerSize - containerSize_;
  if (room < kAtomHeaderSize || data.size() > room - kAtomHeaderSize) return kNoNode;
  // FindChildByID could only ever reach the first of two such siblings.
  if (!takenIDs_.emplace(parent, type, id).second) return kNoNode;

  Node node = static_cast<Node>(nodes_.size());
  nodes_.push_back(NodeRecord{type, id, isLeaf, {data.begin(), data.end()}, {}});
  nodes_[parent].children.push_back(node);
  containerSize_ += kAtomHeaderSize + data.size();
  return node;
}

// Sizes bottom-up, then offsets top-down; both passes rely on parents preceding their
// children, so deep trees need no recursion.
std::vector<AtomTreeBuilder::Placement> AtomTreeBuilder::Layout() const {
  std::vector<Placement> placements(nodes_.size());
  for (size_t n = nodes_.size(); n-- > 0;) {
    size_t size = kAtomHeaderSize + nodes_[n].data.size();
    for (Node child : nodes_[n].children) size += placements[child].size;
    placements[n].size = size;
  }
  placements[kRoot].offset = kRootOffset;
  for (size_t n = 0; n < nodes_.size(); ++n) {
    size_t offset = placements[n].offset + kAtomHeaderSize;
    for (Node child : nodes_[n].children) {
      placements[child].offset = offset;
      offset += placements[child].size;
    }
  }
  return placements;
}

}  // namespace pelo::platform
