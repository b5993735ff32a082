/*
 * Checks how a text's literal and regular-expression searches move its selection, with tables of
 * cases and with random comparisons against PCRE2 called directly. A search starts one byte after
 * the selection's end E and selects the match, or collapses the selection to E when there is none.
 * The text keeps the last string or pattern and the last substrings, which the repeat searches and
 * RegexGetSubstring read, so the order of calls matters within a test. Further tests pin the step
 * budget that ends runaway patterns, through its effect on a search and through the bound read
 * from a pattern's text.
 */
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <climits>
#include <random>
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

// With E = from, the scan begins at E + 1: in "abcabc" from 0 it begins at 1, passes over the
// match at 0 and selects 3..6. An E below 0 makes it begin at 0, the one way to reach a match on
// the first byte.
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

// A start at or past the end of the text finds nothing, not even the empty string: from 2 in "abc"
// the start is 3 and the selection stays 2..2, where a match would give 3..3. With E at INT32_MAX,
// E + 1 does not fit an int32_t, so the start cannot be worked out in that type.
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

// An empty text ends a search before it touches any state. The selection is not even collapsed,
// which would give 5..5, and the pattern "(", which cannot compile, leaves no message.
TEST_F(TextTest, EmptyTextIgnoresSearches) {
  PeloText& text = MakeText("", 3, 5);
  text.Search("a");
  text.RegexSearch("(");
  EXPECT_EQ(Selected(text), "3..5");
  EXPECT_EQ(Messages(), "");
  // With bytes present, a kept "a" would make the repeat below collapse 3..5 to 5..5, since its
  // start of 6 lies past the two bytes.
  text.AppendText("xa");
  text.SearchAgain();  // the search on the empty text kept no string
  EXPECT_EQ(Selected(text), "3..5");
}

// The start is E + 1 here too, but a start equal to the length still runs: "$" from 2 in "abc"
// matches at 3..3. From 3 the start is 4, past the text, and the search ends with the no-match
// error.
struct RegexCase {
  const char* label;
  std::string text;
  int32_t from;
  const char* pattern;
  const char* expected;            // selection afterwards
  // A group that took no part in the match reads -1..-1, and so does a number past the last group.
  // "(x)?(a)?b" leaves group 1 unset and still gives 1..2 for group 2.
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

// Substrings are reported for the numbers 0 to 9 only: with twelve groups the match spans 1..13,
// while groups 10 and 11 read -1..-1 although they matched. A pattern that does not compile gives
// a message naming the mistake instead of kNoMatch.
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

// Searches whose work grows faster than the text: each ends with the error, the
// selection collapsed to its end, well before it would have finished.
struct RunawayCase {
  const char* label;
  const char* pattern;
  std::string text;
};

class RunawayTest : public TextTest, public testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayTest, EndsWithTheErrorWithinTheBudget) {
  const RunawayCase& c = GetParam();
  context.messageReportLevel = 1;
  PeloText& text = MakeText(c.text, 0, 0);
  text.RegexSearch(c.pattern);
  EXPECT_EQ(Selected(text), "0..0");
  EXPECT_EQ(Pair(text.RegexGetSubstring(0)), "-1..-1");
  EXPECT_EQ(Messages(), kNoMatch);
  // The kept pattern is bounded the same way when searched again.
  context.messages.Clear();
  // The first search collapsed the selection to where it began, so the repeat meets the same text
  // from the same start and has to run out again.
  text.RegexSearchAgain();
  EXPECT_EQ(Messages(), "TEXT::RegexSearchAgain Error: Regular Expression error.\r");
}

