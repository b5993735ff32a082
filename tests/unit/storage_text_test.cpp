/*
 * Checks how objects are stored as text and read back: buffered input, the markup parser with its
 * depth rule, hex, escaping, texts nested in texts, and the reading of numbers. Much of it is
 * driven by tables in which Describe turns a parsed tree into one line to compare, or "null" for
 * no tree. The parser cases run from memory and again with one byte per refill, and both must give
 * the same tree. The nesting cases write with EscapeMarkup and EmbedStorageText and read with
 * ParseMarkup, because one parse has to remove exactly the layer that one embedding added.
 */
#include "objects/storage_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "component/instance_globals.h"
#include "component/object_factory.h"
#include "objects/number.h"

namespace pelo {
namespace {

using namespace std::string_literals;

// A tree as one line: name, " attribute=value" for each attribute, "{content}" or "/"
// for the empty form, then "(child)" for each child. "null" when nothing was parsed.
std::string Describe(const LXMLTag& tag) {
  std::string description = tag.Name();
  for (const LXMLAttribute& attribute : tag.Attributes()) {
    description += " " + std::string(attribute.name) + "=" + std::string(attribute.value);
  }
  description += tag.HasContent() ? "{" + std::string(tag.Content()) + "}" : "/";
  for (const auto& child : tag.Children()) description += "(" + Describe(*child) + ")";
  return description;
}

std::string Describe(const std::unique_ptr<LXMLTag>& root) {
  return root ? Describe(*root) : "null";
}

// The description is a string of its own, so it stays valid although the tree, which may point
// into the text, is gone when this returns.
std::string Outcome(std::string_view text, int depth) {
  return Describe(ParseMarkup(text, depth));
}

std::string Repeat(std::string_view piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// A source that hands out its bytes a few at a time and counts the refills.
class ChunkedInput : public InputBuffer {
 public:
  // The refill counter belongs to the caller, because the parser takes over the buffer and the
  // test could not ask the buffer for it afterwards.
  ChunkedInput(std::string bytes, size_t chunk, int* reads)
      : bytes_(std::move(bytes)), chunk_(chunk), reads_(reads) {}

 protected:
  size_t Read(uint8_t* destination, size_t maximum) override {
    ++*reads_;
    // A refill is limited by the room offered, the chunk size and the bytes left. Once nothing is
    // left the count is 0, which tells the reader that the input has ended.
    const size_t count = std::min({maximum, chunk_, bytes_.size() - offset_});
    std::memcpy(destination, bytes_.data() + offset_, count);
    offset_ += count;
    return count;
  }

 private:
  std::string bytes_;
  size_t chunk_;
  size_t offset_ = 0;
  int* reads_;
};

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique within its instantiation.
struct ParseCase {
  const char* label;
  std::string text;
  int depth;
  std::string expected;
};

class ParseTest : public testing::TestWithParam<ParseCase> {};

// Byte by byte, the parser cannot take runs from the window and goes its slow way.
TEST_P(ParseTest, BuildsTheExpectedTree) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(Outcome(c.text, c.depth), c.expected) << c.text;
  int reads = 0;
  LXMLParser parser(std::make_unique<ChunkedInput>(c.text, 1, &reads));
  EXPECT_EQ(Describe(parser.Parse(c.depth)), c.expected) << c.text;
}

std::string CaseName(const testing::TestParamInfo<ParseCase>& info) { return info.param.label; }

// The carriage returns stand between the tags, so they show what becomes of a parent's own text
// when its children are taken out of it.
const std::string kListOfNumber =
    "<List>\r<Object><Number><Value>2.500000</Value></Number></Object>\r</List>";

// The depth says how many levels below the root become tags of their own; anything deeper stays in
// the content as text. Within such text a counter finds the end: an opening tag raises it and any
// closing tag lowers it, whatever its name. Comments and empty forms raise it too but bring no
// close. In "<r><a/></r></r>" the <a/> adds one, the first </r> takes it back, and only the second
// ends r.
INSTANTIATE_TEST_SUITE_P(
    DepthRule, ParseTest,
    testing::Values(
        ParseCase{"PointAtDepth1", "<Point><Left>3</Left><Top>-4</Top></Point>", 1,
                  "Point{}(Left{3})(Top{-4})"},
        ParseCase{"ListAtDepth1KeepsItemsAsText", kListOfNumber, 1,
                  "List{\r\r}(Object{<Number><Value>2.500000</Value></Number>})"},
        ParseCase{"ListAtDepth2", kListOfNumber, 2,
                  "List{\r\r}(Object{}(Number{<Value>2.500000</Value>}))"},
        ParseCase{"ListAtDepth0", kListOfNumber, 0,
                  "List{\r<Object><Number><Value>2.500000</Value></Number></Object>\r}"},
        ParseCase{"ListUnlimited", kListOfNumber, kUnlimitedParseDepth,
                  "List{\r\r}(Object{}(Number{}(Value{2.500000})))"},
        ParseCase{"NegativeDepthActsAsZero", "<a><b>x</b></a>", -7, "a{<b>x</b>}"},
        ParseCase{"EntitiesInNestedTextAreDecodedOnce", "<r><a>&amp;lt;</a></r>", 0,
                  "r{<a>&lt;</a>}"},
        ParseCase{"DecodedMarkupDoesNotCount", "<r>&lt;/r&gt;</r>", 0, "r{</r>}"},
        ParseCase{"CommentAtDepth1IsAChild", "<r><!-- c --></r>", 1, "null"},
        ParseCase{"CommentAtDepth0RaisesTheCounter", "<r><!-- c --></r></r>", 0,
                  "r{<!-- c --></r>}"},
        ParseCase{"CommentAtDepth0WithoutLaterCloseFails", "<r><!-- c --></r>", 0, "null"},
        ParseCase{"EmptyFormAtDepth0RaisesTheCounter", "<r><a/></r></r>", 0, "r{<a/></r>}"},
        ParseCase{"EmptyFormAtDepth0WithoutLaterCloseFails", "<r><a/></r>", 0, "null"},
        ParseCase{"ForeignCloseAtDepth0IsBalanced", "<r><b>x</c></r>", 0, "r{<b>x</c>}"}),
    CaseName);

// Names accept the characters between 'Z' and 'a' in ASCII, such as brackets and the underscore,
// but not '@', which lies just before 'A'. Byte FF must stay data although it equals -1 in a
// signed char. The s suffix keeps the NUL, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Elements, ParseTest,
    testing::Values(
        ParseCase{"EmptyFormHasNoContent", "<a/>", 1, "a/"},
        ParseCase{"OpenedAndClosedHasEmptyContent", "<a></a>", 1, "a{}"},
        ParseCase{"ChildrenOfBothForms", "<r><a/>x<b></b>y</r>", 1, "r{xy}(a/)(b{})"},
        ParseCase{"SlashNotBeforeCloseFails", "<a/ ></a>", 1, "null"},
        ParseCase{"CloseDifferingInCaseFails", "<Number>1</number>", 1, "null"},
        ParseCase{"CloseOfChildMustMatch", "<r><a>x</b></r>", 1, "null"},
        ParseCase{"BlankInCloseFails", "<a>x</a ></a>", 1, "null"},
        ParseCase{"NameTakesInBracketsAndUnderscore", "<a_b[1]^`>x</a_b[1]^`>", 1,
                  "a_b[1]^`{x}"},
        ParseCase{"NameTakesInDigitsDashDot", "<v1.2-b>x</v1.2-b>", 1, "v1.2-b{x}"},
        ParseCase{"EmptyName", "<>x</>", 1, "{x}"},
        ParseCase{"ByteAfterNameFails", "<a@>x</a@>", 1, "null"},
        ParseCase{"TabAfterNameFails", "<a\tx='1'>x</a>", 1, "null"},
        ParseCase{"ByteFFIsData", "<a>\xFF</a>", 1, "a{\xFF}"},
        ParseCase{"ByteFFBeforeRootIsSkipped", "\xFF<a>x</a>", 1, "a{x}"},
        ParseCase{"NulIsData", "<a>\0</a>"s, 1, "a{\0}"s},
        ParseCase{"GreaterThanInContentIsText", "<a>1>0</a>", 1, "a{1>0}"}),
    CaseName);

// A carriage return read in an element's own text sets a flag for that element. Before that a line
// feed turns into a carriage return; afterwards line feeds are dropped. In "x\ny\r\nz\nw" the
// first line feed is converted, the second and third vanish, and "x\ry\rzw" is left. A converted
// line feed does not set the flag, so "x\ny\nz" keeps both breaks.
INSTANTIATE_TEST_SUITE_P(
    LineEndsAndEntities, ParseTest,
    testing::Values(
        ParseCase{"LineFeedBecomesCarriageReturn", "<a>x\ny\nz</a>", 1, "a{x\ry\rz}"},
        ParseCase{"CrLfBecomesOneCr", "<a>x\r\ny</a>", 1, "a{x\ry}"},
        ParseCase{"SecondLineFeedDroppedToo", "<a>x\r\n\ny</a>", 1, "a{x\ry}"},
        ParseCase{"LineFeedsDroppedForTheRestOfTheElement", "<a>x\ny\r\nz\nw</a>", 1,
                  "a{x\ry\rzw}"},
        ParseCase{"EachElementHasItsOwnFlag", "<r>\r<a>x\ny</a>\n</r>", 1, "r{\r}(a{x\ry})"},
        ParseCase{"ChildCrDoesNotSetParentFlag", "<r><a>\r</a>\n</r>", 1, "r{\r}(a{\r})"},
        ParseCase{"LessAndGreaterAroundB", "<a>&lt;b&gt;</a>", 1, "a{<b>}"},
        ParseCase{"AllFiveEntities", "<a>&amp;&apos;&gt;&lt;&quot;</a>", 1, "a{&'><\"}"},
        ParseCase{"NonBreakingSpaceFails", "<a>&nbsp;</a>", 1, "null"},
        ParseCase{"EntityNamesAreCaseSensitive", "<a>&AMP;</a>", 1, "null"},
        ParseCase{"NumericEntityFails", "<a>&#60;</a>", 1, "null"},
        ParseCase{"EmptyEntityFails", "<a>&;</a>", 1, "null"},
        ParseCase{"EntityWithKnownPrefixFails", "<a>&quote;</a>", 1, "null"},
        ParseCase{"UnterminatedEntityFails", "<a>&amp</a>", 1, "null"},
        ParseCase{"LoneAmpersandFails", "<a>a & b</a>", 1, "null"}),
    CaseName);

// An ampersand escaped three times or more is written with its count; one parse takes one
// escape off. Any other spelling of a count is an unknown entity, as it always was.
INSTANTIATE_TEST_SUITE_P(
    CountedAmpersands, ParseTest,
    testing::Values(
        ParseCase{"ThreeBecomesTwoWrittenOut", "<a>&amp3;</a>", 1, "a{&amp;amp;}"},
        ParseCase{"FourBecomesThree", "<a>x&amp4;lt;y</a>", 1, "a{x&amp3;lt;y}"},
        ParseCase{"LargestCount", "<a>&amp9999;</a>", 1, "a{&amp9998;}"},
        ParseCase{"InNestedText", "<r><a>&amp4;</a>&amp3;</r>", 0, "r{<a>&amp3;</a>&amp;amp;}"},
        ParseCase{"KeptInAttributeValue", "<a x='&amp3;'>c</a>", 1, "a x=&amp3;{c}"},
        ParseCase{"CountPastTheLargestFails", "<a>&amp10000;</a>", 1, "null"},
        ParseCase{"CountOfTwoFails", "<a>&amp2;</a>", 1, "null"},
        ParseCase{"CountOfOneFails", "<a>&amp1;</a>", 1, "null"},
        ParseCase{"CountOfZeroFails", "<a>&amp0;</a>", 1, "null"},
        ParseCase{"LeadingZeroFails", "<a>&amp03;</a>", 1, "null"},
        ParseCase{"SignedCountFails", "<a>&amp+3;</a>", 1, "null"},
        ParseCase{"LetterAfterCountFails", "<a>&amp3x;</a>", 1, "null"},
        ParseCase{"UnterminatedCountFails", "<a>&amp3</a>", 1, "null"}),
    CaseName);

// Exactly one blank goes before each attribute and none before the closing bracket. An unquoted
// value is a run of digits, possibly empty. A quoted value ends only at the quote that opened it,
// so it can hold markup, and its entities are kept as written, even unknown ones.
INSTANTIATE_TEST_SUITE_P(
    Attributes, ParseTest,
    testing::Values(
        ParseCase{"QuotedBothWays", "<a x=\"1\" y='two'>c</a>", 1, "a x=1 y=two{c}"},
        ParseCase{"OtherQuoteInsideValue", "<a x=\"it's\" y='say \"hi\"'>c</a>", 1,
                  "a x=it's y=say \"hi\"{c}"},
        ParseCase{"MarkupInsideQuotes", "<a x='</a>'>c</a>", 1, "a x=</a>{c}"},
        ParseCase{"UnquotedDigits", "<a n=42 m=7>c</a>", 1, "a n=42 m=7{c}"},
        ParseCase{"UnquotedEmpty", "<a n=>c</a>", 1, "a n={c}"},
        ParseCase{"UnquotedWithLettersFails", "<a n=4x>c</a>", 1, "null"},
        ParseCase{"UnquotedNegativeFails", "<a n=-4>c</a>", 1, "null"},
        ParseCase{"TwoBlanksBeforeFirstFails", "<a  x='1'>c</a>", 1, "null"},
        ParseCase{"TwoBlanksBetweenFails", "<a x='1'  y='2'>c</a>", 1, "null"},
        ParseCase{"BlankBeforeCloseFails", "<a x='1' >c</a>", 1, "null"},
        ParseCase{"BlankAloneFails", "<a >c</a>", 1, "null"},
        ParseCase{"NoSpaceAfterQuoteFails", "<a x='1'y='2'>c</a>", 1, "null"},
        ParseCase{"EmptyFormAfterAttributeFails", "<a x='1'/>", 1, "null"},
        ParseCase{"MissingEqualsFails", "<a x>c</a>", 1, "null"},
        ParseCase{"BlankAroundEqualsFails", "<a x = '1'>c</a>", 1, "null"},
        ParseCase{"EntitiesKeptInValue", "<a x='&lt;&bogus;'>c</a>", 1, "a x=&lt;&bogus;{c}"},
        ParseCase{"OnChildElements", "<r><a k='v'>c</a></r>", 1, "r{}(a k=v{c})"}),
    CaseName);

// Text and declarations around a root are skipped, a declaration by balancing its angle brackets,
// so the one inside a DOCTYPE does not end it early. The last root wins, and one that fails takes
// the earlier root with it. A stray '>' fails before a root but merely ends the parse after one,
// which is why b is not read in "<a>x</a>> <b>y</b>".
INSTANTIATE_TEST_SUITE_P(
    TopLevel, ParseTest,
    testing::Values(
        ParseCase{"DeclarationSkipped", "<?xml version=\"1.0\"?>\r<a>x</a>", 1, "a{x}"},
        ParseCase{"FreeTextSkipped", "free text <a>x</a>", 1, "a{x}"},
        ParseCase{"BalancedDeclarationSkipped", "<!DOCTYPE a [<!ENTITY e 'y'>]><a>x</a>", 1,
                  "a{x}"},
        ParseCase{"UnterminatedDeclarationFails", "<!-- x <a>x</a>", 1, "null"},
        ParseCase{"GreaterThanBeforeRootFails", "> <a>x</a>", 1, "null"},
        ParseCase{"GreaterThanAfterRootKeepsRoot", "<a>x</a>> <b>y</b>", 1, "a{x}"},
        ParseCase{"LaterRootReplacesEarlier", "<a>x</a><b>y</b>", 1, "b{y}"},
        ParseCase{"FailedLaterRootLeavesNone", "<a>x</a><b>y", 1, "null"},
        ParseCase{"TrailingTextKeepsRoot", "<a>x</a>\r\ntrailing", 1, "a{x}"},
        ParseCase{"TrailingDeclarationKeepsRoot", "<a>x</a><!-- c -->", 1, "a{x}"},
        ParseCase{"Empty", "", 1, "null"},
        ParseCase{"NoMarkup", "just text", 1, "null"}),
    CaseName);

// The input ends in a different state of the parser each time. The result must be no tree at all,
// not a tree of the elements finished so far.
INSTANTIATE_TEST_SUITE_P(
    CutShort, ParseTest,
    testing::Values(ParseCase{"AfterLess", "<", 1, "null"},
                    ParseCase{"InName", "<ab", 1, "null"},
                    ParseCase{"AfterSlash", "<a/", 1, "null"},
                    ParseCase{"InAttributeName", "<a x", 1, "null"},
                    ParseCase{"InQuotedValue", "<a x='1", 1, "null"},
                    ParseCase{"InUnquotedValue", "<a x=1", 1, "null"},
                    ParseCase{"InContent", "<a>x", 1, "null"},
                    ParseCase{"InNestedText", "<r><a><b>x</b></a>", 1, "null"},
                    ParseCase{"InEntity", "<a>&am", 1, "null"},
                    ParseCase{"InClose", "<a>x</a", 1, "null"},
                    ParseCase{"InChild", "<r><a>x</a>", 1, "null"}),
    CaseName);

class DeepTextTest : public testing::TestWithParam<int> {};

TEST_P(DeepTextTest, ElementsDeeperThanTheLimitStayText) {
  // The text has to be deeper than the parse limit, or there would be no text left over and the
  // subtraction below would wrap around.
  constexpr size_t kLevels = 600;
  const std::string text = Repeat("<a>", kLevels) + "x" + Repeat("</a>", kLevels);
  const auto root = ParseMarkup(text, GetParam());
  ASSERT_NE(root, nullptr);
  const LXMLTag* tag = root.get();
  size_t elements = 1;
  // Each element has a single child, so this walk down to the last tag counts the levels that were
  // really parsed.
  while (!tag->Children().empty()) {
    ASSERT_EQ(tag->Children().size(), 1u);
    tag = tag->Children().front();
    ++elements;
  }
  // The root is not counted in the depth, hence the + 1. The larger depths in the instantiation
  // must give the same number, since the limit caps them.
  EXPECT_EQ(elements, size_t{kUnlimitedParseDepth} + 1);
  const size_t inner = kLevels - elements;
  EXPECT_EQ(tag->Content(), Repeat("<a>", inner) + "x" + Repeat("</a>", inner));
}

INSTANTIATE_TEST_SUITE_P(LimitAndAbove, DeepTextTest,
                         testing::Values(kUnlimitedParseDepth, kUnlimitedParseDepth + 1, INT_MAX));

TEST(ParseDepth, VeryDeepTextNeitherRecursesNorFails) {
  // At this depth a recursive scan would use up the stack, so text below the limit has to be
  // scanned with a counter. Without its final '>' the same text must end in failure.
  constexpr size_t kLevels = 200000;
  const std::string text = Repeat("<a>", kLevels) + Repeat("</a>", kLevels);
  EXPECT_NE(ParseMarkup(text, kUnlimitedParseDepth), nullptr);
  const std::string cutShort = text.substr(0, text.size() - 1);
  EXPECT_EQ(ParseMarkup(cutShort, kUnlimitedParseDepth), nullptr);
}

TEST(Parser, ParsesNothingMoreOnceItFailed) {
  LXMLParser parser(std::make_unique<MemoryInputBuffer>("<a>&bad;</a><b>y</b>"));
  EXPECT_EQ(parser.Parse(1), nullptr);
  // The input still holds a well-formed <b>y</b>. A parser that started again after the bad entity
  // would return it.
  EXPECT_EQ(parser.Parse(1), nullptr);
}

TEST(Parser, WorksOnItsOwnCopyOfTheText) {
  std::string text = "<a>x</a>";
  LXMLParser parser(std::make_unique<MemoryInputBuffer>(text));
  // Overwriting the text with '>' would make the parse fail if the buffer still read from the
  // string, because a '>' before the root is an error.
  text.assign(text.size(), '>');
  EXPECT_EQ(Describe(parser.Parse(1)), "a{x}");
}

TEST(Tag, FindChildTakesTheFirstExactName) {
  auto root = ParseMarkup("<r><Key>1</Key><key>2</key><Key>3</Key></r>", 1);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->FindChild("Key"), nullptr);
  EXPECT_EQ(root->FindChild("Key")->Content(), "1");
  EXPECT_EQ(root->FindChild("key")->Content(), "2");
  // The name has to match as a whole and in its case; a prefix of a child's name finds nothing.
  EXPECT_EQ(root->FindChild("Ke"), nullptr);
  EXPECT_EQ(root->FindChild("Object"), nullptr);
}

