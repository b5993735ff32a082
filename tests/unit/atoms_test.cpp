/*
 * Builds trees of atoms with AtomTreeBuilder, turns them into bytes and reads them back through
 * AtomContainer. The builder names an atom by a node, the container by its byte offset; AtomOf
 * leads from one to the other and is asked after Build, because later additions can move atoms.
 * Describe flattens what navigation finds into one line of text, which lets whole trees and
 * damaged containers be compared with a string. The tests go from intact round trips and exact
 * bytes to additions the builder refuses and to bytes altered on purpose.
 */
#include "pelo/platform/atoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "pelo/platform/fourcc.h"

namespace pelo::platform {
namespace {

using Bytes = std::vector<uint8_t>;
using Node = AtomTreeBuilder::Node;

constexpr AtomType kAction = FourCC("actn");
constexpr AtomType kWhich = FourCC("whic");
constexpr AtomType kParameter = FourCC("parm");
constexpr AtomType kTarget = FourCC("TARG");
// The tree of AtomRoundTripTest has no atom of this type, so its tests use it for lookups that
// must fail.
constexpr AtomType kNote = FourCC("note");

// The container's exact bytes in a buffer of exactly that size, so that the address
// sanitizer sees any read past the end (a grown vector keeps spare capacity).
AtomContainer ExactContainer(const Bytes& bytes) {
  return AtomContainer(Bytes(bytes.begin(), bytes.end()));
}

// What navigation finds, as text: "type#id(data size)" for an atom without children
// that can be found, "type#id[children]" otherwise; "no root" for a container without atoms.
std::string Describe(const AtomContainer& container, Atom parent = kParentIsContainer) {
  // A missing root is told apart from a root without children, which gives an empty text. The
  // default argument starts at the root; the recursion below passes the atoms it finds.
  if (parent == kParentIsContainer && !container.TypeOf(parent)) return "no root";
  std::string text;
  int count = container.CountChildrenOfType(parent, kAnyAtomType);
  for (int index = 1; index <= count; ++index) {
    AtomID id = 0;
    Atom atom = container.FindChildByIndex(parent, kAnyAtomType, index, &id);
    // Counting and finding have to agree. If an index within the count finds nothing, the text
    // says so and the comparison fails.
    if (atom == kNoAtom) return text + " <index " + std::to_string(index) + " missing>";
    if (!text.empty()) text += ' ';
    text += FourCCToText(container.TypeOf(atom).value_or(0)) + '#' + std::to_string(id);
    // The choice rests on children that can be reached, not on the count stored in the atom, so a
    // leaf that falsely claims a child still prints as a leaf.
    if (container.CountChildrenOfType(atom, kAnyAtomType) > 0) {
      text += '[' + Describe(container, atom) + ']';
    } else {
      text += '(' + std::to_string(container.Data(atom).size()) + ')';
    }
  }
  // One index past the count must find nothing; a find here means that the count was too low.
  if (container.FindChildByIndex(parent, kAnyAtomType, count + 1) != kNoAtom) text += " <more>";
  return text;
}

// ---- four-character codes ----

TEST(FourCCTest, FirstCharacterIsTheHighByte) {
  // Checked while compiling, which also proves that FourCC can be used in constants: 's' is 0x73
  // and lands in the top byte, 'n' is 0x6E and lands in the lowest.
  static_assert(FourCC("sean") == 0x7365616Eu);
  struct Case {
    const char* text;
    uint32_t code;
  };
  // Characters from 0x80 up are negative where char is signed. Widened with their sign they would
  // overwrite the higher bytes with ones, so "W00\x80" has to give 0x57303080 and not 0xFFFFFF80.
  const Case cases[] = {{"W911", FourCC("W911")},
                        {"W00\x80", FourCC("W00\x80")},
                        {"\xFF\x01\x00\x7F", FourCC("\xFF\x01\x00\x7F")}};
  EXPECT_EQ(cases[0].code, 0x57393131u);
  EXPECT_EQ(cases[1].code, 0x57303080u);
  EXPECT_EQ(cases[2].code, 0xFF01007Fu);
  for (const Case& c : cases) {
    // The length is given because the last case holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(FourCCToText(c.code), std::string(c.text, 4)) << std::hex << c.code;
  }
}

// ---- round trips ----

// root
//   actn 1:   whic 1 "W911", parm 1 {1,2,3}, parm 2 {}, parm -7 {FF}, TARG 2 {0,0,0,5}
//   actn 2:   actn 3: parm 4 "x"
//   W00\x80 2147483647 {}
// Built out of order, so that later additions shift atoms that already had a place.
class AtomRoundTripTest : public ::testing::Test {
 protected:
  // Keeps what was handed to the builder, as the expected values for the atom that the node stands
  // for. For an atom added without data, the data here is empty.
  struct Added {
    Node node;
    AtomType type;
    AtomID id;
    Bytes data;
  };

