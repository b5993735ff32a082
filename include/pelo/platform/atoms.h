#pragma once
// Atom containers: the tree of typed, numbered atoms that wired actions, sprite samples
// and VR data arrive in, kept in the runtime's big-endian file layout.
//
//   container  10 reserved bytes, 16-bit lock count, then the root atom ('sean', ID 1)
//   atom       size (32, header + payload), type (32), ID (signed 32), reserved (16),
//              child count (16), reserved (32), then the payload
//
// An atom with child count 0 is a leaf and its payload is its data; otherwise the
// payload is its children, one after the other. So a container atom written without
// children reads back as a leaf with no data, as it did in the runtime.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "pelo/export.h"
#include "pelo/platform/fourcc.h"

namespace pelo::platform {

using AtomType = uint32_t;
using AtomID = int32_t;
using Atom = int32_t;  // the byte offset of the atom's header in the container

constexpr Atom kParentIsContainer = 0;  // names the root, the parent of top-level atoms
constexpr Atom kNoAtom = -1;            // not found
constexpr AtomType kAnyAtomType = 0;    // as a child type to count or find: every child
constexpr AtomType kRootAtomType = FourCC("sean");

// A read-only view over owned bytes. Every read is checked against the bytes, so any
// input is safe: a container whose header or root is malformed has no atoms, and a
// child that is cut short, smaller than a header or passes its parent's end ends the
// parent's list of children (the children before it stay usable). A parent has at most
// as many children as its child count says; bytes after them are ignored.
class PELO_API AtomContainer {
 public:
  static constexpr size_t kHeaderSize = 20;  // of every atom

  AtomContainer();  // an empty container: the header and an empty root
  explicit AtomContainer(std::vector<uint8_t> bytes);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // A number no other container made in this process has (copies share it, as they share
  // the bytes, which never change): a reader may remember what it found in a container
  // by it.
  uint64_t Serial() const { return serial_; }

  // One pass over the children of `parent` in the order they are stored: the visitor gets
  // each child's type, ID, atom and data (empty for a container atom), and stops the walk
  // by returning false.
  template <class Visit>
  void VisitChildren(Atom parent, Visit visit) const {
    std::optional<AtomHeader> holder = Locate(parent);
    if (!holder) return;
    ForEachChild(*holder, [&](const AtomHeader& child) {
      std::span<const uint8_t> data;
      if (child.childCount == 0) data = {bytes_.data() + child.offset + kHeaderSize, child.size - kHeaderSize};
      return visit(child.type, child.id, static_cast<Atom>(child.offset), data);
    });
  }

  // Children of type `type` (or of any type for kAnyAtomType), in the order they are
  // stored. `parent` is an atom of this container or kParentIsContainer; anything else
  // has no children.
  int CountChildrenOfType(Atom parent, AtomType type) const;
  // The index-th such child, counting from 1; its ID goes to `id` when it is found.
  Atom FindChildByIndex(Atom parent, AtomType type, int index, AtomID* id = nullptr) const;
  // The first such child with that ID.
  Atom FindChildByID(Atom parent, AtomType type, AtomID id) const;

  // A leaf's data, pointing into Bytes(); empty for a container atom or a non-atom.
  std::span<const uint8_t> Data(Atom atom) const;
  std::optional<AtomType> TypeOf(Atom atom) const;
  std::optional<AtomID> IDOf(Atom atom) const;

 private:
  struct AtomHeader {
    size_t offset;
    size_t size;
    AtomType type;
    AtomID id;
    uint16_t childCount;
  };

  std::vector<uint8_t> bytes_;
  uint64_t serial_;
  mutable std::array<AtomHeader, 16> recent_;  // atoms located lately: only the first recentCount_ are set
  mutable size_t recentCount_ = 0;
  mutable size_t recentNext_ = 0;

  std::optional<AtomHeader> ReadHeader(size_t offset, size_t end) const;
  std::optional<AtomHeader> Root() const;
  std::optional<AtomHeader> Locate(Atom atom) const;
  // Visits the children laid out in the parent's payload, as many as the child count
  // says, until `visit` returns false or a child does not fit.
  template <class Visit>
  void ForEachChild(const AtomHeader& parent, Visit visit) const {
    size_t end = parent.offset + parent.size;
    size_t offset = parent.offset + kHeaderSize;
    for (int i = 0; i < parent.childCount; ++i) {
      std::optional<AtomHeader> child = ReadHeader(offset, end);
      if (!child || !visit(*child)) return;
      offset += child->size;
    }
  }

  template <class Match>
  Atom FindChild(Atom parent, AtomType type, Match match, AtomID* id) const;
};

// Builds a tree in memory, then writes it in the container layout. Children keep the
// order in which they were added.
class PELO_API AtomTreeBuilder {
 public:
  using Node = int;
  static constexpr Node kRoot = 0;
  static constexpr Node kNoNode = -1;

  AtomTreeBuilder();

  // A new child of `parent`, or kNoNode when `parent` is no node of this builder, is a
  // leaf, already has a child of that type and ID, has the most children an atom can
  // count (65535), or the container would outgrow what an Atom can address.
  Node AddChild(Node parent, AtomType type, AtomID id);
  Node AddLeaf(Node parent, AtomType type, AtomID id, std::span<const uint8_t> data);

  AtomContainer Build() const;
  // Where the node's atom sits in what Build() writes for the tree as it is now:
  // kParentIsContainer for kRoot, kNoAtom for no node.
  Atom AtomOf(Node node) const;

 private:
  struct NodeRecord {
    AtomType type;
    AtomID id;
    bool isLeaf;
    std::vector<uint8_t> data;
    std::vector<Node> children;
  };

  struct Placement {
    size_t offset;
    size_t size;
  };

  std::vector<NodeRecord> nodes_;  // a parent always comes before its children
  std::set<std::tuple<Node, AtomType, AtomID>> takenIDs_;  // parent, type, ID
  size_t containerSize_;  // of what Build() would write now

  Node Add(Node parent, AtomType type, AtomID id, bool isLeaf, std::span<const uint8_t> data);
  std::vector<Placement> Layout() const;
};

}  // namespace pelo::platform