TEST(Tag, CursorWalksChildrenAndRestarts) {
  auto root = ParseMarkup("<r><a/><b/><c/></r>", 1);
  ASSERT_NE(root, nullptr);
  std::string names;
  // The position of the walk is kept in the tag itself, so two walks over the same tag would
  // disturb each other. FirstChild sets it back, and after the last child NextChild gives null.
  for (const LXMLTag* child = root->FirstChild(); child; child = root->NextChild()) {
    names += child->Name();
  }
  EXPECT_EQ(names, "abc");
  EXPECT_EQ(root->NextChild(), nullptr);
  ASSERT_NE(root->FirstChild(), nullptr);
  EXPECT_EQ(root->NextChild()->Name(), "b");

  auto leaf = ParseMarkup("<r/>", 1);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->FirstChild(), nullptr);
  // An empty form has no content, but asking for it gives an empty text, so callers that must tell
  // <r/> from <r></r> need HasContent.
  EXPECT_EQ(leaf->Content(), "");
}

std::string AllBytes(size_t length) {
  std::string bytes(length, '\0');
  // Since 7 and 256 have no common factor, any 256 bytes in a row contain each value once. The
  // first byte is 255, the one most easily confused with an end mark of -1.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + 255) % 256);
  return bytes;
}

class InputBufferTest : public testing::TestWithParam<size_t> {};