  void SetUp() override {
    firstAction_ = Add(AtomTreeBuilder::kRoot, kAction, 1, std::nullopt);
    secondAction_ = Add(AtomTreeBuilder::kRoot, kAction, 2, std::nullopt);
    Add(AtomTreeBuilder::kRoot, FourCC("W00\x80"), INT32_MAX, Bytes{});
    Add(firstAction_, kWhich, 1, Bytes{'W', '9', '1', '1'});
    inner_ = Add(secondAction_, kAction, 3, std::nullopt);
    Add(firstAction_, kParameter, 1, Bytes{1, 2, 3});
    Add(inner_, kParameter, 4, Bytes{'x'});
    Add(firstAction_, kParameter, 2, Bytes{});
    Add(firstAction_, kParameter, -7, Bytes{0xFF});
    Add(firstAction_, kTarget, 2, Bytes{0, 0, 0, 5});
    container_ = builder_.Build();
  }

  // No value adds an atom that can take children, while an empty vector adds a leaf of zero bytes.
  // The check is an EXPECT because the fatal ASSERT forms return without a value and do not
  // compile in a function that returns one.
  Node Add(Node parent, AtomType type, AtomID id, std::optional<Bytes> data) {
    Node node =
        data ? builder_.AddLeaf(parent, type, id, *data) : builder_.AddChild(parent, type, id);
    EXPECT_NE(node, AtomTreeBuilder::kNoNode);
    added_.push_back({node, type, id, data.value_or(Bytes{})});
    return node;
  }

  Atom AtomOf(Node node) const { return builder_.AtomOf(node); }

