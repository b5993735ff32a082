#include "collections/text.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "collections/list.h"
#include "collections/text_scan.h"
#include "component_fixture.h"
#include "objects/number.h"
#include "text_test_support.h"

namespace pelo {
namespace {

using namespace std::string_literals;
using testing_support::TextTest;

// The cast is needed where char is signed: a byte such as 0xFF would turn into a huge index, at
// which bitset::set throws.
PeloText::DelimiterSet SetOf(std::string_view bytes) {
  PeloText::DelimiterSet set;
  for (char byte : bytes) set.set(static_cast<uint8_t>(byte));
  return set;
}

const PeloText::DelimiterSet kWords = SetOf(" \t\r\n");

// Boundaries.

struct BoundaryCase {
  const char* text;
  int32_t position;
  // The start of the next word. With no further word it is the first delimiter after the present
  // one, as 2 in "ab  " from 0, or else the length, as 4 from 2.
  int32_t next;
  // The last byte of the word before, so from 4 in "one two three" it is 2, not 3. With no earlier
  // word it is the delimiter just before the present one, as 2 in "   ab" from 4, or else 0.
  int32_t previous;
};

class BoundaryTest : public testing::TestWithParam<BoundaryCase> {};

TEST_P(BoundaryTest, FindsBothBoundaries) {
  const BoundaryCase& c = GetParam();
  EXPECT_EQ(NextBoundary(c.text, kWords, c.position), c.next) << '"' << c.text << "\" from " << c.position;
  EXPECT_EQ(PreviousBoundary(c.text, kWords, c.position), c.previous)
      << '"' << c.text << "\" from " << c.position;
}

INSTANTIATE_TEST_SUITE_P(
    Words, BoundaryTest,
    testing::Values(
        // one two three: delimiters at 3 and 7, L = 13.
        BoundaryCase{"one two three", -3, 4, 0}, BoundaryCase{"one two three", 0, 4, 0},
        BoundaryCase{"one two three", 1, 4, 0}, BoundaryCase{"one two three", 2, 4, 0},
        BoundaryCase{"one two three", 3, 4, 2}, BoundaryCase{"one two three", 4, 8, 2},
        BoundaryCase{"one two three", 6, 8, 2}, BoundaryCase{"one two three", 7, 8, 6},
        BoundaryCase{"one two three", 8, 13, 6}, BoundaryCase{"one two three", 12, 13, 6},
        BoundaryCase{"one two three", 13, 13, 12}, BoundaryCase{"one two three", 100, 13, 12},
        // Delimiters at both ends.
        BoundaryCase{" ab ", 0, 1, 0}, BoundaryCase{" ab ", 1, 3, 0}, BoundaryCase{" ab ", 2, 3, 0},
        BoundaryCase{" ab ", 3, 4, 2}, BoundaryCase{" ab ", 4, 4, 2},
        // A word after leading delimiters: the delimiter just before it.
        BoundaryCase{"   ab", 3, 5, 2}, BoundaryCase{"   ab", 4, 5, 2}, BoundaryCase{"   ab", 1, 3, 0},
        // Runs of delimiters.
        BoundaryCase{"ab   cd", 1, 5, 0}, BoundaryCase{"ab   cd", 2, 5, 1},
        BoundaryCase{"ab   cd", 3, 5, 1}, BoundaryCase{"ab   cd", 5, 7, 1},
        BoundaryCase{"ab  ", 0, 2, 0}, BoundaryCase{"ab  ", 2, 4, 1},
        // Only delimiters, and nothing at all.
        BoundaryCase{"  \r ", 1, 4, 0}, BoundaryCase{"  \r ", 4, 4, 0},
        BoundaryCase{"", 0, 0, 0}, BoundaryCase{"", 5, 0, 0}, BoundaryCase{"", -1, 0, 0}));

// The boundaries as the movers were first written: one scan, one byte at a time. The
// vector scans must agree with them everywhere.
int32_t NextBoundaryByBytes(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  const auto isDelimiter = [&](int32_t i) { return set.test(static_cast<uint8_t>(text[i])); };
  position = std::clamp(position, 0, length);
  if (position >= length) return length;
  int32_t result = length;
  // inRun holds while the scan is still in the word it began in. Starting on a delimiter makes it
  // false at once, so the first word byte found ends the scan.
  bool inRun = !isDelimiter(position);
  for (int32_t i = position + 1; i < length; ++i) {
    if (isDelimiter(i)) {
      if (inRun) {
        // The first delimiter after that word is the answer only if no word follows. In "one two
        // three" from 0, 3 is noted here and the byte at 4 then returns 4.
        result = i;
        inRun = false;
      }
    } else if (!inRun) {
      return i;
    }
  }
  return result;
}

int32_t PreviousBoundaryByBytes(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  const auto isDelimiter = [&](int32_t i) { return set.test(static_cast<uint8_t>(text[i])); };
  position = std::clamp(position, 0, length);
  if (position == 0) return 0;
  // At the length there is no byte to classify, and the scan counts as outside a word, so the
  // nearest word byte is returned: 12 from 13 in "one two three".
  bool inWord = position < length && !isDelimiter(position);
  int32_t result = 0;
  for (int32_t i = position - 1; i >= 0; --i) {
    if (!isDelimiter(i)) {
      if (!inWord) return i;
    } else if (inWord) {
      // From 4 in "one two three" the delimiter at 3 is noted here and the word byte at 2 then
      // returns. In "   ab" no word byte comes before, so the noted 2 is the answer.
      result = i;
      inWord = false;
    }
  }
  return result;
}

TEST(BoundaryPropertyTest, AgreesWithTheByteScanOnRandomTexts) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 200; ++round) {
    // Delimiters rare, common or most of the text, so that runs of both kinds are short
    // and longer than the blocks the scans classify.
    PeloText::DelimiterSet set;
    // The percentage of the 256 byte values that become delimiters; the 200 rounds give each share
    // 40 texts.
    const int share = std::array{2, 20, 50, 80, 98}[round % 5];
    for (int byte = 0; byte < 256; ++byte)
      if (static_cast<int>(random() % 100) < share) set.set(byte);
    std::string text(random() % 400, '\0');
    for (char& byte : text) byte = static_cast<char>(random() % 256);
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t position = -2; position <= length + 2; ++position) {
      ASSERT_EQ(NextBoundary(text, set, position), NextBoundaryByBytes(text, set, position)) << "from " << position;
      ASSERT_EQ(PreviousBoundary(text, set, position), PreviousBoundaryByBytes(text, set, position))
          << "from " << position;
    }
  }
}