TEST_P(InputBufferTest, DeliversEveryByteThenTheEnd) {
  const std::string bytes = AllBytes(3000);
  int reads = 0;
  ChunkedInput input(bytes, GetParam(), &reads);
  std::string delivered;
  // Bytes come back as 0 to 255, so the end mark lies outside that range and byte FF does not end
  // the loop.
  for (int c = input.GetChar(); c != kEndOfInput; c = input.GetChar()) {
    ASSERT_GE(c, 0);
    ASSERT_LE(c, 255);
    delivered.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(delivered, bytes);
  const int readsAtEnd = reads;
  EXPECT_EQ(input.GetChar(), kEndOfInput);
  EXPECT_EQ(input.PeekChar(), kEndOfInput);
  EXPECT_EQ(reads, readsAtEnd);  // the end is remembered, not asked for again
  // A refill can bring no more than the chunk, nor more than the window has room for beside the
  // bytes kept for pushing back.
  const size_t window = std::min(GetParam(), InputBuffer::kWindowSize - InputBuffer::kPushBackRoom);
  // The division rounds up, and one more refill finds the end. With chunks of 3 bytes, 3000 bytes
  // take 1000 refills and the empty one, 1001 in all.
  EXPECT_EQ(static_cast<size_t>(reads), (bytes.size() + window - 1) / window + 1);
}

TEST_P(InputBufferTest, PeeksAndPushesBackAcrossRefills) {
  const std::string bytes = AllBytes(2500);
  int reads = 0;
  ChunkedInput input(bytes, GetParam(), &reads);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int expected = static_cast<uint8_t>(bytes[i]);
    // Peeking must not consume the byte, even when it has to refill the window first, so the next
    // GetChar has to return the same one.
    ASSERT_EQ(input.PeekChar(), expected) << i;
    ASSERT_EQ(input.GetChar(), expected) << i;
    if (i % 2 == 1) {
      // Two bytes back, wherever the window boundary fell.
      input.UngetChar(expected);
      // Bytes go back in the reverse of the order they were read in, the latest first, so that the
      // following reads return them in their original order.
      input.UngetChar(static_cast<uint8_t>(bytes[i - 1]));
      ASSERT_EQ(input.GetChar(), static_cast<uint8_t>(bytes[i - 1])) << i;
      ASSERT_EQ(input.GetChar(), expected) << i;
    }
  }
  EXPECT_EQ(input.GetChar(), kEndOfInput);
  // A byte can still be pushed back after the end was reached. It is delivered once, and then the
  // end is reported again.
  input.UngetChar('z');
  EXPECT_EQ(input.GetChar(), 'z');
  EXPECT_EQ(input.GetChar(), kEndOfInput);
}