  AtomTreeBuilder builder_;
  std::vector<Added> added_;
  Node firstAction_ = 0, secondAction_ = 0, inner_ = 0;
  AtomContainer container_;
};

// Each atom is first read straight at its offset, without navigation, so a wrong field shows up
// apart from a wrong path. Describe then covers the paths from the root down.
TEST_F(AtomRoundTripTest, EveryAtomReadsBackAsAdded) {
  for (const Added& added : added_) {
    Atom atom = AtomOf(added.node);
    SCOPED_TRACE(FourCCToText(added.type) + '#' + std::to_string(added.id));
    EXPECT_EQ(container_.TypeOf(atom), added.type);
    EXPECT_EQ(container_.IDOf(atom), added.id);
    std::span<const uint8_t> data = container_.Data(atom);
    EXPECT_EQ(Bytes(data.begin(), data.end()), added.data);
  }
  // Siblings appear in the order they were added under their parent, whatever was added elsewhere
  // in between. The hex escape ends at '#', which is not a hex digit.
  EXPECT_EQ(Describe(container_),
            "actn#1[whic#1(4) parm#1(3) parm#2(0) parm#-7(1) TARG#2(4)] "
            "actn#2[actn#3[parm#4(1)]] W00\x80#2147483647(0)");
}

TEST_F(AtomRoundTripTest, ChildrenOfATypeKeepTheirOrder) {
  Atom action = AtomOf(firstAction_);
  // The index of a child counts within the type asked for: parm 1 is the second of the five
  // children but the first of the three parms.
  EXPECT_EQ(container_.CountChildrenOfType(action, kParameter), 3);
  EXPECT_EQ(container_.CountChildrenOfType(action, kAnyAtomType), 5);
  EXPECT_EQ(container_.CountChildrenOfType(action, kNote), 0);
  EXPECT_EQ(container_.CountChildrenOfType(kParentIsContainer, kAction), 2);
  // The order is that of adding, not of value, so -7 comes last.
  const AtomID expected[] = {1, 2, -7};
  for (int index = 1; index <= 3; ++index) {
    AtomID id = 0;
    Atom atom = container_.FindChildByIndex(action, kParameter, index, &id);
    EXPECT_EQ(id, expected[index - 1]);
    EXPECT_EQ(container_.IDOf(atom), expected[index - 1]);
    EXPECT_EQ(container_.TypeOf(atom), kParameter);
  }
  EXPECT_EQ(container_.FindChildByIndex(kParentIsContainer, kAction, 2), AtomOf(secondAction_));
}

TEST_F(AtomRoundTripTest, IndexOutsideTheChildrenIsNotFoundAndLeavesTheID) {
  Atom action = AtomOf(firstAction_);
  for (int index : {0, -1, 4, INT32_MIN, INT32_MAX}) {
    // A value that no atom here has as its ID; finding it unchanged shows that a failed lookup
    // writes nothing.
    AtomID id = 99;
    EXPECT_EQ(container_.FindChildByIndex(action, kParameter, index, &id), kNoAtom) << index;
    EXPECT_EQ(id, 99);
  }
}

TEST_F(AtomRoundTripTest, LookUpByIDWithinTypeAndParent) {
  Atom action = AtomOf(firstAction_);
  // Each atom is found by its type and ID under one of the parents.
  for (const Added& added : added_) {
    // Exactly one of the four parents may find the atom. For actn 3 that is secondAction_; the
    // root has actn 1 and 2 but must not reach down to the third.
    int parentsFindingIt = 0;
    for (Node parent : {AtomTreeBuilder::kRoot, firstAction_, secondAction_, inner_}) {
      Atom found = container_.FindChildByID(AtomOf(parent), added.type, added.id);
      if (found == AtomOf(added.node)) ++parentsFindingIt;
    }
    EXPECT_EQ(parentsFindingIt, 1) << FourCCToText(added.type) << '#' << added.id;
  }
  // An ID of 3 does occur in the tree, but on an actn under another parent.
  EXPECT_EQ(container_.FindChildByID(action, kParameter, 3), kNoAtom);
  EXPECT_EQ(container_.FindChildByID(action, kNote, 1), kNoAtom);
  // TARG 2 and parm 2 share an ID; the type tells them apart, the wildcard takes the first.
  EXPECT_EQ(container_.TypeOf(container_.FindChildByID(action, kTarget, 2)), kTarget);
  EXPECT_EQ(container_.TypeOf(container_.FindChildByID(action, kAnyAtomType, 2)), kParameter);
  // parm 4 is a grandchild of actn 2, not a child.
  EXPECT_EQ(container_.FindChildByID(AtomOf(secondAction_), kParameter, 4), kNoAtom);
}

TEST_F(AtomRoundTripTest, OnlyTheOffsetsOfAtomsNameAtoms) {
  std::vector<Atom> atoms;
  for (const Added& added : added_) atoms.push_back(AtomOf(added.node));
  const int size = static_cast<int>(container_.Bytes().size());
  // Tries every offset, including those inside headers and data and a little beyond both ends. A
  // reader that took the bytes at an offset at face value would report atoms where none begins.
  for (Atom offset = -2; offset <= size + 2; ++offset) {
    bool isAtom = std::find(atoms.begin(), atoms.end(), offset) != atoms.end();
    // The root answers to two names: the constant for the container and its real offset 12, just
    // after the container's header.
    bool isRoot = offset == kParentIsContainer || offset == 12;
    EXPECT_EQ(container_.TypeOf(offset).has_value(), isAtom || isRoot) << offset;
    EXPECT_EQ(container_.IDOf(offset).has_value(), isAtom || isRoot) << offset;
    // The root belongs here too: it has a type and an ID but no data.
    if (!isAtom) {
      EXPECT_TRUE(container_.Data(offset).empty()) << offset;
    }
  }
  // At the extremes, adding a header length to the offset would overflow, so the range has to be
  // tested without that sum.
  EXPECT_FALSE(container_.TypeOf(INT32_MAX));
  EXPECT_EQ(container_.CountChildrenOfType(INT32_MIN, kAnyAtomType), 0);
}

TEST_F(AtomRoundTripTest, ContainerAtomsAndTheRootHaveNoData) {
  // What follows the header of these atoms is their children, and Data must not hand those bytes
  // out as if they were data.
  for (Atom atom : {AtomOf(firstAction_), AtomOf(inner_), kParentIsContainer}) {
    EXPECT_TRUE(container_.Data(atom).empty()) << atom;
  }
  EXPECT_EQ(container_.TypeOf(kParentIsContainer), kRootAtomType);
  EXPECT_EQ(container_.IDOf(kParentIsContainer), 1);
}

TEST_F(AtomRoundTripTest, DataPointsIntoTheContainer) {
  Atom which = container_.FindChildByIndex(AtomOf(firstAction_), kWhich, 1);
  std::span<const uint8_t> data = container_.Data(which);
  ASSERT_EQ(data.size(), 4u);
  // The data starts after the atom's header of 20 bytes: size, type and ID of 4 each, 2 reserved,
  // 2 for the child count and 4 reserved. The span is a view, so it must not be used after the
  // container is gone.
  EXPECT_EQ(data.data(), container_.Bytes().data() + which + 20);
}

TEST_F(AtomRoundTripTest, BytesReadBackIntoTheSameTree) {
  AtomContainer copy = ExactContainer(container_.Bytes());
  EXPECT_EQ(Describe(copy), Describe(container_));
  // A second Build gives the same bytes, so building neither uses up nor changes the builder.
  EXPECT_EQ(builder_.Build().Bytes(), container_.Bytes());
}

// ---- the binary layout ----

TEST(AtomLayoutTest, SmallContainerBytes) {
  // A size covers the atom's own header and everything inside it: whic is 20 + 4 = 24, parm is 20
  // + 2 = 22, actn is 20 + 24 + 22 = 66 and the root is 20 + 66 = 86. The 12 bytes before the root
  // are not counted.
  AtomTreeBuilder builder;
  Node action = builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1);
  builder.AddLeaf(action, kWhich, 1, Bytes{'W', '9', '1', '1'});
  builder.AddLeaf(action, kParameter, -2, Bytes{0xAB, 0xCD});
  // clang-format off
  const Bytes expected = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // reserved, lock count
      0, 0, 0, 86, 's', 'e', 'a', 'n',      // root: size, type
      0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0,   // ID 1, reserved, 1 child, reserved
      0, 0, 0, 66, 'a', 'c', 't', 'n',      // actn
      0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0,   // ID 1, 2 children
      0, 0, 0, 24, 'w', 'h', 'i', 'c',      // whic
      0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,   // ID 1, leaf
      'W', '9', '1', '1',
      0, 0, 0, 22, 'p', 'a', 'r', 'm',      // parm
      0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0,  // ID -2, leaf
      0xAB, 0xCD};
  // clang-format on
  EXPECT_EQ(builder.Build().Bytes(), expected);
  // 12 bytes of container header and 20 of root header come first.
  EXPECT_EQ(builder.AtomOf(action), 32);
  AtomContainer read = ExactContainer(expected);
  EXPECT_EQ(Describe(read), "actn#1[whic#1(4) parm#-2(2)]");
}