// Movers.

enum class Mover { kNextWord, kPreviousWord, kNextLine, kPreviousLine, kNextDelimiter, kPreviousDelimiter };

struct MoverCase {
  const char* label;
  const char* text;
  Mover mover;
  // The next word is sought from the end and the previous one from the start, and the two need not
  // be in order: 9..2 moves forward from 2, and 8..1 moves back from 8.
  int32_t start, end;
  const char* expected;
};

class MoverTest : public TextTest, public testing::WithParamInterface<MoverCase> {};

// The word and line movers take two steps the same way. Forward from 0 in "one two three",
// NextBoundary gives 4 and then 8, so 4..8; backward from 8, PreviousBoundary gives the end 6 and
// then the start 2, so 2..6. The delimiter movers take one step and then one back: from 0 to 4 and
// back to 2 gives 2..4, and from 8 to 6 and on to 8 gives 6..8.
TEST_P(MoverTest, MovesTheSelection) {
  const MoverCase& c = GetParam();
  PeloText& text = MakeText(c.text, c.start, c.end);
  switch (c.mover) {
    case Mover::kNextWord: text.SelectNextWord(); break;
    case Mover::kPreviousWord: text.SelectPreviousWord(); break;
    case Mover::kNextLine: text.SelectNextLine(); break;
    case Mover::kPreviousLine: text.SelectPreviousLine(); break;
    case Mover::kNextDelimiter: text.SelectNextWordDelimiter(); break;
    case Mover::kPreviousDelimiter: text.SelectPreviousWordDelimiter(); break;
  }
  EXPECT_EQ(Selected(text), c.expected);
  EXPECT_EQ(text.Bytes(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    All, MoverTest,
    testing::Values(
        MoverCase{"NextWordFromStart", "one two three", Mover::kNextWord, 0, 0, "4..8"},
        MoverCase{"NextWordIntoLast", "one two three", Mover::kNextWord, 4, 8, "13..13"},
        MoverCase{"NextWordAtEnd", "one two three", Mover::kNextWord, 13, 13, "13..13"},
        MoverCase{"NextWordFromBefore", "one two three", Mover::kNextWord, -5, -5, "4..8"},
        MoverCase{"NextWordFromBeyond", "one two three", Mover::kNextWord, 100, 100, "13..13"},
        MoverCase{"NextWordUsesEnd", "one two three", Mover::kNextWord, 9, 2, "4..8"},
        MoverCase{"PreviousWord", "one two three", Mover::kPreviousWord, 8, 8, "2..6"},
        MoverCase{"PreviousWordUsesStart", "one two three", Mover::kPreviousWord, 8, 1, "2..6"},
        MoverCase{"PreviousWordAtStart", "one two three", Mover::kPreviousWord, 0, 0, "0..0"},
        MoverCase{"PreviousWordFromEnd", "one two three", Mover::kPreviousWord, 13, 13, "6..12"},
        MoverCase{"NextDelimiter", "one two three", Mover::kNextDelimiter, 0, 0, "2..4"},
        MoverCase{"NextDelimiterBeyond", "one two three", Mover::kNextDelimiter, 50, 50, "12..13"},
        MoverCase{"PreviousDelimiter", "one two three", Mover::kPreviousDelimiter, 8, 8, "6..8"},
        MoverCase{"PreviousDelimiterBefore", "one two three", Mover::kPreviousDelimiter, -2, 7, "0..4"},
        MoverCase{"NextLineSkipsEmptyLines", "ab\r\rcd\nef", Mover::kNextLine, 0, 0, "4..7"},
        MoverCase{"PreviousLine", "ab\r\rcd\nef", Mover::kPreviousLine, 7, 7, "1..5"},
        MoverCase{"LinesIgnoreSpaces", "a b\rc", Mover::kNextLine, 0, 0, "4..5"},
        MoverCase{"EmptyText", "", Mover::kNextWord, 3, 3, "0..0"},
        MoverCase{"EmptyTextBack", "", Mover::kPreviousLine, -3, 9, "0..0"}),
    [](const testing::TestParamInfo<MoverCase>& info) { return std::string(info.param.label); });

// Counting and lists.

struct RunsCase {
  const char* label;
  std::string text;
  const char* wordDelimiters;  // nullptr: set none; "default": keep the defaults
  std::vector<std::string> words;
};

class RunsTest : public TextTest, public testing::WithParamInterface<RunsCase> {};

std::vector<std::string> BytesOfItems(const PeloObject* list) {
  std::vector<std::string> items;
  const auto* asList = As<PeloList>(list);
  if (!asList) return {"not a list"};
  for (const Item item : asList->Items()) {
    const auto* text = As<PeloText>(item.Object());
    items.push_back(text ? std::string(text->Bytes()) : "not a text");
  }
  return items;
}
std::vector<std::string> BytesOfItems(const ObjectRef& list) { return BytesOfItems(list.get()); }

TEST_P(RunsTest, CountsAndListsTheWords) {
  const RunsCase& c = GetParam();
  PeloText& text = MakeText(c.text);
  if (!c.wordDelimiters || std::string_view(c.wordDelimiters) != "default") text.SetWordDelimiters(c.wordDelimiters);
  EXPECT_EQ(text.CountWords(), static_cast<int32_t>(c.words.size()));
  ObjectRef list = text.GetWordsAsList();
  EXPECT_EQ(BytesOfItems(list), c.words);
  // New texts get the default delimiters, whatever the source's are.
  for (const Item item : As<PeloList>(list.get())->Items()) {
    EXPECT_EQ(As<PeloText>(item.Object())->WordDelimiters(), kWords);
    EXPECT_EQ(As<PeloText>(item.Object())->LineDelimiters(), SetOf("\r\n"));
  }
}

// The literal "a\xff" "b\xff\xff" is split because a hex escape takes in every hex digit that
// follows, and b is one. A zero byte is an ordinary word byte, and with no delimiters the whole
// text is one word.
INSTANTIATE_TEST_SUITE_P(
    All, RunsTest,
    testing::Values(RunsCase{"Empty", "", "default", {}},
                    RunsCase{"TwoSpacesInside", "a  b ", "default", {"a", "b"}},
                    RunsCase{"AllDefaults", "\tone two\r\n three\r", "default", {"one", "two", "three"}},
                    RunsCase{"OnlyDelimiters", "  \r\n ", "default", {}},
                    RunsCase{"CommaOnly", "a b,c", ",", {"a b", "c"}},
                    RunsCase{"NoDelimiters", "a b c", nullptr, {"a b c"}},
                    RunsCase{"HighByte", "a\xff" "b\xff\xff", "\xff", {"a", "b"}},
                    RunsCase{"ZeroBytesAreWords", "a\0b c"s, "default", {"a\0b"s, "c"}}),
    [](const testing::TestParamInfo<RunsCase>& info) { return std::string(info.param.label); });

TEST_F(TextTest, CountsLinesAndTheCurrentLine) {
  PeloText& text = MakeText("ab\r\rcd\nef");
  EXPECT_EQ(text.CountLines(), 3);
  EXPECT_EQ(BytesOfItems(text.GetLinesAsList()), (std::vector<std::string>{"ab", "cd", "ef"}));
  // A line counts once a byte of it lies before the position: at 4 the c of "cd" has not been
  // passed and the line is 1, at 5 it is 2.
  const std::pair<int32_t, int32_t> cases[] = {{-4, 0}, {0, 0}, {1, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 3}, {100, 3}};
  for (auto [start, line] : cases) {
    Select(text, start, start);
    EXPECT_EQ(text.GetCurrentLine(), line) << "from " << start;
  }
  text.SetLineDelimiters(";");
  EXPECT_EQ(text.CountLines(), 1);
}

// Lines begun before a position, counted afresh.
int32_t LinesBefore(const PeloText& text, int32_t position) {
  const PeloText::DelimiterSet& set = text.LineDelimiters();
  int32_t count = 0;
  bool inLine = false;
  const std::string_view bytes = text.Bytes().substr(0, static_cast<size_t>(std::clamp(position, 0, text.Length())));
  for (char byte : bytes) {
    const bool delimiter = set.test(static_cast<uint8_t>(byte));
    if (!delimiter && !inLine) ++count;
    inLine = !delimiter;
  }
  return count;
}

// Several checkpoints' worth of lines, with escapes for URL decoding to turn into line ends.
std::string ManyLines() {
  std::string text;
  for (int line = 0; text.size() < 3 * RunCheckpoints::kSpacing + 500; ++line)
    text += "line " + std::to_string(line) + " %0D end\r" + (line % 7 == 0 ? "\n\r" : "");
  return text;
}

TEST_F(TextTest, CurrentLineFollowsAWalkThroughTheLines) {
  PeloText& text = MakeText(ManyLines());
  int32_t steps = 0;
  // Ends when a move no longer changes the start, which happens at the end of the text. While
  // lines follow, each move goes two lines on, because it sets out from the selection's end,
  // already the start of the next line.
  for (int32_t before = -1; text.GetSelectionRange().start != before; ++steps) {
    before = text.GetSelectionRange().start;
    ASSERT_EQ(text.GetCurrentLine(), LinesBefore(text, before)) << "at " << before;
    text.SelectNextLine();
  }
  EXPECT_EQ(text.GetSelectionRange().start, text.Length());
  EXPECT_GT(steps, 300);
  for (int n = 0; n < 300; ++n) {
    text.SelectPreviousLine();
    ASSERT_EQ(text.GetCurrentLine(), LinesBefore(text, text.GetSelectionRange().start));
  }
}

// Every change of the bytes or of the line delimiters; each changes the number of lines.
struct LineChangeCase {
  const char* label;
  std::function<void(PeloText&, PeloText& other)> change;
};

class LineCheckpointTest : public TextTest, public testing::WithParamInterface<LineChangeCase> {};

// Counts in the middle and at the end first, so that checkpoints of the old bytes exist to be
// wrong. After the change both places are asked again; since each change alters the total, a count
// built on old checkpoints would show. The old middle may lie past a shortened text, and the count
// then takes the text's end.
TEST_P(LineCheckpointTest, AChangeIsCountedAfresh) {
  PeloText& text = MakeText(ManyLines());
  PeloText& other = MakeText("other\rtext\r");
  const int32_t middle = text.Length() / 2;
  for (int32_t position : {middle, INT32_MAX}) {
    text.SetInsertionPoint(position);
    ASSERT_EQ(text.GetCurrentLine(), LinesBefore(text, position));  // checkpoints made
  }
  const int32_t linesBefore = text.GetCurrentLine();
  GetParam().change(text, other);
  text.SetInsertionPoint(INT32_MAX);
  EXPECT_NE(LinesBefore(text, INT32_MAX), linesBefore) << "the change must show in the count";
  EXPECT_EQ(text.GetCurrentLine(), LinesBefore(text, INT32_MAX));
  text.SetInsertionPoint(middle);
  EXPECT_EQ(text.GetCurrentLine(), LinesBefore(text, middle));
}

// Some of these change lines only indirectly. Encrypt(1) turns \r into 0x57 and leaves no line
// end, so one line remains. Decrypt(2, "3") turns \r into \n but \n into 7, which makes a new line
// inside each "\r\n\r". URLEncode writes the line ends as escapes, and URLDecode makes line ends
// of the escapes in the text.
INSTANTIATE_TEST_SUITE_P(
    EveryChange, LineCheckpointTest,
    testing::Values(
        LineChangeCase{"AppendText", [](PeloText& text, PeloText&) { text.AppendText("\rmore"); }},
        LineChangeCase{"AppendTextOfObject", [](PeloText& text, PeloText& other) { text.AppendText(&other); }},
        LineChangeCase{"AppendTextToObject", [](PeloText& text, PeloText&) { text.AppendTextToObject("\rmore"); }},
        LineChangeCase{"ReplaceInTheMiddle",
                       [](PeloText& text, PeloText&) {
                         // Position 100 lies inside the line numbered 6, which spans 92..107, so
                         // the insertion splits it and puts " x " between the halves: two lines
                         // more.
                         text.SetInsertionPoint(100);
                         text.Replace("\r\r x \r y");
                       }},
        LineChangeCase{"ReplaceRemoving",
                       [](PeloText& text, PeloText&) {
                         text.SetInsertionPoint(10);
                         // From 10, inside the first line, this selects 17..32, the whole line
                         // numbered 1 with its line end, and the deletion takes one line away.
                         text.SelectNextLine();
                         text.Replace(nullptr);
                       }},
        LineChangeCase{"SetByte", [](PeloText& text, PeloText&) { text.SetByte(2, '\r'); }},
        LineChangeCase{"Clear",
                       [](PeloText& text, PeloText&) {
                         text.Clear();
                         text.AppendText("one\rtwo");
                       }},
        LineChangeCase{"SetFromAString", [](PeloText& text, PeloText&) { text.SetFromAString("a\rb\rc"); }},
        LineChangeCase{"SetObjectTextFromString",
                       [](PeloText& text, PeloText&) { text.SetObjectTextFromString("a\rb\rc"); }},
        LineChangeCase{"SetFromObject", [](PeloText& text, PeloText& other) { text.SetFromObject(&other); }},
        LineChangeCase{"SetObjectTextFrom", [](PeloText& text, PeloText& other) { text.SetObjectTextFrom(&other); }},
        LineChangeCase{"StorageText",
                       [](PeloText& text, PeloText&) {
                         text.SetFromString("<Text><Data>610d620d63</Data><SelStart>1</SelStart></Text>");
                       }},
        LineChangeCase{"StorageTextLineDelimiters",
                       [](PeloText& text, PeloText&) {
                         // The data repeats the present bytes, so the delimiter set is all that
                         // changes: a space, hex 20, in place of the line ends.
                         const std::string bytes(text.Bytes());
                         text.SetFromString("<Text><Data>" + EncodeHex(bytes) +
                                            "</Data><LineDelims>20</LineDelims></Text>");
                       }},
        LineChangeCase{"SetLineDelimiters", [](PeloText& text, PeloText&) { text.SetLineDelimiters(" "); }},
        LineChangeCase{"Encrypt", [](PeloText& text, PeloText&) { text.Encrypt(1, nullptr); }},
        LineChangeCase{"Decrypt", [](PeloText& text, PeloText&) { text.Decrypt(2, "3"); }},
        LineChangeCase{"URLEncode", [](PeloText& text, PeloText&) { text.URLEncode(); }},
        LineChangeCase{"URLDecode", [](PeloText& text, PeloText&) { text.URLDecode(); }}),
    [](const testing::TestParamInfo<LineChangeCase>& info) { return std::string(info.param.label); });

TEST_F(TextTest, NewTextIsEmpty) {
  PeloText& text = MakeText("");
  EXPECT_EQ(text.CountWords(), 0);
  EXPECT_EQ(text.CountLines(), 0);
  EXPECT_EQ(text.GetCurrentLine(), 0);
  EXPECT_TRUE(BytesOfItems(text.GetWordsAsList()).empty());
  // GetStorage gives 8 plus the size of the block that holds the bytes; a text without bytes has
  // no block.
  EXPECT_EQ(text.GetStorage(), 8);
  EXPECT_EQ(text.GetStringCopy(), "");
}

// Compare.

struct CompareCase {
  std::string a, b;
  // The difference of the first two bytes that differ, read as signed: 0x80 is -128, so against a,
  // 97, the result is -225. An empty text against a filled one gives -1 or 1 with no byte to
  // compare.
  int32_t expected;
};

// A filled text equals a longer one that begins with it: "ab" equals both "abc" and "abd", yet
// those two differ. Equality therefore does not carry from one pair to the next, and Compare gives
// no order fit for sorting.
class CompareTest : public TextTest, public testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, ComparesSignedBytesOverTheShorterLength) {
  const CompareCase& c = GetParam();
  PeloText& a = MakeText(c.a);
  PeloText& b = MakeText(c.b);
  EXPECT_EQ(a.Compare(&b), c.expected) << c.a << " vs " << c.b;
  EXPECT_EQ(a.IsEqualTo(&b), c.expected == 0);
}

INSTANTIATE_TEST_SUITE_P(All, CompareTest,
                         testing::Values(CompareCase{"", "", 0}, CompareCase{"", "a", -1},
                                         CompareCase{"a", "", 1}, CompareCase{"ab", "abc", 0},
                                         CompareCase{"abc", "ab", 0}, CompareCase{"ab", "ac", -1},
                                         CompareCase{"b", "a", 1}, CompareCase{"\x80", "a", -128 - 97},
                                         CompareCase{"a", "\xff", 97 + 1},
                                         CompareCase{"a\0x"s, "a\0y"s, -1}));

TEST_F(TextTest, NeverEqualsAnotherClass) {
  PeloText& text = MakeText("");
  ObjectRef number = MakeNumber(&context, nullptr, 0);
  EXPECT_NE(text.Compare(number.get()), 0);
  EXPECT_NE(text.Compare(nullptr), 0);
  EXPECT_FALSE(text.IsEqualTo(number.get()));
}

// Editing.

struct ReplaceCase {
  const char* label;
  const char* text;
  // Both are clamped for the edit alone, start to the text and then end to start or later. In
  // "hello", 3..1 becomes an insertion at 3 and -5..-1 one at 0. The selection itself keeps its
  // numbers, even where they lie outside the text.
  int32_t start, end;
  const char* string;
  const char* expected;
};

class ReplaceTest : public TextTest, public testing::WithParamInterface<ReplaceCase> {};

TEST_P(ReplaceTest, ReplacesTheSelectionInsideTheText) {
  const ReplaceCase& c = GetParam();
  PeloText& text = MakeText(c.text, c.start, c.end);
  text.Replace(c.string);
  EXPECT_EQ(text.Bytes(), c.expected);
  EXPECT_EQ(Selected(text), std::to_string(c.start) + ".." + std::to_string(c.end));
}

INSTANTIATE_TEST_SUITE_P(
    All, ReplaceTest,
    testing::Values(ReplaceCase{"Word", "hello world", 0, 5, "bye", "bye world"},
                    ReplaceCase{"IntoEmpty", "", 0, 0, "x", "x"},
                    ReplaceCase{"AtEnd", "abc", 3, 3, "d", "abcd"},
                    ReplaceCase{"BeyondEnd", "hello", 100, 100, "!", "hello!"},
                    ReplaceCase{"EndPastText", "hello", 2, 100, "y", "hey"},
                    ReplaceCase{"EndBeforeStart", "hello", 3, 1, "X", "helXlo"},
                    ReplaceCase{"NegativeStart", "hello", -5, 2, "X", "Xllo"},
                    ReplaceCase{"BothNegative", "hello", -5, -1, "X", "Xhello"},
                    ReplaceCase{"Delete", "hello", 1, 4, nullptr, "ho"},
                    ReplaceCase{"Everything", "hello", 0, 5, nullptr, ""}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.label); });