TEST_P(InputBufferTest, ParsesTheSameTreeWhateverTheChunks) {
  std::string items;
  for (int i = 0; i < 300; ++i) {
    // Each item contains an entity and a carriage return with a line feed, so with small chunks a
    // refill falls inside them and the parser's state has to survive it.
    items += "<Object><Text><Value>item &amp; " + std::to_string(i) +
             "\r\n</Value></Text></Object>\r";
  }
  const std::string text = "<?xml?><List>\r" + items + "</List>";
  int reads = 0;
  LXMLParser parser(std::make_unique<ChunkedInput>(text, GetParam(), &reads));
  const std::string chunked = Describe(parser.Parse(1));
  EXPECT_EQ(chunked, Outcome(text, 1));
  // Two failed parses would both be "null" and therefore equal, so this makes sure that there was
  // a tree to compare.
  EXPECT_NE(chunked, "null");
}

INSTANTIATE_TEST_SUITE_P(ChunkSizes, InputBufferTest, testing::Values(1, 2, 3, 1021, 1022, 4096));

class FileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process ID in the name keeps test processes that run at the same time from using each
    // other's file.
    path_ = std::filesystem::temp_directory_path() /
            ("pelo_storage_text_" + std::to_string(::getpid()) + ".txt");
  }
  void TearDown() override { std::filesystem::remove(path_); }
  void Write(const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a test opens it. Binary mode keeps line ends as they are.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::filesystem::path path_;
};