TEST(AtomLayoutTest, EmptyContainerIsHeaderAndEmptyRoot) {
  const Bytes expected = {0, 0, 0, 0,  0,   0,   0,   0,   0, 0, 0, 0,   // reserved, lock count
                          0, 0, 0, 20, 's', 'e', 'a', 'n',               // root: size, type
                          0, 0, 0, 1,  0,   0,   0,   0,   0, 0, 0, 0};  // ID 1, no children
  EXPECT_EQ(AtomContainer().Bytes(), expected);
  EXPECT_EQ(AtomTreeBuilder().Build().Bytes(), expected);
  // Empty text and not "no root": the root is there and just has no children.
  EXPECT_EQ(Describe(AtomContainer()), "");
  EXPECT_EQ(AtomContainer().TypeOf(kParentIsContainer), kRootAtomType);
}

// An added container atom that never gets children is written as an empty leaf.
TEST(AtomLayoutTest, ChildlessContainerReadsAsEmptyLeaf) {
  AtomTreeBuilder builder;
  Node action = builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1);
  AtomContainer container = builder.Build();
  EXPECT_EQ(Describe(container), "actn#1(0)");
  EXPECT_EQ(container.Data(builder.AtomOf(action)).size(), 0u);
}

TEST(AtomLayoutTest, DeepTreeBuildsAndReads) {
  // Deep enough that code calling itself once per level risks running out of stack. Describe does
  // exactly that, so this tree is checked by offset instead.
  constexpr int kDepth = 20000;
  AtomTreeBuilder builder;
  Node node = AtomTreeBuilder::kRoot;
  // Adds 19999 nested atoms, so the leaf sits on level 20000.
  for (int depth = 1; depth < kDepth; ++depth) node = builder.AddChild(node, kAction, depth);
  Node leaf = builder.AddLeaf(node, kWhich, kDepth, Bytes{'W', '9', '1', '1'});
  AtomContainer container = builder.Build();
  Atom atom = builder.AtomOf(leaf);
  // Before the leaf lie the container's header, the root's header and 19999 more headers: 12 + 20
  // + 19999 * 20 = 400012.
  EXPECT_EQ(atom, 12 + 20 * kDepth);
  EXPECT_EQ(container.IDOf(atom), kDepth);
  std::span<const uint8_t> data = container.Data(atom);
  EXPECT_EQ(std::string(data.begin(), data.end()), "W911");
}