TEST_F(TextTest, GetSelectionReadsOnlyInsideTheText) {
  struct {
    int32_t start, end;
    // None, not an empty string, when nothing lies between the clamped ends, as for 2..2, 3..1 or
    // 10..20.
    std::optional<std::string> expected;
  } cases[] = {{1, 3, "bc"}, {-3, 2, "ab"}, {2, 100, "cde"}, {-9, 99, "abcde"},
               {2, 2, std::nullopt}, {3, 1, std::nullopt}, {10, 20, std::nullopt}, {-5, -1, std::nullopt}};
  for (const auto& c : cases) {
    PeloText& text = MakeText("abcde", c.start, c.end);
    EXPECT_EQ(text.GetSelection(), c.expected) << c.start << ".." << c.end;
  }
}

TEST_F(TextTest, SetFromAStringReplacesOnlyWithAString) {
  PeloText& text = MakeText("old", 1, 2);
  text.SetFromAString({});  // no string: the text stays as it was
  EXPECT_EQ(text.Bytes(), "old");
  EXPECT_EQ(Selected(text), "1..2");
  text.SetFromAString("new text");
  EXPECT_EQ(text.Bytes(), "new text");
  EXPECT_EQ(Selected(text), "0..0");
}

TEST_F(TextTest, SetFromObjectAndAppendTakeAnotherTextsBytes) {
  PeloText& text = MakeText("abc", 1, 1);
  PeloText& other = MakeText("xyz");
  text.SetWordDelimiters(",");
  text.AppendText(&other);
  EXPECT_EQ(text.Bytes(), "abcxyz");
  // Neither null nor an object that is not a text adds anything. SetFromObject below differs:
  // given a number, it empties the text.
  text.AppendText(static_cast<PeloObject*>(nullptr));
  ObjectRef number = MakeNumber(&context, nullptr, 3);
  text.AppendText(number.get());
  EXPECT_EQ(text.Bytes(), "abcxyz");
  // The 6 bytes to add lie in the text's own block of 9, which 12 bytes outgrow, so they have to
  // be read before that block is disposed of.
  text.AppendText(&text);
  EXPECT_EQ(text.Bytes(), "abcxyzabcxyz");

  text.SetFromObject(&other);
  EXPECT_EQ(text.Bytes(), "xyz");
  EXPECT_EQ(Selected(text), "0..0");
  EXPECT_EQ(text.WordDelimiters(), SetOf(","));
  text.SetFromObject(&text);
  EXPECT_EQ(text.Bytes(), "xyz");
  text.SetFromObject(number.get());
  EXPECT_EQ(text.Bytes(), "");
}