TEST_F(FileInputTest, ReadsTheFile) {
  const std::string text = "<Number><Value>" + std::string(5000, '7') + "</Value></Number>";
  Write(text);
  LXMLParser parser(std::make_unique<FileInputBuffer>(path_));
  EXPECT_EQ(Describe(parser.Parse(1)), "Number{}(Value{" + std::string(5000, '7') + "})");
}

TEST_F(FileInputTest, UnreadableFileReadsAsEmpty) {
  // A path that does not exist and, below, a folder that cannot be read as a file both give the
  // end at once. The caller sees no error, only an empty input, which parses to no tree.
  FileInputBuffer missing(path_ / "missing");
  EXPECT_EQ(missing.GetChar(), kEndOfInput);
  FileInputBuffer folder(std::filesystem::temp_directory_path());
  EXPECT_EQ(folder.GetChar(), kEndOfInput);
  LXMLParser parser(std::make_unique<FileInputBuffer>(path_ / "missing"));
  EXPECT_EQ(parser.Parse(1), nullptr);
}

struct HexCase {
  std::string bytes;
  std::string hex;
};

class HexTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexTest, EncodesAndDecodes) {
  EXPECT_EQ(EncodeHex(GetParam().bytes), GetParam().hex);
  EXPECT_EQ(DecodeHex(GetParam().hex), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Pairs, HexTest,
                         testing::Values(HexCase{"", ""}, HexCase{"\x00\xAB"s, "00ab"},
                                         HexCase{"\xFF\x10\x09"s, "ff1009"},
                                         HexCase{"Hi", "4869"}));

TEST(Hex, EveryByteRoundTrips) {
  const std::string bytes = AllBytes(256);
  const std::string hex = EncodeHex(bytes);
  // Each byte takes two digits, so 256 bytes give 512, and the letters among them are lower case.
  EXPECT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(DecodeHex(hex), bytes);
}

struct DecodeCase {
  std::string text;
  std::string bytes;
};

class DecodeHexTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeHexTest, FollowsTheOldArithmetic) {
  // Both sides are encoded again so that a failure shows readable digits. Of each sum in the table
  // only the low eight bits are kept: 290 - 256 = 34, which is 0x22. A last digit without a
  // partner is dropped, so "7" decodes to nothing.
  EXPECT_EQ(EncodeHex(DecodeHex(GetParam().text)), EncodeHex(GetParam().bytes));
}

// Anything below 'a' is taken for a decimal digit, anything else for a letter digit.
INSTANTIATE_TEST_SUITE_P(
    OddInput, DecodeHexTest,
    testing::Values(DecodeCase{"00a", "\x00"s}, DecodeCase{"7", ""},
                    DecodeCase{"AB", "\x22"},           // 16 * 17 + 18 = 290
                    DecodeCase{"zz", "\x53"},           // 16 * 35 + 35 = 595
                    DecodeCase{" 0", "\x00"s},          // 16 * -16 + 0 = -256
                    DecodeCase{"!!", "\x01"},           // 16 * -15 - 15 = -255
                    DecodeCase{"\xFF\xFF", "\x28"}));   // 16 * 168 + 168 = 2856

// The same text goes through two functions: escaped is what a leaf's characters become, embedded
// is what a finished storage text becomes inside another one.
struct EscapeCase {
  std::string text;
  std::string escaped;
  std::string embedded;
};

class EscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, EscapesLeavesAndEmbedsTexts) {
  // Escaping replaces ampersands and both angle brackets, while embedding touches ampersands only,
  // because the brackets must remain tags for the next parse. So "a<b&c>" becomes
  // "a&lt;b&amp;c&gt;" as a leaf and "a<b&amp;c>" when embedded.
  EXPECT_EQ(EscapeMarkup(GetParam().text), GetParam().escaped);
  EXPECT_EQ(EmbedStorageText(GetParam().text), GetParam().embedded);
}

// Quotes and apostrophes are left alone by both functions, although the parser would also decode
// their entities.
INSTANTIATE_TEST_SUITE_P(
    Texts, EscapeTest,
    testing::Values(
        EscapeCase{"plain 'text' \"here\"\r", "plain 'text' \"here\"\r",
                   "plain 'text' \"here\"\r"},
        EscapeCase{"a<b&c>", "a&lt;b&amp;c&gt;", "a<b&amp;c>"},
        EscapeCase{"&amp;", "&amp;amp;", "&amp;amp;"},
        // Ordinary nested markup is embedded byte for byte as it always was.
        EscapeCase{kListOfNumber, "&lt;List&gt;\r&lt;Object&gt;&lt;Number&gt;&lt;Value&gt;"
                                  "2.500000&lt;/Value&gt;&lt;/Number&gt;&lt;/Object&gt;\r"
                                  "&lt;/List&gt;",
                   kListOfNumber}));

