// Container bytes from outside: every atom reachable through navigation is visited, its
// data read to the last byte, and the tree found is written again with the builder and
// must read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "pelo/platform/atoms.h"

namespace {

using pelo::platform::Atom;
using pelo::platform::AtomContainer;
using pelo::platform::AtomID;
using pelo::platform::AtomTreeBuilder;
using pelo::platform::AtomType;
using pelo::platform::kAnyAtomType;
using pelo::platform::kNoAtom;

constexpr int kMaxDepth = 64;

struct FoundAtom {
  int depth;
  AtomType type;
  AtomID id;
  std::vector<uint8_t> data;
  int childCount;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

void Walk(const AtomContainer& container, Atom parent, int depth, std::vector<FoundAtom>& found) {
  if (depth > kMaxDepth) return;
  int count = container.CountChildrenOfType(parent, kAnyAtomType);
  Check(count >= 0);
  Check(container.FindChildByIndex(parent, kAnyAtomType, count + 1) == kNoAtom);
  for (int index = 1; index <= count; ++index) {
    AtomID id = 0;
    Atom atom = container.FindChildByIndex(parent, kAnyAtomType, index, &id);
    Check(atom != kNoAtom);
    Check(container.IDOf(atom) == id);
    std::optional<AtomType> type = container.TypeOf(atom);
    Check(type.has_value());
    // The first child of that type and ID comes no later than this one. An atom of
    // type 0 is found by the wildcard, which takes the first child of any type.
    Atom byID = container.FindChildByID(parent, *type, id);
    Check(byID != kNoAtom && byID <= atom && container.IDOf(byID) == id);
    Check(*type == kAnyAtomType || container.TypeOf(byID) == type);
    Check(container.CountChildrenOfType(parent, *type) >= 1);

    std::span<const uint8_t> data = container.Data(atom);
    const uint8_t* bytes = container.Bytes().data();
    Check(data.empty() ||
          (data.data() >= bytes && data.data() + data.size() <= bytes + container.Bytes().size()));
    int children = container.CountChildrenOfType(atom, kAnyAtomType);
    Check(children == 0 || data.empty());
    // Below the depth bound the atom is taken as it is seen: without its children.
    if (depth == kMaxDepth) children = 0;
    found.push_back({depth, *type, id, std::vector<uint8_t>(data.begin(), data.end()), children});
    Walk(container, atom, depth + 1, found);
  }
}

// Writes the atoms found, in the order found, under their parents; false when the
// builder refuses one (sibling atoms that share type and ID).
bool Rebuild(const std::vector<FoundAtom>& found, AtomTreeBuilder& builder) {
  std::vector<AtomTreeBuilder::Node> parents = {AtomTreeBuilder::kRoot};
  for (const FoundAtom& atom : found) {
    parents.resize(static_cast<size_t>(atom.depth) + 1);
    AtomTreeBuilder::Node node =
        atom.childCount > 0 ? builder.AddChild(parents.back(), atom.type, atom.id)
                            : builder.AddLeaf(parents.back(), atom.type, atom.id, atom.data);
    if (node == AtomTreeBuilder::kNoNode) return false;
    parents.push_back(node);
  }
  return true;
}

bool SameAtoms(const std::vector<FoundAtom>& a, const std::vector<FoundAtom>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].depth != b[i].depth || a[i].type != b[i].type || a[i].id != b[i].id ||
        a[i].data != b[i].data || a[i].childCount != b[i].childCount) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AtomContainer container(std::vector<uint8_t>(data, data + size));
  std::vector<FoundAtom> found;
  Walk(container, pelo::platform::kParentIsContainer, 0, found);

  AtomTreeBuilder builder;
  if (!Rebuild(found, builder)) return 0;
  AtomContainer rebuilt = builder.Build();
  Check(rebuilt.Bytes().size() <= size || found.empty());
  std::vector<FoundAtom> again;
  Walk(rebuilt, pelo::platform::kParentIsContainer, 0, again);
  Check(SameAtoms(found, again));
  return 0;
}