TEST_F(TextTest, EmptyDelimiterStringsEmptyTheSet) {
  PeloText& text = MakeText("a b\rc");
  text.SetWordDelimiters("");
  text.SetLineDelimiters(nullptr);
  EXPECT_TRUE(text.WordDelimiters().none());
  EXPECT_TRUE(text.LineDelimiters().none());
  EXPECT_EQ(text.CountWords(), 1);
  EXPECT_EQ(text.CountLines(), 1);
}

TEST_F(TextTest, ByteAccessStaysInsideTheText) {
  PeloText& text = MakeText("a\xff\x80\x7f");
  // Bytes are read as signed, and -1 also stands for an index outside the text, so the 0xFF at 1
  // and the missing byte at 4 read alike.
  const std::pair<int32_t, int32_t> reads[] = {{0, 97}, {1, -1}, {2, -128}, {3, 127}, {4, -1}, {-1, -1}};
  for (auto [index, value] : reads) EXPECT_EQ(text.GetByte(index), value) << "at " << index;
  // The low eight bits are stored: 0x141 becomes 0x41, an A, and -2 becomes 0xFE. A write outside
  // the text, such as at 4, its length, is dropped and does not extend it.
  text.SetByte(0, 0x141);
  text.SetByte(4, 'x');
  text.SetByte(-1, 'x');
  text.SetByte(3, -2);
  EXPECT_EQ(text.Bytes(), "A\xff\x80\xfe");
}

