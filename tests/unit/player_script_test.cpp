#include "player/script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fourcc.h"
#include "player/command_code.h"

namespace pelo::player {
namespace {

using platform::FourCC;

// A script of a few declarations, so that lines may name tracks 1 (sprite) and 2 (text).
constexpr std::string_view kDeclarations =
    "track 1 sprite\n"
    "track 2 text\n";

Script ParseAfterDeclarations(std::string_view line) {
  return ParseScript(std::string(kDeclarations) + std::string(line) + "\n", "test.pelo");
}

template <class T>
T Only(const Script& script) {
  EXPECT_TRUE(script.errors.empty()) << script.errors.front().message;
  EXPECT_EQ(script.statements.size(), 1u);
  return std::get<T>(script.statements.at(0).what);
}

template <class T>
T Last(const Script& script) {
  EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? "" : script.errors.front().message);
  return std::get<T>(script.statements.at(script.statements.size() - 1).what);
}

// ---- malformed lines ----

struct MalformedLine {
  const char* line;
  const char* message;
};

class MalformedLineTest : public testing::TestWithParam<MalformedLine> {};

TEST_P(MalformedLineTest, IsReportedWithItsLineAndRunsNothing) {
  Script script = ParseAfterDeclarations(GetParam().line);
  ASSERT_EQ(script.errors.size(), 1u) << GetParam().line;
  EXPECT_EQ(script.errors[0].line, 3);
  EXPECT_EQ(script.errors[0].message, GetParam().message);
  EXPECT_EQ(FormatScriptError(script, script.errors[0]), std::string("test.pelo:3: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLineTest,
    testing::Values(
        // statements
        MalformedLine{"hello world", "unknown statement \"hello\""},
        MalformedLine{"W00I1", "unknown statement \"W00I1\""},
        MalformedLine{"W00+0x8G", "unknown statement \"W00+0x8G\""},
        MalformedLine{"W00I 1 2 \"x", "unterminated string"},
        MalformedLine{"W00I \"a\\qb\"", "unknown escape \\q in a string"},
        MalformedLine{"W00I \"a\\x4\"", "\\x needs two hexadecimal digits"},
        MalformedLine{"W00I \"a\\", "unterminated string"},
        // numbers
        MalformedLine{"W00I 12x", "bad number \"12x\""},
        MalformedLine{"W00I +5", "bad number \"+5\""},
        MalformedLine{"W00I 0x", "bad number \"0x\""},
        MalformedLine{"W00I 1e", "bad number \"1e\""},
        MalformedLine{"W00I .", "bad number \".\""},
        MalformedLine{"W00I inf", "bad number \"inf\""},
        MalformedLine{"W00I 0x1.8", "bad number \"0x1.8\""},
        MalformedLine{"W00I 4294967296", "integer out of range: 4294967296"},
        MalformedLine{"W00I -2147483649", "integer out of range: -2147483649"},
        MalformedLine{"W00I 0x100000000", "integer out of range: 4294967296"},
        MalformedLine{"W00I 99999999999999999999", "integer out of range: 99999999999999999999"},
        MalformedLine{"W00I 1e39", "float out of range: 1e39"},
        MalformedLine{"W00I 1@", "missing track ID after @"},
        MalformedLine{"W00I 1@x", "bad number \"x\""},
        MalformedLine{"W00I @2", "bad number \"@\""},
        // the movie description
        MalformedLine{"track 1 sprite", "track 1 is declared twice"},
        MalformedLine{"track 0 sprite", "track ID must be from 1 to 2147483647, got 0"},
        MalformedLine{"track 0xFFFFFFFF sprite", "track ID must be from 1 to 2147483647, got 4294967295"},
        MalformedLine{"track 3", "missing track kind (sprite or text)"},
        MalformedLine{"track 3 video", "unknown track kind \"video\" (sprite or text)"},
        MalformedLine{"track 3 sprite text=\"a\"", "only a text track has text="},
        MalformedLine{"track 3 text name=5", "track name must be a string, got \"5\""},
        MalformedLine{"track 3 text name=\"a\" name=\"b\"", "name is given twice"},
        MalformedLine{"track 3 text color=1", "unknown key \"color\" for track"},
        MalformedLine{"track 3 text name", "expected key=value, got \"name\""},
        MalformedLine{"track 3 text name= \"a\"", "missing value of name"},
        MalformedLine{"track 1.5 sprite", "track ID must be an integer, got 1.5"},
        MalformedLine{"movie timescale=0", "time scale must be from 1 to 2147483647, got 0"},
        MalformedLine{"movie duration=-1", "duration must be from 0 to 2147483647, got -1"},
        MalformedLine{"movie time=\"now\"", "time must be a number, got a string"},
        MalformedLine{"var 2 1 = 5", "track 2 is not a sprite track"},
        MalformedLine{"var 9 1 = 5", "no track 9"},
        MalformedLine{"var 1 1 5", "missing \"=\""},
        MalformedLine{"var 1 1 =", "missing value"},
        MalformedLine{"var 1 = 5", "bad number \"=\""},
        MalformedLine{"host cpu-mhz=-5", "processor speed must be from 0 to 2147483647, got -5"},
        MalformedLine{"host free-bytes=nothing", "bad number \"nothing\""},
        MalformedLine{"host name=nobody", "host name must be a string, got \"nobody\""},
        MalformedLine{"host speed=1", "unknown key \"speed\" for host"},
        MalformedLine{"sample 1 \"a\"", "track 1 is not a text track"},
        MalformedLine{"sample 2 at=5", "missing sample text"},
        MalformedLine{"sample 2 duration=0 \"a\"", "sample duration must be from 1 to 2147483647, got 0"},
        MalformedLine{"sample 2 \"a\" \"b\"", "unexpected \"\\\"b\\\"\" at the end of the line"},
        MalformedLine{"sample 2 at=2147483647 \"a\"", "sample ends after 2147483647"},
        // control
        MalformedLine{"from 7", "no track 7"},
        MalformedLine{"instance 0", "instance number must be from 1 to 2147483647, got 0"},
        MalformedLine{"close", "missing instance number"},
        MalformedLine{"tick -1", "tick count must be from 0 to 4294967295, got -1"},
        MalformedLine{"tick 1.5", "tick count must be an integer, got 1.5"},
        MalformedLine{"time -1", "time must be from 0 to 2147483647, got -1"},
        MalformedLine{"time 5 6", "unexpected \"6\" at the end of the line"},
        MalformedLine{"clipboard", "missing clipboard text or none"},
        MalformedLine{"clipboard 5", "clipboard text or none must be a string, got \"5\""},
        // show and expect
        MalformedLine{"show", "show what? (var, text or clipboard)"},
        MalformedLine{"show var 2 1", "track 2 is not a sprite track"},
        MalformedLine{"show text 1", "track 1 is not a text track"},
        MalformedLine{"show clipboard now", "unexpected \"now\" at the end of the line"},
        MalformedLine{"expect var 1 1 5", "missing \"=\""},
        MalformedLine{"expect var 1 1 = nothing", "bad number \"nothing\""},
        MalformedLine{"expect text 2 = 5", "expected text must be a string, got \"5\""},
        MalformedLine{"expect clipboard \"a\"", "missing \"=\""},
        MalformedLine{"expect sound = 1", "expect what? (var, text or clipboard)"}));

TEST(ScriptErrorTest, DescriptionAfterTheFirstActionIsAnError) {
  for (std::string_view action : {"W00I 1", "from 1", "instance 2", "close 1", "tick 1", "time 0"}) {
    Script script = ParseAfterDeclarations(std::string(action) +
                                           "\ntrack 3 sprite\nvar 1 1 = 0\nmovie\nhost\nsample 2 \"a\"");
    ASSERT_EQ(script.errors.size(), 5u) << action;
    EXPECT_EQ(script.errors[0].message, "track must come before the first action");
    EXPECT_EQ(script.errors[1].message, "var must come before the first action");
    EXPECT_EQ(script.errors[2].message, "movie must come before the first action");
    EXPECT_EQ(script.errors[3].message, "host must come before the first action");
    EXPECT_EQ(script.errors[4].message, "sample must come before the first action");
  }
}

TEST(ScriptErrorTest, ShowExpectAndClipboardDoNotEndTheDescription) {
  Script script =
      ParseAfterDeclarations("show var 1 1\nexpect clipboard = none\nclipboard \"x\"\ntrack 3 text");
  EXPECT_TRUE(script.errors.empty()) << script.errors.front().message;
}

TEST(ScriptErrorTest, EveryMalformedLineIsReportedInLineOrder) {
  Script script = ParseScript(
      "track 1 text\n"
      "sample 1 at=100 \"b\"\n"
      "sample 1 at=50 \"a\"\n"  // found only once all samples are known
      "bogus\n"
      "movie\n"
      "movie\n",
      "x.pelo");
  ASSERT_EQ(script.errors.size(), 3u);
  EXPECT_EQ(script.errors[0].line, 3);
  EXPECT_EQ(script.errors[0].message, "sample starts at 50, before the previous sample ends at 700");
  EXPECT_EQ(script.errors[1].line, 4);
  EXPECT_EQ(script.errors[2].line, 6);
  EXPECT_EQ(script.errors[2].message, "the movie is described twice");
}

TEST(ScriptErrorTest, TheHostIsDescribedOnce) {
  Script script = ParseScript("host\nhost cpu-mhz=1\n", "x.pelo");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].message, "the host is described twice");
}

// ---- what well-formed lines say ----

TEST(ScriptTest, BlankLinesCommentsAndLineEndsAreSkipped) {
  Script script = ParseScript("\n   \t\n# a comment\r\nW001 # beep\r\n  \"\\x23\"  \n", "x.pelo");
  ASSERT_EQ(script.errors.size(), 1u);  // a line that starts with a string is no statement
  EXPECT_EQ(script.errors[0].line, 5);
  ASSERT_EQ(script.statements.size(), 1u);
  EXPECT_EQ(script.statements[0].line, 4);
  const auto& action = std::get<ActionStatement>(script.statements[0].what);
  EXPECT_EQ(action.code, FourCC("W001"));
  EXPECT_TRUE(action.arguments.empty());
}

TEST(ScriptTest, ArgumentsKeepTheirTypeAndWrapTo32Bits) {
  const auto& action = Only<ActionStatement>(ParseScript(
      "W911 0 -1 0xFFFFFFFF 4294967295 -0x80000000 2.75 -1e3 .5 5. "
      "\"a # b\" \"\\r\\n\\t\\\"\\\\\\x00\\xFf\"\n",
      "x.pelo"));
  std::vector<Literal> expected = {int32_t{0},  int32_t{-1},  int32_t{-1}, int32_t{-1},
                                   int32_t{INT32_MIN}, 2.75f, -1000.0f, 0.5f, 5.0f,
                                   std::string("a # b"), std::string("\r\n\t\"\\\0\xff", 7)};
  ASSERT_EQ(action.arguments.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(action.arguments[i].value, expected[i]) << "argument " << i + 1;
    EXPECT_FALSE(action.arguments[i].target);
  }
}

TEST(ScriptTest, TrackTargetsBindToTheirArgument) {
  const auto& action = Only<ActionStatement>(ParseScript("W00i 1 2@3 \"s\"@ 0xFFFFFFFF 4 @7\n", "x.pelo"));
  ASSERT_EQ(action.arguments.size(), 4u);
  EXPECT_FALSE(action.arguments[0].target);
  EXPECT_EQ(action.arguments[1].target, 3);
  EXPECT_EQ(action.arguments[2].target, -1);
  EXPECT_EQ(action.arguments[3].target, 7);
}

TEST(ScriptTest, CodesAreFourCharactersOrTheHexadecimalForm) {
  struct Case {
    const char* line;
    uint32_t code;
  };
  for (const Case& c : {Case{"W00\\", FourCC("W00\\")}, Case{"W91:", FourCC("W91:")},
                        Case{"W00=", FourCC("W00=")}, Case{"W00@ 1", FourCC("W00@")},
                        Case{"W00+0x8E", FourCC("W00\x8E")}, Case{"W00+0X8e", FourCC("W00\x8E")},
                        Case{"ABCD", FourCC("ABCD")}}) {
    EXPECT_EQ(Only<ActionStatement>(ParseScript(c.line, "x.pelo")).code, c.code) << c.line;
  }
}

TEST(ScriptTest, FourLetterKeywordsAreNoCodes) {
  Script script = ParseScript("tick 5\ntime 7\n", "x.pelo");
  ASSERT_EQ(script.statements.size(), 2u);
  EXPECT_EQ(std::get<TickStatement>(script.statements[0].what).ticks, 5u);
  EXPECT_EQ(std::get<TimeStatement>(script.statements[1].what).time, 7);
}

TEST(ScriptTest, DescriptionStatements) {
  Script script = ParseScript(
      "movie name=\"M\" timescale=1000 duration=5000 time=10\n"
      "track 4 text name=\"Movie Variables\" text=\"hi\\r\"\n"
      "track 1 sprite\n"
      "var 1 0xFFFFFFFF = 0x10\n"
      "var 1 2 =\"x\"\n"
      "host cpu-mhz=2400 free-bytes=8589934592 name=none language=0xFFFFFFFF\n",
      "x.pelo");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  ASSERT_EQ(script.statements.size(), 6u);
  const auto& movie = std::get<MovieStatement>(script.statements[0].what);
  EXPECT_EQ(movie.name, "M");
  EXPECT_EQ(movie.timeScale, 1000);
  EXPECT_EQ(movie.duration, 5000);
  EXPECT_EQ(movie.time, 10);
  const auto& track = std::get<TrackStatement>(script.statements[1].what);
  EXPECT_EQ(track.id, 4);
  EXPECT_EQ(track.kind, TrackKind::kText);
  EXPECT_EQ(track.name, "Movie Variables");
  EXPECT_EQ(track.text, "hi\r");
  const auto& number = std::get<VarStatement>(script.statements[3].what);
  EXPECT_EQ(number.variable, -1);
  EXPECT_EQ(number.value, VariableValue(16.0f));
  EXPECT_EQ(std::get<VarStatement>(script.statements[4].what).value, VariableValue(std::string("x")));
  const auto& host = std::get<HostStatement>(script.statements[5].what);
  EXPECT_EQ(host.processorSpeedMHz, 2400);
  EXPECT_EQ(host.freeDiskBytes, std::optional<uint64_t>(8589934592u));
  ASSERT_TRUE(host.hostProcessName.has_value());
  EXPECT_FALSE(host.hostProcessName->has_value());
  EXPECT_EQ(host.systemScriptLanguage, -1);
}

TEST(ScriptTest, MovieDefaults) {
  const auto& movie = Only<MovieStatement>(ParseScript("movie", "x.pelo"));
  EXPECT_EQ(movie.timeScale, 600);
  EXPECT_EQ(movie.duration, 0);
  EXPECT_EQ(movie.time, 0);
}

TEST(ScriptTest, SamplesFollowEachOtherAndLastOneSecondOfTheMovieTimeScale) {
  // The movie's time scale counts even when it is stated after the samples.
  Script script = ParseScript(
      "track 2 text\n"
      "sample 2 \"a\"\n"
      "sample 2 duration=50 \"b\"\n"
      "sample 2 at=2000 \"c\"\n"
      "track 3 text\n"
      "sample 3 at=7 \"d\"\n"
      "movie timescale=1000\n",
      "x.pelo");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  struct Expected {
    size_t statement;
    host::TrackID track;
    int32_t at;
    int32_t duration;
    const char* text;
  };
  for (const Expected& e : {Expected{1, 2, 0, 1000, "a"}, Expected{2, 2, 1000, 50, "b"},
                            Expected{3, 2, 2000, 1000, "c"}, Expected{5, 3, 7, 1000, "d"}}) {
    const auto& sample = std::get<SampleStatement>(script.statements[e.statement].what);
    EXPECT_EQ(sample.track, e.track);
    EXPECT_EQ(sample.at, e.at) << e.text;
    EXPECT_EQ(sample.duration, e.duration) << e.text;
    EXPECT_EQ(sample.text, e.text);
  }
}

TEST(ScriptTest, ShowAndExpect) {
  auto line = [](std::string_view text) { return ParseAfterDeclarations(text); };
  EXPECT_EQ(Last<ShowVarStatement>(line("show var 1 7")).variable, 7);
  EXPECT_EQ(Last<ShowTextStatement>(line("show text 2")).track, 2);
  Last<ShowClipboardStatement>(line("show clipboard"));
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = unset")).value, std::nullopt);
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = 3")).value, VariableValue(3.0f));
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = \"3\"")).value, VariableValue(std::string("3")));
  EXPECT_EQ(Last<ExpectTextStatement>(line("expect text 2 = \"\"")).text, "");
  EXPECT_EQ(Last<ExpectClipboardStatement>(line("expect clipboard = none")).text, std::nullopt);
  EXPECT_EQ(Last<ExpectClipboardStatement>(line("expect clipboard = \"none\"")).text, "none");
  EXPECT_EQ(Last<ClipboardStatement>(line("clipboard none")).text, std::nullopt);
  EXPECT_EQ(Last<ClipboardStatement>(line("clipboard \"\"")).text, "");
}

// ---- command codes ----

TEST(CommandCodeTest, FormatsAsScriptsWriteThem) {
  struct Case {
    uint32_t code;
    const char* text;
  };
  for (const Case& c : {Case{FourCC("W911"), "W911"}, Case{FourCC("W00\\"), "W00\\"},
                        Case{FourCC("W00~"), "W00~"}, Case{FourCC("W00\x7F"), "W00+0x7F"},
                        Case{FourCC("W00\x8E"), "W00+0x8E"}, Case{FourCC("W00#"), "W00+0x23"},
                        Case{FourCC("W00\""), "W00+0x22"}, Case{FourCC("W00 "), "W00+0x20"}}) {
    EXPECT_EQ(FormatCommandCode(c.code), c.text);
    EXPECT_EQ(ParseCommandCode(c.text), c.code) << c.text;
  }
}

TEST(CommandCodeTest, RejectsOtherShapes) {
  for (const char* word : {"", "W00", "W0011", "W00+0x8", "W00+0x8EE", "W00-0x8E", "W00+1x8E", "W00+0xZ1"})
    EXPECT_EQ(ParseCommandCode(word), std::nullopt) << word;
}

}  // namespace
}  // namespace pelo::player
