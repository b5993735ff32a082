#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "collections/text.h"
#include "text_test_support.h"

namespace pelo {
namespace {

using namespace std::string_literals;
using testing_support::TextTest;

std::string Pair(PeloText::Selection selection) {
  return std::to_string(selection.start) + ".." + std::to_string(selection.end);
}

struct SearchCase {
  const char* label;
  std::string text;
  int32_t from;  // S = E = from
  const char* string;
  const char* expected;
};

class SearchTest : public TextTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTest, SelectsTheFirstMatchAfterTheSelectionEnd) {
  const SearchCase& c = GetParam();
  PeloText& text = MakeText(c.text, c.from, c.from);
  text.Search(c.string);
  EXPECT_EQ(Selected(text), c.expected);
  EXPECT_EQ(Messages(), "");
}

INSTANTIATE_TEST_SUITE_P(
    All, SearchTest,
    testing::Values(SearchCase{"SkipsAMatchAtTheEnd", "abcabc", 0, "abc", "3..6"},
                    SearchCase{"MatchEndingTheText", "xab", 0, "ab", "1..3"},
                    SearchCase{"NoMatchCollapses", "abcabc", 1, "zz", "1..1"},
                    SearchCase{"CaseSensitive", "abcABC", 0, "ABC", "3..6"},
                    SearchCase{"PartialAtEnd", "abcab", 0, "abc", "0..0"},
                    SearchCase{"EmptyString", "abc", 0, "", "1..1"},
                    SearchCase{"MissingString", "abc", 1, nullptr, "2..2"},
                    SearchCase{"EmptyStringAtEnd", "abc", 2, "", "2..2"},
                    SearchCase{"NegativeEndStartsAtZero", "abc", -10, "ab", "0..2"},
                    SearchCase{"EndBeyondText", "abc", 50, "a", "50..50"},
                    SearchCase{"LargestEnd", "abc", INT32_MAX, "a", "2147483647..2147483647"},
                    SearchCase{"BinaryBytes", "\0\xff\0\xff"s, 0, "\xff", "1..2"}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.label); });

TEST_F(TextTest, SearchAgainRepeatsTheLastString) {
  PeloText& text = MakeText("abcabcabc");
  text.SearchAgain();  // nothing searched yet
  EXPECT_EQ(Selected(text), "0..0");
  text.Search("bc");
  EXPECT_EQ(Selected(text), "1..3");
  text.SearchAgain();
  EXPECT_EQ(Selected(text), "4..6");
  text.SearchAgain();
  EXPECT_EQ(Selected(text), "7..9");
  text.SearchAgain();
  EXPECT_EQ(Selected(text), "9..9");
}

TEST_F(TextTest, EmptyTextIgnoresSearches) {
  PeloText& text = MakeText("", 3, 5);
  text.Search("a");
  text.RegexSearch("(");
  EXPECT_EQ(Selected(text), "3..5");
  EXPECT_EQ(Messages(), "");
  text.AppendText("xa");
  text.SearchAgain();  // the search on the empty text kept no string
  EXPECT_EQ(Selected(text), "3..5");
}

struct RegexCase {
  const char* label;
  std::string text;
  int32_t from;
  const char* pattern;
  const char* expected;            // selection afterwards
  std::vector<std::string> pairs;  // substrings 0, 1, ...
  const char* message;
};

class RegexTest : public TextTest, public testing::WithParamInterface<RegexCase> {};

TEST_P(RegexTest, SelectsTheMatchAndKeepsItsSubstrings) {
  const RegexCase& c = GetParam();
  context.messageReportLevel = 1;
  PeloText& text = MakeText(c.text, c.from, c.from);
  text.RegexSearch(c.pattern);
  EXPECT_EQ(Selected(text), c.expected);
  for (size_t n = 0; n < c.pairs.size(); ++n)
    EXPECT_EQ(Pair(text.RegexGetSubstring(static_cast<int32_t>(n))), c.pairs[n]) << "substring " << n;
  EXPECT_EQ(Messages(), c.message);
}

const char* const kNoMatch = "TEXT::RegexSearch Error: Regular Expression error.\r";