// ---- builder refusals ----

TEST(AtomTreeBuilderTest, RefusesWhatTheLayoutCannotHold) {
  AtomTreeBuilder builder;
  Node action = builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1);
  Node leaf = builder.AddLeaf(action, kParameter, 1, Bytes{1});
  struct Case {
    const char* name;
    std::function<Node()> add;
  };
  // The lambdas hold references to the locals above and run later in the loop, all on the same
  // builder. leaf + 1 is unknown because leaf was the last node added.
  const Case cases[] = {
      {"child of a leaf", [&] { return builder.AddChild(leaf, kParameter, 2); }},
      {"leaf under a leaf", [&] { return builder.AddLeaf(leaf, kParameter, 2, Bytes{}); }},
      {"negative node", [&] { return builder.AddChild(-1, kParameter, 2); }},
      {"unknown node", [&] { return builder.AddChild(leaf + 1, kParameter, 2); }},
      {"same type and ID", [&] { return builder.AddLeaf(action, kParameter, 1, Bytes{2}); }},
      {"same type and ID as container",
       [&] { return builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1); }},
  };
  // Taken before the refusals and compared after them, so a refused addition that left a trace in
  // the tree would be noticed.
  const Bytes before = builder.Build().Bytes();
  for (const Case& c : cases) EXPECT_EQ(c.add(), AtomTreeBuilder::kNoNode) << c.name;
  EXPECT_EQ(builder.Build().Bytes(), before);
  EXPECT_EQ(builder.AtomOf(-1), kNoAtom);
  // Has to stay ahead of the additions below that succeed, since one of them may be given this
  // very number.
  EXPECT_EQ(builder.AtomOf(leaf + 1), kNoAtom);
  EXPECT_EQ(builder.AtomOf(AtomTreeBuilder::kRoot), kParentIsContainer);
  // The same ID is free under another type or another parent.
  EXPECT_NE(builder.AddLeaf(action, kTarget, 1, Bytes{}), AtomTreeBuilder::kNoNode);
  EXPECT_NE(builder.AddLeaf(AtomTreeBuilder::kRoot, kParameter, 1, Bytes{}),
            AtomTreeBuilder::kNoNode);
}

TEST(AtomTreeBuilderTest, ChildCountStopsAtSixteenBits) {
  AtomTreeBuilder builder;
  Node action = builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1);
  // The child count is a field of 16 bits, so 65535 is the largest it holds; one more would wrap
  // to 0. ASSERT stops at the first failure instead of repeating it thousands of times.
  for (AtomID id = 1; id <= 65535; ++id) {
    ASSERT_NE(builder.AddChild(action, kParameter, id), AtomTreeBuilder::kNoNode);
  }
  // ID 65536 is still free under this parent, so the count alone is the reason to refuse it.
  EXPECT_EQ(builder.AddChild(action, kParameter, 65536), AtomTreeBuilder::kNoNode);
  AtomContainer container = builder.Build();
  Atom atom = builder.AtomOf(action);
  EXPECT_EQ(container.CountChildrenOfType(atom, kParameter), 65535);
  AtomID id = 0;
  EXPECT_NE(container.FindChildByIndex(atom, kParameter, 65535, &id), kNoAtom);
  EXPECT_EQ(id, 65535);
}