// Escaped once or twice an ampersand is written out as it always was; from three escapes
// on, with its count. What does not spell a count is an ampersand like any other, and so
// is one written out three times: counted, it would not read back as it was written.
INSTANTIATE_TEST_SUITE_P(
    MultiplyEscapedAmpersands, EscapeTest,
    testing::Values(EscapeCase{"&amp;amp;", "&amp3;", "&amp3;"},
                    EscapeCase{"x&amp;amp;lt;y", "x&amp3;lt;y", "x&amp3;lt;y"},
                    EscapeCase{"&amp3;&amp;amp;amp;", "&amp4;&amp;amp;amp;amp;", "&amp4;&amp;amp;amp;amp;"},
                    EscapeCase{"&amp9998;", "&amp9999;", "&amp9999;"},
                    EscapeCase{"&amp9999;", "&amp;amp9999;", "&amp;amp9999;"},
                    EscapeCase{"&amp2;&amp03;&amp", "&amp;amp2;&amp;amp03;&amp;amp",
                               "&amp;amp2;&amp;amp03;&amp;amp"},
                    EscapeCase{"<&amp;amp;>", "&lt;&amp3;&gt;", "<&amp3;>"}));

// Each level of nesting is parsed by its own class at depth 1 (2 for a dictionary), and
// each parse peels exactly one layer of escaping off the content it hands down.
class NestedLeafTest : public testing::TestWithParam<std::string> {};

// The leaf is free text, so its brackets have to be escaped; otherwise a leaf such as "</Object>"
// would close an element around it.
std::string TextObject(std::string_view leaf) {
  return "<Text><Value>" + EscapeMarkup(leaf) + "</Value></Text>";
}
// The item is markup already. Its tags go in unchanged and its ampersands gain one layer, to be
// removed when the list is parsed.
std::string ListOf(std::string_view item) {
  return "<List>\r<Object>" + EmbedStorageText(item) + "</Object>\r</List>";
}
// The key is escaped as a leaf while the value is embedded as markup, so one parse gives back both
// exactly as they were passed in.
std::string DictionaryOf(std::string_view key, std::string_view value) {
  return "<Dictionary>\r<Item><Key>" + EscapeMarkup(key) + "</Key><Object>" +
         EmbedStorageText(value) + "</Object></Item>\r</Dictionary>";
}

// The content of the root's only child (or of its child's child), as the class would
// read it.
std::string ChildContent(std::string_view text, int depth, const char* root,
                         const char* child, const char* grandchild = nullptr) {
  const auto tag = ParseMarkup(text, depth);
  // The bracketed replies are there to be read in a failure message, where they tell a missing
  // root from a missing field.
  if (!tag || tag->Name() != root) return "<no root>";
  const LXMLTag* field = tag->FindChild(child);
  if (field && grandchild) field = field->FindChild(grandchild);
  return field ? field->Content() : "<no field>";
}

TEST_P(NestedLeafTest, SurvivesTwoLevelsOfNesting) {
  const std::string& leaf = GetParam();
  // For the leaf "&amp;" the text object holds "&amp;amp;", the inner list "&amp3;" and the outer
  // list "&amp4;". Each parse below takes the count down by one, until the last returns the leaf.
  const std::string outer = ListOf(ListOf(TextObject(leaf)));
  const std::string middle = ChildContent(outer, 1, "List", "Object");
  EXPECT_EQ(middle, ListOf(TextObject(leaf)));
  const std::string inner = ChildContent(middle, 1, "List", "Object");
  EXPECT_EQ(inner, TextObject(leaf));
  EXPECT_EQ(ChildContent(inner, 1, "Text", "Value"), leaf);
}

TEST_P(NestedLeafTest, SurvivesADictionaryAroundAList) {
  const std::string& leaf = GetParam();
  const std::string outer = DictionaryOf(leaf, ListOf(TextObject(leaf)));
  // Key and Object are grandchildren of the root, which is why a dictionary needs depth 2. At
  // depth 1 they would still be text inside Item.
  EXPECT_EQ(ChildContent(outer, 2, "Dictionary", "Item", "Key"), leaf);
  const std::string list = ChildContent(outer, 2, "Dictionary", "Item", "Object");
  const std::string text = ChildContent(list, 1, "List", "Object");
  EXPECT_EQ(ChildContent(text, 1, "Text", "Value"), leaf);
}

// Nested as deep as objects go, and deeper, every level reads back exactly the text that
// was embedded.
std::vector<std::string> NestedInLists(std::string_view leaf, size_t levels) {
  // The position in the vector is the number of lists around the text object, with the bare object
  // at 0, so levels + 1 texts are returned.
  std::vector<std::string> texts{TextObject(leaf)};
  for (size_t level = 1; level <= levels; ++level) texts.push_back(ListOf(texts.back()));
  return texts;
}