TEST_F(TextTest, ClearKeepsDelimitersAndDisposesTheBlock) {
  PeloText& text = MakeText("abc", 2, 3);
  text.SetWordDelimiters(";");
  text.Clear();
  EXPECT_EQ(text.Length(), 0);
  EXPECT_EQ(Selected(text), "0..0");
  EXPECT_EQ(text.WordDelimiters(), SetOf(";"));
  EXPECT_EQ(text.GetStorage(), 8);
}

// Growth.

TEST_F(TextTest, GrowsByTwiceTheLengthPlusTheNeed) {
  PeloText& text = MakeText("");
  struct {
    const char* append;
    // 8 more than the block. A new block is taken when the bytes no longer fit: with 8 bytes in a
    // block of 8, "q" asks for 2 * 8 + 1 = 17, so 25, and the next 8 bytes then fill those 17
    // exactly.
    int32_t storage;
  } steps[] = {{"", 8},          // nothing needed, no block
               {"abc", 11},      // exactly the need: 3
               {"de", 16},       // 2 * 3 + 2
               {"xyz", 16},      // fits the spare 3
               {"q", 25},        // 2 * 8 + 1
               {"12345678", 25}};  // fits the spare 8
  for (const auto& step : steps) {
    text.AppendText(step.append);
    EXPECT_EQ(text.GetStorage(), step.storage) << "after appending " << step.append;
  }
  EXPECT_EQ(text.Bytes(), "abcdexyzq12345678");
  text.Clear();
  EXPECT_EQ(text.GetStorage(), 8);
  text.AppendText("ab");
  EXPECT_EQ(text.GetStorage(), 10);
}