INSTANTIATE_TEST_SUITE_P(
    All, RunawayTest,
    testing::Values(
        // Back-references compare ever longer captures at every start position.
        RunawayCase{"RepeatedBackReference", "(a*)\\1*$", std::string(20'000, 'a') + "b"},
        // Recursion as deep as the text at every start position.
        RunawayCase{"Recursion", "(a(?1)?b)", std::string(40'000, 'a') + "b"},
        // Branch reset and a back-reference repeated up to the largest count.
        RunawayCase{"BranchResetBackReference", "(?|(a)|(b))\\1{0,65535}$", std::string(20'000, 'a') + "b"},
        // A repeat scanning to the end from every start position.
        RunawayCase{"ScanFromEveryStart", "a*+bc", std::string(200'000, 'a') + "c"},
        // Nested repeats that backtrack exponentially.
        RunawayCase{"NestedRepeats", "(a+)+$", std::string(40, 'a') + "b"}),
    [](const testing::TestParamInfo<RunawayCase>& info) { return std::string(info.param.label); });

// The same matches as the library called directly, whichever way the search is bounded.
// Each pattern comes also behind an empty comment, which no bound reads from the text, so
// that the counted run meets the same pattern as the direct one.
struct DirectMatch {
  // The library's return value: on a match, one more than the highest group that was set, and
  // below 0 on failure. -100 marks a pattern that did not compile.
  int result;
  std::vector<std::string> pairs;
};

// Passes the whole subject with a start offset, not the tail from there, so that look-behinds, \b
// and ^ see the bytes before it: in "ab" from 1, "(?<=a)b" matches at 1..2, and in the tail alone
// it would not.
DirectMatch MatchDirectly(const std::string& pattern, const std::string& subject, size_t start) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // PCRE2_MULTILINE lets ^ and $ match at line breaks inside the subject. Without it "^b|c$" would
  // differ from the text's own search, which finds "^b" in "a\nb" at 2..3.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), PCRE2_ZERO_TERMINATED,
                                   PCRE2_MULTILINE, &errorCode, &errorOffset, nullptr);
  if (!code) return {-100, {}};
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  DirectMatch match{pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0, data,
                                nullptr),
                    {}};
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
  // A negative result runs no round, so pairs stays empty on failure. Groups past the last one set
  // are left out, though the text reads them as -1..-1.
  for (int n = 0; n < std::min(match.result, PeloText::kReportedSubstrings); ++n) {
    const bool set = vector[2 * n] != PCRE2_UNSET;
    match.pairs.push_back(set ? std::to_string(vector[2 * n]) + ".." + std::to_string(vector[2 * n + 1]) : "-1..-1");
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  return match;
}

TEST_F(TextTest, RegexSearchMatchesAsTheLibraryDoes) {
  // Many of these depend on the start or on how the search is run: \G holds only at the start, \K
  // moves the beginning of the match, and the verbs (*SKIP), (*PRUNE) and (*COMMIT) steer which
  // later starts are tried.
  const std::string patterns[] = {
      "a(b)c", "[ab]+c", "(a|ab)(c|bcd)(d*)", "(?<=a)b", "(?<!a)b", "\\Gab|c", "(a+)(*SKIP)b", "a(*COMMIT)b|ac",
      "a+(*PRUNE)c|b", "(?|(a)|(b))\\1", "(\\w+) \\1", "x*", "^b|c$", "(?i)AB", "(?:a|b){3}c", "(a)?b",
      "(?=(a))a", "(a(?1)?b)", "\\d{2,4}", "[^a]b", "a.c", "(?s)a.c", "(?:a|b|c){12}d", "(?:ab)+?c", "b\\b",
      "(?>a+)b", "a{2}(?!b)", "\\Ka", "(?(1)b|c)(a)?", "a(?C1)b", "(?i)A(?-i:b)C", "(?s).{3}"};
  std::mt19937_64 random(21);
  for (const std::string& plain : patterns) {
    for (const std::string& pattern : {plain, "(?#)" + plain}) {
      for (int round = 0; round < 40; ++round) {
        std::string subject(random() % 40 + 1, ' ');
        for (char& byte : subject) byte = "abcd 1\n"[random() % 7];
        const int32_t from = static_cast<int32_t>(random() % subject.size()) - 1;
        PeloText& text = MakeText(subject, from, from);
        text.RegexSearch(pattern.c_str());
        const DirectMatch direct = MatchDirectly(pattern, subject, static_cast<size_t>(from + 1));
        const std::string where = pattern + " on \"" + subject + "\" from " + std::to_string(from + 1);
        if (direct.result < 0) {
          EXPECT_EQ(Selected(text), std::to_string(from) + ".." + std::to_string(from)) << where;
          continue;
        }
        ASSERT_EQ(Selected(text), direct.pairs[0]) << where;
        for (size_t n = 0; n < direct.pairs.size(); ++n)
          EXPECT_EQ(Pair(text.RegexGetSubstring(static_cast<int32_t>(n))), direct.pairs[n]) << where << " pair " << n;
      }
    }
  }
}

// Random patterns, most of them within the syntax the bound is read from, some beyond it.
TEST_F(TextTest, RandomPatternsMatchAsTheLibraryDoes) {
  static constexpr std::string_view kPieces[] = {"a", "b", "c", ".", "^", "$", "|", "(", ")", "(?:", "(?=", "(?<!",
                                                 "*", "+", "?", "{2}", "{1,3}", "{2,}", "[ab]", "[^a]", "\\d",
                                                 "\\b", "\\1", "(?i)", "+?", "*+", "\\x61", "[]a]"};
  std::mt19937_64 random(22);
  int compiled = 0;
  for (int round = 0; round < 6000; ++round) {
    std::string pattern;
    for (int n = static_cast<int>(random() % 8) + 1; n > 0; --n) pattern += kPieces[random() % std::size(kPieces)];
    std::string subject(random() % 30 + 1, ' ');
    for (char& byte : subject) byte = "abcA1 "[random() % 6];
    const DirectMatch direct = MatchDirectly(pattern, subject, 0);
    // Must come before the count and the check for a negative result, since -100 is negative too
    // and would pass for a search without a match.
    if (direct.result == -100) continue;  // does not compile
    ++compiled;
    PeloText& text = MakeText(subject, -1, -1);
    text.RegexSearch(pattern.c_str());
    const std::string where = pattern + " on \"" + subject + "\"";
    if (direct.result < 0) {
      EXPECT_EQ(Selected(text), "-1..-1") << where;
      continue;
    }
    ASSERT_EQ(Selected(text), direct.pairs[0]) << where;
    for (size_t n = 0; n < direct.pairs.size(); ++n)
      EXPECT_EQ(Pair(text.RegexGetSubstring(static_cast<int32_t>(n))), direct.pairs[n]) << where << " pair " << n;
  }
  // Guards against a change of the pieces that leaves hardly any pattern to compile, with which
  // the loop would pass while comparing next to nothing.
  EXPECT_GT(compiled, 500);
}

// Which patterns the budget can bound from their text, and so run as they are.
TEST(RegexStepsPerStartTest, BoundsOnlyPatternsItReadsExactly) {
  struct {
    const char* pattern;
    bool bounded;
  } cases[] = {
      {"needle[0-9]+", true},   {"[xyz]{3}q", true},     {"([a-z])([0-9]+)", true}, {"a(b)c", true},
      {"(x)?(a)?b", true},      {"^b|c$", true},         {"", true},                {"a{2,5}b", true},
      {"[]a-z]x", true},        {"[[:alpha:]]x", true},  {"(?=ab)a", true},         {"(?<!a)b", true},
      {"\\x41\\.b", true},      {"a\\d*", true},           {"a|b", true},             {"(?i)ab", true},
      {"(?s-i:a.)b", true},
      // Unbounded repeats anywhere but at the very end.
      {"a*b", false},           {"(a+)+$", false},       {"[0-9]+$", false},        {"(?:ab)*", false},
      {"a+|b", false},          {"(?=a*)b", false},
      // Syntax it does not read: back-references, recursion, options, quoting, verbs,
      // callouts, comments, named groups, \G.
      {"(a)\\1", false},         {"(a(?1)?b)", false},    {"(?x)a b", false},        {"\\Qa\\E", false},
      {"(?i)*", false},         {"(?^)a", false},
      {"[\\Q]\\E]", false},       {"(*COMMIT)a", false},   {"a(?C1)", false},         {"(?#)a", false},
      {"(?<n>a)", false},       {"\\Ga", false},           {"a{,3}", false},          {"\\12", false},
  };
  // An unbounded repeat of one item is accepted at the very end: "a\d*" has a bound, "[0-9]+$" has
  // none because of the $ after it, and "(?:ab)*" has none even though it stands last.
  for (const auto& c : cases) EXPECT_EQ(RegexStepsPerStart(c.pattern).has_value(), c.bounded) << c.pattern;
  // Patterns like these take few steps from any start, so that searches of any length run
  // as they are.
  for (const char* pattern : {"needle[0-9]+", "[xyz]{3}q", "([a-z])([0-9]+)", "\\d{4}-\\d{2}", "(?i)needle\\d+"})
    EXPECT_LE(RegexStepsPerStart(pattern).value_or(UINT64_MAX), 14u) << pattern;
  // Backtracking multiplies: more steps than any budget, so the search counts as it goes.
  EXPECT_GT(RegexStepsPerStart("(?:a|b){40}c").value_or(UINT64_MAX), uint64_t{1} << 40);
}

TEST_F(TextTest, UnbalancedPatternLeavesTheSelection) {
  context.messageReportLevel = 1;
  PeloText& text = MakeText("abc", 0, 2);
  // A pattern that does not compile leaves 0..2 as it was, unlike one that finds nothing, which
  // would collapse it to 2..2.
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
  // E = 9 makes the start 10, past the c at 7, so the kept pattern runs and finds nothing. That
  // collapses 8..9 and drops the pairs of the last match.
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
  // A string still kept would run from 6, the end, and collapse the selection to 5..5; with none,
  // selection and substrings both stay.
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
  // Twice INT32_MAX or INT32_MIN does not fit an int32_t, so a number has to be checked before the
  // place of its pair is computed from it.
  for (int32_t number : {-1, 10, 15, 16, INT32_MAX, INT32_MIN})
    EXPECT_EQ(Pair(text.RegexGetSubstring(number)), "-1..-1") << number;
}

TEST_F(TextTest, CloneKeepsNoSearchState) {
  PeloText& text = MakeText("abab");
  text.RegexSearch("b");
  ObjectRef copy = text.Clone();
  auto* clone = As<PeloText>(copy.get());
  EXPECT_EQ(Pair(clone->RegexGetSubstring(0)), "-1..-1");
  // The clone took over the selection 1..2. Had it the pattern as well, this call would select the
  // b at 3..4.
  clone->RegexSearchAgain();
  EXPECT_EQ(Selected(*clone), "1..2");
}

}  // namespace
}  // namespace pelo