// ---- malformed containers ----

// root (12, size 109): actn 1 (32, size 66): whic 1 (52, "W911"), parm 2 (76, {7, 7});
//                      note 5 (98, {1, 2, 3}); 121 bytes in all.
Bytes WellFormed() {
  AtomTreeBuilder builder;
  Node action = builder.AddChild(AtomTreeBuilder::kRoot, kAction, 1);
  builder.AddLeaf(action, kWhich, 1, Bytes{'W', '9', '1', '1'});
  builder.AddLeaf(action, kParameter, 2, Bytes{7, 7});
  builder.AddLeaf(AtomTreeBuilder::kRoot, kNote, 5, Bytes{1, 2, 3});
  return builder.Build().Bytes();
}

// Writes the high byte first, as the layout has it. There is no bounds check: at + 1 must lie
// within the bytes, so a case that shortens them must not write past the new end.
void Put16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 8);
  bytes[at + 1] = static_cast<uint8_t>(value);
}
void Put32(Bytes& bytes, size_t at, uint32_t value) {
  Put16(bytes, at, static_cast<uint16_t>(value >> 16));
  Put16(bytes, at + 2, static_cast<uint16_t>(value));
}

// One way to damage the bytes of WellFormed: damage edits them in place, and found is the text
// that Describe must give afterwards. The name becomes part of the test's name, so it has to be
// unique and made of letters and digits.
struct MalformedCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  const char* found;
};
// GoogleTest finds this through the type's namespace and prints the name, where it would otherwise
// dump the raw bytes of the struct.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedAtomsTest : public ::testing::TestWithParam<MalformedCase> {};

// Also expected from damage that must make no difference, such as a child count larger than the
// children present.
constexpr const char* kIntact = "actn#1[whic#1(4) parm#2(2)] note#5(3)";

// Within an atom the size is at +0, the type at +4 and the child count at +14, so 26, 46 and 112
// are the counts of root, actn and note. A child that does not fit hides itself and the siblings
// after it, but not those before: with size 23, parm would end at 99 while actn ends at 98, so
// whic stays and parm goes. A root that does not fit leaves nothing.
const MalformedCase kMalformedCases[] = {
    {"Intact", [](Bytes&) {}, kIntact},
    {"NoBytes", [](Bytes& b) { b.clear(); }, "no root"},
    {"ContainerHeaderCut", [](Bytes& b) { b.resize(11); }, "no root"},
    {"RootHeaderCut", [](Bytes& b) { b.resize(31); }, "no root"},
    {"LastAtomCut", [](Bytes& b) { b.resize(120); }, "no root"},
    {"RootSizeZero", [](Bytes& b) { Put32(b, 12, 0); }, "no root"},
    {"RootSizeBelowHeader", [](Bytes& b) { Put32(b, 12, 19); }, "no root"},
    {"RootSizePastEnd", [](Bytes& b) { Put32(b, 12, 110); }, "no root"},
    {"RootSizeHuge", [](Bytes& b) { Put32(b, 12, 0xFFFFFFFF); }, "no root"},
    {"RootTypeWrong", [](Bytes& b) { Put32(b, 16, kAction); }, "no root"},
    {"RootSizeCutsLastAtom", [](Bytes& b) { Put32(b, 12, 108); }, "actn#1[whic#1(4) parm#2(2)]"},
    {"ChildSizeZero", [](Bytes& b) { Put32(b, 32, 0); }, ""},
    {"ChildSizeHuge", [](Bytes& b) { Put32(b, 32, 0xFFFFFFFF); }, ""},
    {"ChildSizeBelowHeader", [](Bytes& b) { Put32(b, 52, 19); }, "actn#1(0) note#5(3)"},
    {"ChildPassesParentEnd", [](Bytes& b) { Put32(b, 76, 23); }, "actn#1[whic#1(4)] note#5(3)"},
    {"ChildCountTooLarge", [](Bytes& b) { Put16(b, 46, 3); }, kIntact},
    {"RootChildCountTooLarge", [](Bytes& b) { Put16(b, 26, 0xFFFF); }, kIntact},
    {"ChildHeaderCut",
     [](Bytes& b) {
       Put32(b, 76, 20);  // parm loses its data; 2 bytes of actn remain
       // With parm now ending at 96 and actn at 98, a third child would have to start in 2 bytes,
       // too few for a header.
       Put16(b, 46, 3);
     },
     "actn#1[whic#1(4) parm#2(0)] note#5(3)"},
    {"ChildCountTooSmall", [](Bytes& b) { Put16(b, 26, 1); }, "actn#1[whic#1(4) parm#2(2)]"},
    {"LeafClaimsChildren", [](Bytes& b) { Put16(b, 112, 1); },
     "actn#1[whic#1(4) parm#2(2)] note#5(0)"},
    // The runtime never read the reserved bytes or the lock count back.
    {"HeaderNotZero",
     [](Bytes& b) {
       b[0] = 0xFF;
       Put16(b, 10, 1);
     },
     kIntact},
    {"BytesAfterRoot",
     [](Bytes& b) {
       // These four bytes look like the size of another atom, but they lie behind the end that the
       // root's size gives, so the walk must not reach them.
       b.insert(b.end(), {0, 0, 0, 20});
     },
     kIntact},
};