TEST_P(NestedLeafTest, PeelsOneLayerAtEveryLevel) {
  constexpr size_t kLevels = 250;
  const std::vector<std::string> texts = NestedInLists(GetParam(), kLevels);
  for (size_t level = kLevels; level > 0; --level) {
    // Each level is parsed from the text as it was written, not from the result of the previous
    // parse, so a failure names the exact level at which a layer went wrong.
    ASSERT_EQ(ChildContent(texts[level], 1, "List", "Object"), texts[level - 1]) << level;
  }
  EXPECT_EQ(ChildContent(texts[0], 1, "Text", "Value"), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Leaves, NestedLeafTest,
                         testing::Values("a<b&c>", "&amp;", "&lt;&", "</Object>", "<Object>",
                                         "</Value></Text>", "<!-- -->", "<a/>", "'\"&;;",
                                         "line\rend", "\xFF\x00 bytes"s, "", "&amp;amp;",
                                         "&amp3;&amp9999;", "&&&&amp;&amp2;", "&amp;amp;amp;"));

// The text grows by the markup of the levels and by a few digits for each ampersand, not
// by a word for each ampersand at every level. (A leaf that holds an ampersand and three
// or more "amp;" after it, the look of an ampersand escaped three times, still grows by a
// word a level: one parse can only turn a count into a count.)
TEST(NestedStorageText, GrowsByAFewDigitsForEachAmpersand) {
  constexpr size_t kLevels = 250;
  // A list around nothing measures the markup that one level adds, so what remains above the bound
  // can come only from escaping.
  const size_t markupOfALevel = ListOf("").size();
  for (const std::string leaf : {"a<b&c>", "&&&&", "&amp;amp;", "&amp3;&amp9999;", "<&>&amp;"}) {
    const std::vector<std::string> texts = NestedInLists(leaf, kLevels);
    const auto ampersands = static_cast<size_t>(std::count(texts[0].begin(), texts[0].end(), '&'));
    // An "&lt;" in the text object becomes "&amp250;lt;" after 250 lists, 7 bytes longer and
    // within the 8 allowed. Written out in full it would gain "amp;" at every level, about 1000
    // bytes.
    EXPECT_LE(texts[kLevels].size(), texts[0].size() + kLevels * markupOfALevel + 8 * ampersands) << leaf;
  }
}

// A key of 10 KB of ampersands at the bottom of lists and dictionaries nested as deep as
// objects are read back: escaped a word more at every level, it once took 8 MB.
TEST(NestedStorageText, AmpersandsDoNotGrowWithTheLevelsOfObjects) {
  // The number in the innermost dictionary counts as a level too, so the collections have to stop
  // one short of the limit or the text could not be read back.
  constexpr int kCollections = kMaxObjectNesting - 1;  // and a number in the innermost one
  // The objects are created with a pointer to this context, so it is declared first and destroyed
  // last.
  ObjectContext context;
  const auto nested = [&context](const std::string& key) {
    ObjectRef inner(new PeloDictionary(&context));
    static_cast<PeloDictionary&>(*inner).SetObjectForKey(key, MakeNumber(&context, nullptr, 1).get(), false);
    // The innermost dictionary is the first collection, so the loop starts at 1. Odd levels wrap
    // the object in a list and even ones in a dictionary, so both kinds have to pass the counts
    // on.
    for (int level = 1; level < kCollections; ++level) {
      if (level % 2 == 1) {
        ObjectRef list(new PeloList(&context));
        static_cast<PeloList&>(*list).Append(inner);
        inner = list;
      } else {
        ObjectRef dictionary(new PeloDictionary(&context));
        static_cast<PeloDictionary&>(*dictionary).SetObjectForKey("d", inner.get(), false);
        inner = dictionary;
      }
    }
    return inner;
  };
  const std::string ampersands(10240, '&');
  const std::string text = nested(ampersands)->GetStorageText();
  // A key of the same length without ampersands gives the size of the markup alone, and the
  // difference between the two texts is the cost of escaping.
  const std::string plainText = nested(std::string(ampersands.size(), 'x'))->GetStorageText();
  EXPECT_LE(text.size(), plainText.size() + 8 * ampersands.size());

  ObjectRef copy = CreateObjectFromString(text, &context);
  ASSERT_TRUE(copy);
  // Writing the copy again must give the identical text. Since that alone might hide a fault
  // shared by reading and writing, the walk below also checks the objects themselves.
  EXPECT_EQ(copy->GetStorageText(), text);
  const PeloObject* object = copy.get();
  // Going down kCollections - 1 times from the outermost collection leads to the innermost one.
  // The type of each object decides how to step into it, and each must hold exactly one item.
  for (int level = 1; level < kCollections; ++level) {
    if (const PeloList* list = As<PeloList>(object)) {
      ASSERT_EQ(list->Items().size(), 1u) << level;
      object = list->Items()[0].Object();
    } else {
      const PeloDictionary* dictionary = As<PeloDictionary>(object);
      ASSERT_TRUE(dictionary) << level;
      ASSERT_EQ(dictionary->Entries().size(), 1u) << level;
      object = dictionary->Entries()[0].item.Object();
    }
  }
  const PeloDictionary* bottom = As<PeloDictionary>(object);
  ASSERT_TRUE(bottom);
  ASSERT_EQ(bottom->Entries().size(), 1u);
  // The key must come back as the plain ampersands, with no layer of escaping left over from any
  // level.
  EXPECT_EQ(bottom->Entries()[0].key, ampersands);
  EXPECT_TRUE(bottom->Entries()[0].item.IsNumber());
}

// One text and the number it should read as; nullopt means that no number could be read, which is
// different from reading 0.
template <class Integer>
struct IntegerCase {
  const char* text;
  std::optional<Integer> value;
};

template <class Integer>
void ExpectIntegers(std::optional<Integer> (*read)(std::string_view), std::initializer_list<IntegerCase<Integer>> cases) {
  for (const IntegerCase<Integer>& c : cases) EXPECT_EQ(read(c.text), c.value) << '"' << c.text << '"';
}

// What sscanf reads, and where sscanf's result would be undefined, the type's limit.
TEST(ReadNumbers, Int32) {
  constexpr auto kMax = std::numeric_limits<int32_t>::max();
  constexpr auto kMin = std::numeric_limits<int32_t>::min();
  // Digits are decimal and reading stops at the first other character, so "0x1A" gives 0 and "1.9"
  // gives 1. Leading zeros must not count as overflow, as the long -1 shows. The last literal is
  // split because a hex escape would otherwise take in the 1 as another of its digits.
  ExpectIntegers<int32_t>(ReadInt32, {{"0", 0},
                                      {"42", 42},
                                      {" \t\r\n\v\f-17", -17},
                                      {"+5", 5},
                                      {"12abc", 12},
                                      {"1.9", 1},
                                      {"0x1A", 0},
                                      {"-0", 0},
                                      {"007", 7},
                                      {"2147483647", kMax},
                                      {"2147483648", kMax},
                                      {"-2147483648", kMin},
                                      {"-2147483649", kMin},
                                      {"99999999999999999999999999", kMax},
                                      {"-99999999999999999999999999", kMin},
                                      {"-0000000000000000000000000001", -1},
                                      {"", std::nullopt},
                                      {"   ", std::nullopt},
                                      {"-", std::nullopt},
                                      {"+-1", std::nullopt},
                                      {"- 1", std::nullopt},
                                      {"abc", std::nullopt},
                                      {"\xFF" "1", std::nullopt}});
}

TEST(ReadNumbers, Int64) {
  constexpr auto kMax = std::numeric_limits<int64_t>::max();
  constexpr auto kMin = std::numeric_limits<int64_t>::min();
  // 4294967296 is 2 to the power of 32, so a value that passed through 32 bits on the way would
  // come out as 0.
  ExpectIntegers<int64_t>(ReadInt64, {{"-12", -12},
                                      {"4294967296", 4294967296},
                                      {"9223372036854775807", kMax},
                                      {"9223372036854775808", kMax},
                                      {"-9223372036854775808", kMin},
                                      {"-9223372036854775809", kMin},
                                      {"x1", std::nullopt}});
}

TEST(ReadNumbers, UInt32) {
  constexpr auto kMax = std::numeric_limits<uint32_t>::max();
  // A negative number gives 0, the lower limit of the type. It does not wrap around, so "-1" is
  // not 4294967295.
  ExpectIntegers<uint32_t>(ReadUInt32, {{"7", 7},
                                        {"+7", 7},
                                        {"4294967295", kMax},
                                        {"4294967296", kMax},
                                        {"-0", 0},
                                        {"-1", 0},
                                        {"-99999999999", 0},
                                        {"", std::nullopt},
                                        {"+", std::nullopt}});
}

struct FloatCase {
  const char* text;
  std::optional<float> value;
};

// Compared bit for bit, so that -0 and 0 differ; every NaN is a NaN.
TEST(ReadNumbers, Float) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // An exponent without digits is ignored, so "1e" is 1. Digits and exponent have to be weighed
  // together: the long fraction stays too small despite its e5, and the long integer too large
  // despite its e-10. Hex is read as well: "-0X.8" is -8/16, or -0.5, while a "0x" with no hex
  // digit after it is just the 0.
  const FloatCase cases[] = {
      {"2.500000", 2.5f},
      {" \r-1e3", -1000.0f},
      {"+.5", 0.5f},
      {"5.", 5.0f},
      {"1e", 1.0f},
      {"1.5e+", 1.5f},
      {"7x", 7.0f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e-40", 1e-40f},
      {"1e39", kInfinity},
      {"-1e39", -kInfinity},
      {"1e99999999999999999999", kInfinity},
      {"1e-50", 0.0f},
      {"-1e-50", -0.0f},
      {"0.0000000000000000000000000000000000000000000000000001e5", 0.0f},
      {"10000000000000000000000000000000000000000000000000000e-10", kInfinity},
      {"inf", kInfinity},
      {"-Infinity", -kInfinity},
      {"0x1p3", 8.0f},
      {"-0X.8", -0.5f},
      {"0x1p200", kInfinity},
      {"0x1p-200", 0.0f},
      {"0x", 0.0f},
      {"0xg", 0.0f},
      {"0x-1", 0.0f},
      {"", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"x", std::nullopt},
  };
  for (const FloatCase& c : cases) {
    const std::optional<float> value = ReadFloat(c.text);
    // This must end the test on a mismatch, because the comparison below reads both optionals once
    // the first has a value.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(std::bit_cast<uint32_t>(*value), std::bit_cast<uint32_t>(*c.value)) << c.text << " gave " << *value;
    }
  }
  for (const char* nan : {"nan", "-NaN", "nan(123)"}) {
    const std::optional<float> value = ReadFloat(nan);
    ASSERT_TRUE(value) << nan;
    EXPECT_TRUE(std::isnan(*value)) << nan;
  }
}

