/*
 * Checks the wired action container from several directions: its atoms are looked up one by one,
 * its bytes are compared with what the general tree builder produces, and it is read again from a
 * bare copy of its bytes. The parameter encoding is then tested alone, for values that must
 * survive a round trip and for data that must be refused. BuiltByTheTreeBuilder is the reference
 * for the byte comparison, so a deliberate change to the atom layout has to be made there too. The
 * last test compares the version the library reports with the version macros.
 */
#include "pelo/wired_action.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "pelo/version.h"

namespace pelo {
namespace {

using platform::FourCC;
using Parameters = std::vector<WiredParameter>;

// Reads an atom's data as one big-endian word. The size check is an EXPECT because gtest's ASSERT
// macros return without a value and so don't compile in a function that returns one.
uint32_t WordOf(const platform::AtomContainer& container, platform::Atom atom) {
  std::span<const uint8_t> data = container.Data(atom);
  EXPECT_EQ(data.size(), 4u);
  // After a size mismatch the test goes on, so the load is guarded here against reading past short
  // data; the 0 returned then comes with a failure already recorded.
  return data.size() == 4 ? platform::LoadBigEndian32(data.data()) : 0;
}

TEST(WiredActionTest, HoldsTheCodeOneParameterEachAndTheTargets) {
  // Only the second and fourth parameters get a target, so a target numbered by its own count (1,
  // 2) instead of by its parameter (2, 4) would be noticed.
  WiredAction wired =
      BuildWiredAction(FourCC("W00\x8E"), {{"abc"}, {int32_t{5}, 3}, {2.5f}, {int32_t{-1}, -1}});
  const platform::AtomContainer& container = wired.container;
  ASSERT_NE(wired.action, platform::kNoAtom);
  EXPECT_EQ(container.TypeOf(wired.action), wired_atom::kAction);
  EXPECT_EQ(container.IDOf(wired.action), 1);
  // Counting children of any type at the top level shows that nothing is written beside the action
  // atom.
  EXPECT_EQ(container.CountChildrenOfType(platform::kParentIsContainer, platform::kAnyAtomType), 1);

  platform::Atom which = container.FindChildByIndex(wired.action, wired_atom::kWhich, 1);
  ASSERT_NE(which, platform::kNoAtom);
  EXPECT_EQ(WordOf(container, which), FourCC("W00\x8E"));

  ASSERT_EQ(container.CountChildrenOfType(wired.action, wired_atom::kParameter), 4);
  EXPECT_EQ(FindParameter(container, wired.action, 1), ParameterValue("abc"));
  EXPECT_EQ(FindParameter(container, wired.action, 2), ParameterValue(int32_t{5}));
  EXPECT_EQ(FindParameter(container, wired.action, 3), ParameterValue(2.5f));
  EXPECT_EQ(FindParameter(container, wired.action, 4), ParameterValue(int32_t{-1}));
  // Parameter numbers start at 1, so with four parameters both 5 and 0 lie outside and must give
  // nothing rather than a neighbour.
  EXPECT_EQ(FindParameter(container, wired.action, 5), std::nullopt);
  EXPECT_EQ(FindParameter(container, wired.action, 0), std::nullopt);

  // A 'TARG' atom only for the parameters given a track, numbered as their parameter.
  ASSERT_EQ(container.CountChildrenOfType(wired.action, wired_atom::kTarget), 2);
  EXPECT_EQ(container.FindChildByID(wired.action, wired_atom::kTarget, 1), platform::kNoAtom);
  EXPECT_EQ(WordOf(container, container.FindChildByID(wired.action, wired_atom::kTarget, 2)), 3u);
  // A target of -1 is a given target, not a missing one: it is stored as its 32-bit two's
  // complement pattern.
  EXPECT_EQ(WordOf(container, container.FindChildByID(wired.action, wired_atom::kTarget, 4)), 0xFFFFFFFFu);
}

// The atoms the general builder writes for the same children, added in the same order.
platform::AtomContainer BuiltByTheTreeBuilder(uint32_t code, const Parameters& parameters) {
  platform::AtomTreeBuilder builder;
  auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, wired_atom::kAction, 1);
  std::vector<uint8_t> word(4);
  platform::StoreBigEndian32(word.data(), code);
  builder.AddLeaf(action, wired_atom::kWhich, 1, word);
  int32_t index = 1;
  for (const WiredParameter& parameter : parameters) {
    builder.AddLeaf(action, wired_atom::kParameter, index, EncodeParameter(parameter.value));
    if (parameter.target) {
      platform::StoreBigEndian32(word.data(), static_cast<uint32_t>(*parameter.target));
      builder.AddLeaf(action, wired_atom::kTarget, index, word);
    }
    // Advances for parameters without a target too, which keeps a target's ID equal to its
    // parameter's: with targets on the second and fourth only, the IDs are 2 and 4.
    ++index;
  }
  return builder.Build();
}

// As many parameters as it takes to pass the 65535 children an atom can count; with
// targets, every parameter but the first has one.
Parameters ManyParameters(size_t count, bool withTargets) {
  Parameters parameters(count);
  for (size_t k = 0; k < count; ++k) {
    parameters[k].value = static_cast<int32_t>(k);
    // The 'which' atom is child 1 and the first parameter child 2, so from the second on,
    // parameter n is child 2n - 1 and its target child 2n. Child 65535 is therefore parameter
    // 32768, and its target would be one too many.
    if (withTargets && k > 0) parameters[k].target = 7;
  }
  return parameters;
}

// Sizes around the child limit matter most here: 65534 parameters and the 'which' atom make
// exactly 65535 children. Beyond that the two builders still have to agree byte for byte.
TEST(WiredActionTest, WritesTheBytesTheTreeBuilderWrites) {
  const std::string zeros(300, '\0');
  const struct {
    uint32_t code;
    Parameters parameters;
  } cases[] = {
      {FourCC("W001"), {}},
      {FourCC("W00\x8E"), {{"abc"}, {int32_t{5}, 3}, {2.5f}}},
      {0xFFFFFFFF, {{"", -1}, {zeros}, {-0.0f, 0}}},
      {FourCC("W911"), ManyParameters(65534, false)},  // exactly as many children as fit
      {FourCC("W911"), ManyParameters(70000, false)},
      {FourCC("W911"), ManyParameters(40000, true)},   // the limit falls between a parameter and its target
      {FourCC("W911"), ManyParameters(40001, true)},   // and here after a target
  };
  for (const auto& c : cases) {
    WiredAction wired = BuildWiredAction(c.code, c.parameters);
    EXPECT_EQ(wired.container.Bytes(), BuiltByTheTreeBuilder(c.code, c.parameters).Bytes())
        << c.parameters.size() << " parameters";
    // The byte comparison says nothing about the returned atom handle, so it is checked
    // separately.
    EXPECT_EQ(wired.container.TypeOf(wired.action), wired_atom::kAction);
  }
}

TEST(WiredActionTest, KeepsItsTextsWhenTheCallersAreGone) {
  // The component sees only the container, long after the texts it was built from.
  WiredAction wired = [] {
    // The explicit length keeps the byte after the NUL; built from the literal alone, the string
    // would end at "x".
    std::string text("x\0y", 3);
    return BuildWiredAction(FourCC("W911"), {{text}});
  }();
  // The atom handle from the first container is used on the copy, so a handle has to mean the same
  // in any container with the same bytes.
  platform::AtomContainer copy(wired.container.Bytes());
  EXPECT_EQ(FindParameter(copy, wired.action, 1), ParameterValue(std::string_view("x\0y", 3)));
}

TEST(WiredActionTest, EncodedParametersDecode) {
  // Edge values of each type: an integer with only the sign bit set, the smallest positive
  // subnormal float (1e-45f rounds to it), an empty text, and a text with a NUL and a byte outside
  // ASCII.
  for (const ParameterValue& value :
       {ParameterValue(int32_t{0}), ParameterValue(int32_t{INT32_MIN}), ParameterValue(-0.0f), ParameterValue(1e-45f),
        ParameterValue(std::string_view()), ParameterValue(std::string_view("\xff\x00", 2))}) {
    const std::vector<uint8_t> data = EncodeParameter(value);
    EXPECT_EQ(DecodeParameter(data), value);
  }
}

TEST(WiredActionTest, MalformedParameterDataDoesNotDecode) {
  using Bytes = std::vector<uint8_t>;
  // In order: no type byte at all, an integer one byte short, an integer one byte too long, a
  // float without its value, and an unknown type byte.
  for (const Bytes& data :
       {Bytes{}, Bytes{'i', 0, 0, 1}, Bytes{'i', 0, 0, 0, 1, 0}, Bytes{'f'}, Bytes{'q', 1}}) {
    // The five inputs have the sizes 0, 4, 6, 1 and 2, so the printed size alone tells which one
    // failed.
    EXPECT_EQ(DecodeParameter(data), std::nullopt) << data.size();
  }
}

// ---- the version ----

TEST(VersionTest, TheLibraryAnswersTheVersionOfItsHeaders) {
  // The numbers come from the library and the macros from the headers this test was compiled with,
  // so headers paired with a library of another version fail here.
  const LibraryVersion version = Version();
  EXPECT_EQ(version.major, PELO_VERSION_MAJOR);
  EXPECT_EQ(version.minor, PELO_VERSION_MINOR);
  EXPECT_EQ(version.patch, PELO_VERSION_PATCH);
  EXPECT_STREQ(version.text, PELO_VERSION_STRING);
  // Ties the three number macros to the string macro: 1, 2 and 3 would have to come with "1.2.3".
  // Changing one without the other fails.
  EXPECT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch),
            PELO_VERSION_STRING);
}

}  // namespace
}  // namespace pelo