TEST_F(TextTest, EditsGrowByTheSameRuleAndNeverShrink) {
  PeloText& text = MakeText("abc", 3, 3);
  text.Replace("de");  // 2 * 3 + 2
  EXPECT_EQ(text.GetStorage(), 16);
  EXPECT_EQ(text.Bytes(), "abcde");

  PeloText& shrinking = MakeText("abcde", 0, 5);
  EXPECT_EQ(shrinking.GetStorage(), 13);
  shrinking.Replace("x");
  EXPECT_EQ(shrinking.Bytes(), "x");
  EXPECT_EQ(shrinking.GetStorage(), 13);

  PeloText& spaced = MakeText("a b");
  EXPECT_TRUE(spaced.URLEncode());  // "a%20b" needs 2 more: 2 * 3 + 2
  EXPECT_EQ(spaced.GetStorage(), 16);
  EXPECT_TRUE(spaced.URLDecode());
  EXPECT_EQ(spaced.GetStorage(), 16);

  ObjectRef copy = text.Clone();
  // The clone takes a block for its 5 bytes alone, without the spare room in the source's block of
  // 8.
  EXPECT_EQ(copy->GetStorage(), 13);
}

// Storage text.

TEST_F(TextTest, WritesTheStorageText) {
  PeloText& text = MakeText("ab", 1, 2);
  // The delimiters come out in rising byte value, 09 0a 0d 20, since a set keeps no order of its
  // own; equal sets therefore give equal text.
  EXPECT_EQ(text.GetStorageText(),
            "<Text><Data>6162</Data><SelStart>1</SelStart><SelEnd>2</SelEnd>"
            "<WordDelims>090a0d20</WordDelims><LineDelims>0a0d</LineDelims></Text>");
  PeloText& empty = MakeText("");
  empty.SetWordDelimiters(nullptr);
  EXPECT_EQ(empty.GetStorageText(),
            "<Text><Data></Data><SelStart>0</SelStart><SelEnd>0</SelEnd>"
            "<WordDelims></WordDelims><LineDelims>0a0d</LineDelims></Text>");
}

