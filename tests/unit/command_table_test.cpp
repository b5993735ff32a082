// The command table: which codes exist, their signatures and type codes, and the
// category each code is dispatched to.

#include "component/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pelo/platform/fourcc.h"

namespace pelo {
namespace {

using platform::FourCC;
using platform::FourCCToText;

// Builds the expected command set from compact ranges and holds the command table against it in
// both directions: the codes that must exist, and the neighbours that must not. A code is four
// bytes, 'W', a letter, a kind and a sequence, packed so that numeric order follows letter, then
// kind, then sequence. Signatures and type codes are read from table entries, while categories are
// worked out from the code itself and so also exist for codes without a command.
uint32_t Code(char letter, char kind, uint8_t sequence) {
  return (uint32_t{'W'} << 24) | (uint32_t{static_cast<uint8_t>(letter)} << 16) |
         (uint32_t{static_cast<uint8_t>(kind)} << 8) | sequence;
}

// Describes one letter's commands. Kind '0' holds the nine generic commands and kind '1' the
// class's own, so letter '1' covers W101 to W109 and W111 to W11B.
struct ClassLetter {
  char letter;
  uint32_t typeCode;
  char lastSequence;  // of the class's own commands, which start at '1'
  char missing;       // a sequence inside the range that is no command, or 0
};

// Letter '4' is left out because it has no commands. Sequences run on through the ASCII characters
// after '9', so a last sequence of 'B' means 0x42 - 0x30 = 18 commands.
const ClassLetter kClassLetters[] = {
    {'1', FourCC("Wrct"), 'B', 0}, {'2', FourCC("Weqs"), '4', 0}, {'3', FourCC("Wtrg"), 'I', 0},
    {'5', FourCC("Wdrw"), '>', 0}, {'6', FourCC("Wdct"), '@', 0}, {'7', FourCC("Wpnt"), '9', 0},
    {'8', FourCC("Wevt"), '6', 0}, {'9', FourCC("Wlst"), 'J', 0}, {'A', FourCC("Wrgn"), '9', 0},
    {'B', FourCC("Wmtx"), '=', 0}, {'C', FourCC("Wdte"), 'H', 0}, {'D', FourCC("Wurl"), 'J', '4'},
    {'E', FourCC("Wtxt"), 'W', '7'}, {'F', FourCC("Wvtr"), '8', 0}, {'G', FourCC("Wtwn"), 'C', 0},
};

struct Expected {
  uint32_t code;
  uint32_t typeCode;
};

// Every command the component answers, built from the ranges rather than listed.
std::vector<Expected> ExpectedCommands() {
  std::vector<Expected> commands;
  // The counter is an int because the range ends at 0x92, beyond what a signed char can hold.
  // Global commands have type code 0.
  for (int sequence = '1'; sequence <= 0x92; ++sequence)
    if (sequence != 'H') commands.push_back({Code('0', '0', static_cast<uint8_t>(sequence)), 0});
  for (const ClassLetter& c : kClassLetters) {
    // The nine generic commands exist for every listed letter and carry the type code of its
    // class.
    for (char sequence = '1'; sequence <= '9'; ++sequence) commands.push_back({Code(c.letter, '0', sequence), c.typeCode});
    for (char sequence = '1'; sequence <= c.lastSequence; ++sequence)
      if (sequence != c.missing) commands.push_back({Code(c.letter, '1', sequence), c.typeCode});
  }
  // The test compares the two lists position by position, so this one must be in ascending order
  // of code whatever the order of the ranges above.
  std::sort(commands.begin(), commands.end(), [](const Expected& a, const Expected& b) { return a.code < b.code; });
  return commands;
}

TEST(CommandTableTest, HoldsExactlyTheCommandsOfEveryLetter) {
  std::vector<Expected> expected = ExpectedCommands();
  // Checks the ranges themselves: 97 global commands, 15 letters with 9 generic ones each, which
  // is 135, and 254 class commands make 486.
  ASSERT_EQ(expected.size(), 486u);
  std::span<const CommandEntry> all = AllCommands();
  // Must stop the test on a mismatch, since the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    // Compared as text so that a failure shows a readable code and not a bare number.
    EXPECT_EQ(FourCCToText(all[i].code), FourCCToText(expected[i].code)) << "at " << i;
    EXPECT_EQ(all[i].typeCode, expected[i].typeCode) << FourCCToText(all[i].code);
  }
  // Looks up every code as well, because a complete list does not prove that the search finds each
  // entry.
  for (const Expected& command : expected) {
    const CommandEntry* entry = FindCommand(command.code);
    ASSERT_NE(entry, nullptr) << FourCCToText(command.code);
    EXPECT_EQ(entry->code, command.code);
  }
}

TEST(CommandTableTest, KnowsNoCodeOutsideTheRanges) {
  // Mostly codes right beside a range: W000 and W00\x93 enclose the global ones, and W11C follows
  // the last of letter '1'. W00H, WD14 and WE17 are the holes inside ranges, and the W4 codes
  // belong to the letter without commands.
  const uint32_t absent[] = {0,
                             FourCC("W000"),
                             FourCC("W00H"),
                             FourCC("W00\x93"),
                             FourCC("WD14"),
                             FourCC("WE17"),
                             FourCC("W400"),
                             FourCC("W401"),
                             FourCC("W411"),
                             FourCC("W412"),
                             FourCC("W100"),
                             FourCC("W10:"),
                             FourCC("W110"),
                             FourCC("W11C"),
                             FourCC("W91K"),
                             FourCC("WF19"),
                             FourCC("WG1D"),
                             FourCC("WH11"),
                             FourCC("WH01"),
                             FourCC("W011"),
                             FourCC("X001"),
                             0xFFFFFFFF};
  for (uint32_t code : absent) EXPECT_EQ(FindCommand(code), nullptr) << FourCCToText(code);
}

TEST(CommandTableTest, SignaturesUseOnlyTheFourLettersAndFitTheArrays) {
  for (const CommandEntry& entry : AllCommands()) {
    std::string signature = entry.signature;
    // WB11 reaches the limit exactly, with one 'n' and nine 'x'. A longer signature would not fit
    // arrays of ten arguments.
    EXPECT_LE(signature.size(), 10u) << FourCCToText(entry.code);
    // An empty signature passes too, as it must for W001, which takes no arguments.
    EXPECT_EQ(signature.find_first_not_of("nxfs"), std::string::npos) << FourCCToText(entry.code) << " " << signature;
  }
}

TEST(CommandTableTest, EveryClassLetterHasTheNineGenericSignatures) {
  // Indexed by sequence - 1, so the third entry, "nss", belongs to the commands ending in '3',
  // such as W103.
  const char* generic[] = {"nn", "nss", "nss", "n", "nn", "nn", "nn", "nn", "nn"};
  for (const ClassLetter& c : kClassLetters) {
    for (int sequence = 1; sequence <= 9; ++sequence) {
      // Adding '0' turns the number into its ASCII digit: 3 becomes 0x33, the last byte of W103.
      const CommandEntry* entry = FindCommand(Code(c.letter, '0', static_cast<uint8_t>('0' + sequence)));
      ASSERT_NE(entry, nullptr) << c.letter << sequence;
      EXPECT_STREQ(entry->signature, generic[sequence - 1]) << c.letter << sequence;
      EXPECT_EQ(entry->typeCode, c.typeCode) << c.letter << sequence;
    }
  }
}

TEST(CommandTableTest, SignaturesOfASampleOfEachClass) {
  struct Case {
    uint32_t code;
    const char* signature;
  };
  // Written out by hand and not derived from ranges, so a changed signature of a listed command
  // fails here even if codes and type codes still match.
  const Case cases[] = {
      // global commands
      {FourCC("W001"), ""}, {FourCC("W004"), "ssn"}, {FourCC("W005"), "ssn"}, {FourCC("W006"), "n"},
      {FourCC("W007"), "nn"}, {FourCC("W008"), "nnnnn"}, {FourCC("W00="), "nnn"}, {FourCC("W00L"), "nnnnnn"},
      {FourCC("W00U"), "s"}, {FourCC("W00V"), "nsnn"}, {FourCC("W00W"), "nsn"}, {FourCC("W00^"), "nffnn"},
      {FourCC("W00`"), "nnff"}, {FourCC("W00b"), "nnnnnn"}, {FourCC("W00k"), "nn"}, {FourCC("W00y"), "snn"},
      {FourCC("W00z"), "snnn"}, {FourCC("W00\x86"), "nf"}, {FourCC("W00\x8b"), "nnnfff"}, {FourCC("W00\x8c"), "sn"},
      {FourCC("W00\x8d"), "s"}, {FourCC("W00\x8e"), "sn"}, {FourCC("W00\x8f"), "sn"}, {FourCC("W00\x90"), "snnn"},
      {FourCC("W00\x91"), "sn"}, {FourCC("W00\x92"), "nn"},
      // Rectangle, EQSample, Target
      {FourCC("W111"), "nnnnn"}, {FourCC("W113"), "n"}, {FourCC("W119"), "nnn"}, {FourCC("W11B"), "nn"},
      {FourCC("W211"), "nn"}, {FourCC("W214"), "nnn"},
      {FourCC("W313"), "ns"}, {FourCC("W317"), "ns"}, {FourCC("W319"), "ns"}, {FourCC("W31?"), "nn"},
      {FourCC("W31I"), "nn"},
      // DrawingMode, Dictionary, Point, Event
      {FourCC("W511"), "nnnnn"}, {FourCC("W51>"), "nn"},
      {FourCC("W612"), "nnn"}, {FourCC("W61:"), "n"}, {FourCC("W61<"), "nnn"}, {FourCC("W61@"), "nn"},
      {FourCC("W711"), "nnn"}, {FourCC("W712"), "nnnn"}, {FourCC("W713"), "nnnnn"},
      {FourCC("W811"), "nss"}, {FourCC("W814"), "nnn"}, {FourCC("W816"), "n"},
      // List, Region, Matrix, Date
      {FourCC("W911"), "nn"}, {FourCC("W914"), "n"}, {FourCC("W91@"), "nss"}, {FourCC("W91C"), "n"},
      {FourCC("W91J"), "nnn"},
      {FourCC("WA18"), "n"}, {FourCC("WA19"), "nn"},
      {FourCC("WB11"), "nxxxxxxxxx"}, {FourCC("WB17"), "nffnn"}, {FourCC("WB18"), "nfnn"}, {FourCC("WB1="), "nnf"},
      {FourCC("WC11"), "nnnn"}, {FourCC("WC13"), "ns"}, {FourCC("WC1F"), "nnnn"}, {FourCC("WC1H"), "n"},
      // URL, Text, Vector, Tween
      {FourCC("WD11"), "ns"}, {FourCC("WD13"), "nnn"}, {FourCC("WD15"), "n"}, {FourCC("WD16"), "nsnn"},
      {FourCC("WD1G"), "nnnn"}, {FourCC("WD1J"), "nn"},
      {FourCC("WE11"), "ns"}, {FourCC("WE16"), "n"}, {FourCC("WE18"), "n"}, {FourCC("WE19"), "nns"},
      {FourCC("WE1Q"), "nnnn"}, {FourCC("WE1W"), "nn"},
      {FourCC("WF11"), "nff"}, {FourCC("WF12"), "nnn"}, {FourCC("WF17"), "nf"},
      {FourCC("WG15"), "nnnn"}, {FourCC("WG1>"), "nnn"}, {FourCC("WG1C"), "nn"},
  };
  for (const Case& c : cases) {
    const CommandEntry* entry = FindCommand(c.code);
    // The entry is dereferenced next, so a code that is not found must end the test here.
    ASSERT_NE(entry, nullptr) << FourCCToText(c.code);
    // Compares the characters. Plain equality would compare two pointers, which can differ for
    // equal text.
    EXPECT_STREQ(entry->signature, c.signature) << FourCCToText(c.code);
  }
}

TEST(CommandTableTest, CategoryOfEveryKindOfCode) {
  struct Case {
    uint32_t code;
    int category;
  };
  // The edges show that whole codes are compared: W11/ is the code just before W110 and still
  // counts as generic, while W110 begins the class range. W900 - 1 is W90/, just below the generic
  // range of letter '9', and gets 0.
  const Case cases[] = {
      // the global range, whether or not a command exists there
      {FourCC("W000"), 0}, {FourCC("W001"), 0}, {FourCC("W00H"), 0}, {FourCC("W00\x92"), 0},
      {FourCC("W00\x93"), 0}, {FourCC("W00\x94"), 0}, {FourCC("W011"), 0},
      // generic commands: every code whose kind byte is '0' inside a letter's range
      {FourCC("W100"), 16}, {FourCC("W106"), 16}, {FourCC("W10z"), 16}, {FourCC("W11/"), 16},
      {FourCC("W906"), 16}, {FourCC("WF01"), 16}, {FourCC("WG09"), 16}, {FourCC("W400"), 16},
      {FourCC("W41/"), 16},
      // class commands up to one step past the last
      {FourCC("W110"), 1}, {FourCC("W111"), 1}, {FourCC("W11B"), 1}, {FourCC("W11C"), 1}, {FourCC("W11D"), 0},
      {FourCC("W214"), 2}, {FourCC("W215"), 2}, {FourCC("W216"), 0},
      {FourCC("W31I"), 3}, {FourCC("W31J"), 3},
      {FourCC("W410"), 4}, {FourCC("W412"), 4}, {FourCC("W413"), 4}, {FourCC("W414"), 0},
      {FourCC("W51>"), 5}, {FourCC("W61@"), 6}, {FourCC("W719"), 7}, {FourCC("W816"), 8},
      {FourCC("W911"), 9}, {FourCC("W91J"), 9}, {FourCC("W91K"), 9}, {FourCC("W91L"), 0},
      {FourCC("WA11"), 10}, {FourCC("WB1="), 11}, {FourCC("WC1H"), 12},
      {FourCC("WD14"), 13}, {FourCC("WD1J"), 13}, {FourCC("WE17"), 14}, {FourCC("WE1W"), 14},
      // Vector has the letter 'F' but the category of the empty letter '4'
      {FourCC("WF11"), 4}, {FourCC("WF18"), 4}, {FourCC("WF19"), 4}, {FourCC("WF1:"), 0},
      {FourCC("WG11"), 15}, {FourCC("WG1D"), 15},
      // no letter at all
      {FourCC("WH11"), 0}, {FourCC("WH01"), 0}, {FourCC("W/11"), 0}, {FourCC("W900") - 1, 0},
      {0, 0}, {0xFFFFFFFF, 0},
  };
  // W11C has category 1 although no such command exists, so a category does not show that a code
  // is valid. That takes FindCommand.
  for (const Case& c : cases) EXPECT_EQ(CategoryOfCommand(c.code), c.category) << FourCCToText(c.code);
}

TEST(CommandTableTest, EveryCommandLandsInItsOwnClassOrTheGenericCategory) {
  for (const CommandEntry& entry : AllCommands()) {
    // The cast keeps the lowest byte after the shift, which drops the leading 'W' and leaves the
    // letter. The kind is taken the same way, 8 bits further down.
    char letter = static_cast<char>(entry.code >> 16);
    char kind = static_cast<char>(entry.code >> 8);
    int category = CategoryOfCommand(entry.code);
    if (letter == '0') {
      EXPECT_EQ(category, 0) << FourCCToText(entry.code);
    } else if (kind == '0') {
      EXPECT_EQ(category, 16) << FourCCToText(entry.code);
    } else {
      // Checks just that a class command lands in some class. Which number belongs to which letter
      // is settled by the cases of the test above.
      EXPECT_NE(category, 0) << FourCCToText(entry.code);
      EXPECT_NE(category, 16) << FourCCToText(entry.code);
    }
  }
}

}  // namespace
}  // namespace pelo