TEST_P(MalformedAtomsTest, FindsOnlyWhatIsWellFormed) {
  Bytes bytes = WellFormed();
  GetParam().damage(bytes);
  AtomContainer container = ExactContainer(bytes);
  EXPECT_EQ(Describe(container), GetParam().found);
  // Every offset, in the container and around it, is safe to ask about.
  const int size = static_cast<int>(bytes.size());
  for (Atom atom = -1; atom <= size + 20; ++atom) {
    std::span<const uint8_t> data = container.Data(atom);
    // An empty span may hold a null pointer, which must not be compared with the container's
    // addresses.
    if (!data.empty()) {
      EXPECT_GE(data.data(), container.Bytes().data());
      EXPECT_LE(data.data() + data.size(), container.Bytes().data() + bytes.size());
    }
    // The results do not matter here; the calls are made so that a sanitizer can report a read
    // outside the bytes.
    container.CountChildrenOfType(atom, kAnyAtomType);
    container.FindChildByIndex(atom, kAnyAtomType, 1);
    container.FindChildByID(atom, kAnyAtomType, 1);
  }
}

// Names each test after its case instead of its position, so a failure reads as, for example,
// RootSizeZero.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedAtomsTest, ::testing::ValuesIn(kMalformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Leaf data that happens to look like an atom is data, not an atom.
TEST(AtomLocateTest, AtomHeaderInsideLeafDataIsNotAnAtom) {
  // Taken alone this is a complete atom: size 24, type parm, ID 9, no children and 4 bytes of
  // data.
  Bytes fake = {0, 0, 0, 24, 'p', 'a', 'r', 'm', 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  AtomTreeBuilder builder;
  Node leaf = builder.AddLeaf(AtomTreeBuilder::kRoot, kNote, 1, fake);
  AtomContainer container = builder.Build();
  // The leaf's data begins 20 bytes after the leaf, at 32 + 20 = 52, right on the imitated header.
  // Telling it from a real atom takes a walk from the root, since the bytes at the offset look
  // correct.
  Atom inside = builder.AtomOf(leaf) + 20;
  EXPECT_EQ(container.TypeOf(inside), std::nullopt);
  EXPECT_TRUE(container.Data(inside).empty());
  EXPECT_EQ(container.FindChildByID(kParentIsContainer, kParameter, 9), kNoAtom);
  EXPECT_EQ(container.CountChildrenOfType(inside, kAnyAtomType), 0);
  EXPECT_EQ(container.Data(builder.AtomOf(leaf)).size(), fake.size());
}

}  // namespace
}  // namespace pelo::platform