TEST_F(TextTest, StorageTextRoundTrips) {
  // Hex keeps zero bytes and characters with a meaning in the markup from disturbing it, and the
  // selection is written unclamped, as -3..100, though the text has 7 bytes.
  PeloText& text = MakeText("\0a\xff\r<&>"s, -3, 100);
  text.SetWordDelimiters("\x01,\xff");
  text.SetLineDelimiters(";");
  PeloText& copy = MakeText("something else", 4, 4);
  copy.SetFromString(text.GetStorageText());
  EXPECT_EQ(copy.Bytes(), "\0a\xff\r<&>"s);
  EXPECT_EQ(Selected(copy), "-3..100");
  EXPECT_EQ(copy.WordDelimiters(), SetOf("\x01,\xff"));
  EXPECT_EQ(copy.LineDelimiters(), SetOf(";"));
  EXPECT_EQ(copy.Compare(&text), 0);
  EXPECT_EQ(copy.GetStorageText(), text.GetStorageText());
}

TEST_F(TextTest, ReadingStorageTextKeepsDelimitersThatAreMissing) {
  PeloText& text = MakeText("old", 1, 1);
  text.SetWordDelimiters(";");
  // A missing selection resets to 0..0, whereas missing word delimiters leave the present ones in
  // place. An element it does not know is passed over.
  text.SetFromString("<Text><Data>6869</Data><LineDelims>2c</LineDelims><Other>zz</Other></Text>");
  EXPECT_EQ(text.Bytes(), "hi");
  EXPECT_EQ(Selected(text), "0..0");
  EXPECT_EQ(text.WordDelimiters(), SetOf(";"));
  EXPECT_EQ(text.LineDelimiters(), SetOf(","));

  // A first decoded byte of 0 leaves the set empty; bytes after a zero are not members.
  text.SetFromString("<Text><WordDelims>0020</WordDelims><LineDelims>2c003b</LineDelims></Text>");
  EXPECT_TRUE(text.WordDelimiters().none());
  EXPECT_EQ(text.LineDelimiters(), SetOf(","));

  text.SetFromString("<List><Data>6869</Data></List>");
  EXPECT_EQ(text.Length(), 0);
  text.SetFromString("<Text><SelStart>x</SelStart><SelEnd> 7</SelEnd></Text>");
  EXPECT_EQ(Selected(text), "0..7");
}

TEST_F(TextTest, StorageTextSelectionsOutOfRangeSaturate) {
  PeloText& text = MakeText("ab", 1, 1);
  // 4294967296 is 2^32, which cut to 32 bits would give 0; it is held at the largest value
  // instead.
  text.SetFromString("<Text><SelStart>-99999999999</SelStart><SelEnd>4294967296</SelEnd></Text>");
  EXPECT_EQ(Selected(text), std::to_string(INT32_MIN) + ".." + std::to_string(INT32_MAX));
}

TEST_F(TextTest, CloneCopiesBytesSelectionAndDelimiters) {
  PeloText& text = MakeText("abc", 1, 2);
  text.SetLineDelimiters(",");
  ObjectRef copy = text.Clone();
  auto* clone = As<PeloText>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Bytes(), "abc");
  EXPECT_EQ(Selected(*clone), "1..2");
  EXPECT_EQ(clone->LineDelimiters(), SetOf(","));
  EXPECT_EQ(clone->WordDelimiters(), kWords);
  EXPECT_EQ(clone->ReferenceCount(), 1);
}

// Trace.

TEST_F(TextTest, MethodsAreTracedUnderTheirNames) {
  PeloText& text = MakeText("ab");
  context.messageReportLevel = 3;
  text.SelectNextWord();
  text.GetByte(0);  // byte access has no trace
  text.Replace("x");
  EXPECT_EQ(Messages(), "TEXT::SelectNextWord\rTEXT::Replace\r");
  EXPECT_EQ(text.Bytes(), "abx");

  context.messages.Clear();
  context.messageReportLevel = 4;
  // Taken before the call, because the In: state shows the text as it was then.
  const std::string before = text.GetStorageText();
  text.SetInsertionPoint(1);
  EXPECT_EQ(Messages(), "TEXT::SetInsertionPoint\rIn: " + before + "\rOut: " + text.GetStorageText() + "\r\r");

  // A mover changes only the selection and reports no change: no "Out: " state.
  context.messages.Clear();
  const std::string moved = text.GetStorageText();
  text.SelectPreviousWord();
  EXPECT_EQ(Messages(), "TEXT::SelectPreviousWord\rIn: " + moved + "\r\r");

  // Appending nothing reports no change either.
  context.messages.Clear();
  const std::string unchanged = text.GetStorageText();
  text.AppendText(static_cast<PeloObject*>(nullptr));
  EXPECT_EQ(Messages(), "TEXT::AppendText\rIn: " + unchanged + "\r\r");
}

// The memory budget.

class TextBudgetTest : public TextTest {
 protected:
  // Leaves room for `bytes` more than the instance holds now.
  void LeaveRoomFor(uint64_t bytes) { context.memoryBudget = context.MemoryInUse() + bytes; }
};

TEST_F(TextBudgetTest, TheBlockIsReservedWhileItLives) {
  const uint64_t empty = context.MemoryInUse();
  {
    PeloText& text = MakeText("abc");  // a block of 3
    EXPECT_EQ(context.MemoryInUse(), empty + TextCost(3));
    text.AppendText(std::string(40, 'd'));  // a block of 2 * 3 + 40 replaces it
    EXPECT_EQ(context.MemoryInUse(), empty + TextCost(46));
    text.Clear();
    EXPECT_EQ(context.MemoryInUse(), empty + TextCost(0));
    text.AppendText("xyz");
  }
  ObjectRef alone(new PeloText(&context));
  static_cast<PeloText&>(*alone).AppendText(std::string(1000, 'x'));
  EXPECT_EQ(context.MemoryInUse(), empty + TextCost(3) + TextCost(1000));
  alone = nullptr;
  EXPECT_EQ(context.MemoryInUse(), empty + TextCost(3));
}