// Compares addresses, not characters: a copy with the same content elsewhere in memory does not
// lie in the text.
bool LiesIn(std::string_view part, std::string_view text) {
  return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

// Parsed from memory, a name or content that is the text's own bytes is not copied; one
// that had to be rewritten or pieced together is, and reads the same.
TEST(ParseMarkupInPlace, PointsIntoTheTextWhereItsBytesServe) {
  // The three objects differ in what the parser has to do: the first is a plain run of bytes, the
  // second has an entity to decode, and the third has a line feed to change. The text is a named
  // string because the tree points into it for the rest of the test.
  const std::string text =
      "<List>\r<Object><Number><Value>2.5</Value></Number></Object>\r"
      "<Object>a &amp; b</Object><Object>x\ny</Object>\r</List>";
  const auto root = ParseMarkup(text, 1);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->Children().size(), 3u);
  EXPECT_TRUE(LiesIn(root->Name(), text));
  const LXMLTag& number = *root->Children()[0];
  EXPECT_TRUE(LiesIn(number.Name(), text));
  // Markup below the parse depth is one unbroken run in the text, so even content with tags in it
  // needs no copy.
  EXPECT_TRUE(LiesIn(number.Content(), text));
  EXPECT_EQ(number.Content(), "<Number><Value>2.5</Value></Number>");
  EXPECT_FALSE(LiesIn(root->Children()[1]->Content(), text));
  EXPECT_EQ(root->Children()[1]->Content(), "a & b");
  EXPECT_FALSE(LiesIn(root->Children()[2]->Content(), text));
  EXPECT_EQ(root->Children()[2]->Content(), "x\ry");
  // The root's own text is three carriage returns with children between them. They do not lie next
  // to each other, so they have to be joined in new storage.
  EXPECT_FALSE(LiesIn(root->Content(), text));
  EXPECT_EQ(root->Content(), "\r\r\r");
}

// The tree points into the text it was parsed from, so a temporary string cannot be
// parsed; a string that lives on can.
template <class Text>
constexpr bool kParses = requires(Text text) { ParseMarkup(std::forward<Text>(text), 1); };
// A string passed as an rvalue would be destroyed while the tree still pointed into it, so the
// call must not compile.
static_assert(!kParses<std::string&&>);
static_assert(kParses<const std::string&>);
static_assert(kParses<std::string&>);
// A view is accepted although it says nothing about who owns the bytes, so the caller has to keep
// them alive as long as the tree.
static_assert(kParses<std::string_view>);
static_assert(kParses<const char*>);

}  // namespace
}  // namespace pelo