INSTANTIATE_TEST_SUITE_P(
    All, RegexTest,
    testing::Values(
        RegexCase{"Group", "zabc", 0, "a(b)c", "1..4", {"1..4", "2..3", "-1..-1"}, ""},
        RegexCase{"SkipsMatchAtEnd", "abcabc", 0, "abc", "3..6", {"3..6"}, ""},
        RegexCase{"UnsetGroup", "zab", 0, "(x)?b", "2..3", {"2..3", "-1..-1"}, ""},
        RegexCase{"LaterGroupSet", "zab", 0, "(x)?(a)?b", "1..3", {"1..3", "-1..-1", "1..2"}, ""},
        RegexCase{"Multiline", "a\nb", 0, "^b", "2..3", {"2..3"}, ""},
        RegexCase{"EmptyMatchAtEnd", "abc", 2, "$", "3..3", {"3..3"}, ""},
        RegexCase{"MissingPatternMatchesEmpty", "abc", 0, nullptr, "1..1", {"1..1"}, ""},
        RegexCase{"NegativeEndStartsAtZero", "abc", -7, "a", "0..1", {"0..1"}, ""},
        RegexCase{"TenPairsReported", "zabcdefghijkl", 0, "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "1..13",
                  {"1..13", "1..2", "2..3", "3..4", "4..5", "5..6", "6..7", "7..8", "8..9", "9..10",
                   "-1..-1", "-1..-1"},
                  ""},
        RegexCase{"NoMatch", "abc", 1, "z", "1..1", {"-1..-1", "-1..-1"}, kNoMatch},
        RegexCase{"FromTheEnd", "abc", 3, "$", "3..3", {"-1..-1"}, kNoMatch},
        RegexCase{"FromBeyond", "abc", 9, "a", "9..9", {"-1..-1"}, kNoMatch},
        RegexCase{"Unbalanced", "abc", 1, "a(b", "1..1", {"-1..-1"},
                  "TEXT::RegexSearch Error: missing closing parenthesis.\r"},
        RegexCase{"Runaway", std::string(40, 'a') + "b", 0, "(a+)+$", "0..0", {"-1..-1"}, kNoMatch}),
    [](const testing::TestParamInfo<RegexCase>& info) { return std::string(info.param.label); });

TEST_F(TextTest, UnbalancedPatternLeavesTheSelection) {
  context.messageReportLevel = 1;
  PeloText& text = MakeText("abc", 0, 2);
  text.RegexSearch("(ab");
  EXPECT_EQ(Selected(text), "0..2");
  context.messages.Clear();
  text.RegexSearchAgain();  // no pattern kept
  EXPECT_EQ(Selected(text), "0..2");
  EXPECT_EQ(Messages(), "");
}

TEST_F(TextTest, RegexSearchAgainUsesTheKeptPattern) {
  context.messageReportLevel = 1;
  PeloText& text = MakeText("a1 b22 c333");
  text.RegexSearch("[a-z]([0-9]+)");
  EXPECT_EQ(Selected(text), "3..6");
  EXPECT_EQ(Pair(text.RegexGetSubstring(1)), "4..6");
  text.RegexSearchAgain();
  EXPECT_EQ(Selected(text), "7..11");
  EXPECT_EQ(Pair(text.RegexGetSubstring(1)), "8..11");
  EXPECT_EQ(Messages(), "");
  text.RegexSearchAgain();  // E = L: nothing runs, nothing is reported
  EXPECT_EQ(Selected(text), "7..11");
  EXPECT_EQ(Messages(), "");
  Select(text, 8, 9);
  text.RegexSearchAgain();
  EXPECT_EQ(Selected(text), "9..9");
  EXPECT_EQ(Messages(), "TEXT::RegexSearchAgain Error: Regular Expression error.\r");
  EXPECT_EQ(Pair(text.RegexGetSubstring(0)), "-1..-1");
}

TEST_F(TextTest, LiteralAndRegularSearchesReplaceEachOther) {
  PeloText& text = MakeText("ababab");
  text.Search("b");
  text.RegexSearchAgain();  // a literal search dropped any pattern
  EXPECT_EQ(Selected(text), "1..2");

  text.RegexSearch("a");
  EXPECT_EQ(Selected(text), "4..5");
  text.SearchAgain();  // the regular-expression search dropped the string
  EXPECT_EQ(Selected(text), "4..5");
  EXPECT_EQ(Pair(text.RegexGetSubstring(0)), "4..5");

  text.Search("zz");
  EXPECT_EQ(Pair(text.RegexGetSubstring(0)), "-1..-1");
}

TEST_F(TextTest, SubstringsOutsideTheVectorReadAsMinusOne) {
  PeloText& text = MakeText("xab");
  EXPECT_EQ(Pair(text.RegexGetSubstring(0)), "-1..-1");  // before any pattern
  text.RegexSearch("(a)(b)");
  EXPECT_EQ(Pair(text.RegexGetSubstring(2)), "2..3");
  for (int32_t number : {-1, 10, 15, 16, INT32_MAX, INT32_MIN})
    EXPECT_EQ(Pair(text.RegexGetSubstring(number)), "-1..-1") << number;
}

TEST_F(TextTest, CloneKeepsNoSearchState) {
  PeloText& text = MakeText("abab");
  text.RegexSearch("b");
  ObjectRef copy = text.Clone();
  auto* clone = As<PeloText>(copy.get());
  EXPECT_EQ(Pair(clone->RegexGetSubstring(0)), "-1..-1");
  clone->RegexSearchAgain();
  EXPECT_EQ(Selected(*clone), "1..2");
}

}  // namespace
}  // namespace pelo