TEST_F(TextBudgetTest, AnEditThatWouldCrossTheBudgetIsDroppedWhole) {
  const std::string large(200, 'x');
  const std::string spaced = "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j";
  struct {
    const char* label;
    std::function<void(PeloText&)> edit;
  } edits[] = {
      {"AppendText", [&](PeloText& text) { text.AppendText(large); }},
      {"AppendTextToObject", [&](PeloText& text) { text.AppendTextToObject(large); }},
      {"Replace", [&](PeloText& text) { text.Replace(large.c_str()); }},
      {"URLEncode", [](PeloText& text) { EXPECT_FALSE(text.URLEncode()); }},  // twice as long
  };
  for (const auto& edit : edits) {
    context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
    PeloText& text = MakeText(spaced, 1, 3);
    LeaveRoomFor(100);
    const uint64_t held = context.MemoryInUse();
    edit.edit(text);
    EXPECT_EQ(text.Bytes(), spaced) << edit.label;
    EXPECT_EQ(Selected(text), "1..3") << edit.label;
    EXPECT_EQ(context.MemoryInUse(), held) << edit.label;
  }
  // Setting from a string clears the text first; the bytes that do not fit are dropped,
  // and what fits is still taken.
  context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
  PeloText& text = MakeText("old");
  LeaveRoomFor(100);
  text.SetFromAString(large);
  EXPECT_EQ(text.Length(), 0);
  text.SetFromAString("fits");
  EXPECT_EQ(text.Bytes(), "fits");
}

TEST_F(TextBudgetTest, ListsThatWouldCrossTheBudgetAreNotMade) {
  context.messageReportLevel = 1;
  PeloText& text = MakeText("one two\rthree four\rfive", 2, 4);
  const size_t objects = context.LivingObjectCount();
  LeaveRoomFor(3 * TextCost(3));  // not five words and a list
  EXPECT_FALSE(text.GetWordsAsList());
  EXPECT_FALSE(text.GetLinesAsList());
  EXPECT_EQ(Messages(),
            "TEXT::GetWordsAsList Error: Not enough memory.\rTEXT::GetLinesAsList Error: Not enough memory.\r");
  EXPECT_EQ(context.LivingObjectCount(), objects);
  EXPECT_EQ(text.Bytes(), "one two\rthree four\rfive");
  EXPECT_EQ(Selected(text), "2..4");

  LeaveRoomFor(ObjectCost<PeloList>() + 5 * TextCost(64));
  context.messages.Clear();
  EXPECT_EQ(BytesOfItems(text.GetWordsAsList()), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(BytesOfItems(text.GetLinesAsList()), (std::vector<std::string>{"one two", "three four", "five"}));
  EXPECT_EQ(Messages(), "");
}

TEST_F(TextBudgetTest, LineCheckpointsAreReservedAndDoWithoutRoom) {
  PeloText& text = MakeText(ManyLines());
  text.SelectNextLine();  // the scan keeps its delimiter sets, not yet checkpoints
  const uint64_t held = context.MemoryInUse();
  text.SetInsertionPoint(INT32_MAX);
  EXPECT_EQ(text.GetCurrentLine(), LinesBefore(text, INT32_MAX));
  EXPECT_EQ(context.MemoryInUse(), held + RunCheckpoints::MemoryFor(static_cast<size_t>(text.Length())));
  text.SetByte(0, 'x');
  EXPECT_EQ(context.MemoryInUse(), held);

  LeaveRoomFor(0);
  EXPECT_EQ(text.GetCurrentLine(), LinesBefore(text, INT32_MAX));
  EXPECT_EQ(context.MemoryInUse(), held);
}

TEST(TextWithoutContextTest, KnowsNoBudget) {
  // Without a context there is no budget to charge, so a block of a million bytes is taken without
  // a limit, and the list of words is made as well.
  ObjectRef held(new PeloText(nullptr));
  auto& text = static_cast<PeloText&>(*held);
  text.AppendText(std::string(1 << 20, 'a'));
  text.AppendText(" b");
  EXPECT_EQ(text.Length(), (1 << 20) + 2);
  EXPECT_EQ(BytesOfItems(text.GetWordsAsList()).size(), 2u);
}

// Through the command: the result ID keeps what it held.
class TextCommandBudgetTest : public component_testing::ComponentFixture {};

TEST_F(TextCommandBudgetTest, AListTooLargeLeavesTheResultID) {
  using platform::FourCC;
  constexpr int32_t kText = 0x1D000001;
  constexpr int32_t kList = 0x18000001;
  SetMessageLevel(1);
  Send(FourCC("WE11"), {kText, std::string("a b")});
  Send(FourCC("WE1K"), {kText, kList});
  Send(FourCC("WE11"), {kText, std::string("a b c d e f g h i j k l m n o p")});
  Context().memoryBudget = Context().MemoryInUse() + 4 * TextCost(1);
  Send(FourCC("WE1K"), {kText, kList});
  EXPECT_EQ(ShownText(), "TEXT::GetWordsAsList Error: Not enough memory.\r");
  EXPECT_EQ(BytesOfItems(Globals().objects.Find(kList)), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace pelo
