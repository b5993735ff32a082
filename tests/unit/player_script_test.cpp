/*
 * Tests the path of a script from text to run. Lines come from a string or from a file read in
 * pieces, a ScriptParser turns them into statements or errors, and a Player carries the statements
 * out. A script is read twice: CheckScript finds the errors and the movie's time scale, then the
 * run parses the same lines again with that time scale known. Much of what follows therefore
 * compares the two readings with a single parse by ParseScript, which takes the whole text at
 * once. The rest pins down messages, defaults, number forms, and the bounds on how many errors are
 * kept.
 */
#include "player/script/script.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pelo/platform/fourcc.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/script/command_code.h"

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

// Returns a copy, which callers bind to a const reference: that keeps the copy alive, whereas a
// reference into the temporary Script would dangle. at(0) throws if the script gave no statement
// at all, and std::get throws if it gave one of another type.
template <class T>
T Only(const Script& script) {
  EXPECT_TRUE(script.errors.empty()) << script.errors.front().message;
  EXPECT_EQ(script.statements.size(), 1u);
  return std::get<T>(script.statements.at(0).what);
}

// Like Only, but for scripts with declarations in front of the line that is tested. On an empty
// script size() - 1 wraps round and at() throws.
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

// One malformed line gives one error, not a chain of them; the count is asserted because errors[0]
// is read next. The formatted form puts the file name and line number before the message.
TEST_P(MalformedLineTest, IsReportedWithItsLineAndRunsNothing) {
  Script script = ParseAfterDeclarations(GetParam().line);
  ASSERT_EQ(script.errors.size(), 1u) << GetParam().line;
  EXPECT_EQ(script.errors[0].line, 3);
  EXPECT_EQ(script.errors[0].message, GetParam().message);
  EXPECT_EQ(FormatScriptError(script, script.errors[0]), std::string("test.pelo:3: ") + GetParam().message);
}

// The integer rows sit just outside the accepted range, which runs from -2147483648 to 4294967295,
// so that both signed and unsigned 32-bit values can be written. IDs are stricter: 0xFFFFFFFF is
// no negative track ID but 4294967295, and out of range. In "var 1 = 5" the variable is missing,
// so the equals sign itself is read as the number. The last sample row starts at the largest time,
// and its default duration would take its end past 2147483647.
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
        MalformedLine{"W00I inf", "unknown name \"inf\" (an object line gives a name first)"},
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
        MalformedLine{"track 3", "missing track kind (sprite, text, video, sound, movie, vr, none or a type such as 'musi')"},
        MalformedLine{"track 3 film", "unknown track kind \"film\" (sprite, text, video, sound, movie, vr, none or a type such as 'musi')"},
        MalformedLine{"track 3 sprite text=\"a\"", "only a text track has text="},
        MalformedLine{"track 3 text name=5", "track name must be a string, got \"5\""},
        MalformedLine{"track 3 text name=\"a\" name=\"b\"", "name is given twice"},
        MalformedLine{"track 3 text colour=1", "unknown key \"colour\" for track"},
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
        MalformedLine{"show", "show what? (var, text, clipboard, movie, track, sprite, image, vr, samples, edits, "
                              "calls, cookie-file, cookie-aside, timers, pixel, file, folder, tweens or object)"},
        MalformedLine{"show pixel 1", "pixel needs 2 numbers joined by commas, got \"1\""},
        MalformedLine{"show pixel 1.5,2", "show pixel takes X,Y as whole pixels from -32768 to 32767"},
        MalformedLine{"show pixel 0,40000", "show pixel takes X,Y as whole pixels from -32768 to 32767"},
        MalformedLine{"show timers 1", "unexpected \"1\" at the end of the line"},
        // dialogs, load states and pictures
        MalformedLine{"answer", "answer which dialog? (choose, save, alert, page-setup or print)"},
        MalformedLine{"answer print maybe", "answer print takes ok or cancel"},
        MalformedLine{"answer choose ok", "path or cancel must be a string, got \"ok\""},
        MalformedLine{"answer open ok", "answer which dialog? (choose, save, alert, page-setup or print)"},
        MalformedLine{"load-state", "missing load state"},
        MalformedLine{"load-state 500", "a load state is -1, 1000, 2000, 10000, 20000 or 100000, got 500"},
        MalformedLine{"load-state 1 1000 3", "unexpected \"3\" at the end of the line"},
        MalformedLine{"load-state x 1000", "bad movie \"x\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        MalformedLine{"picture", "missing picture file"},
        MalformedLine{"picture \"\"", "picture needs a file name without NUL bytes"},
        MalformedLine{"show var 2 1", "track 2 is not a sprite track"},
        MalformedLine{"show text 1", "track 1 is not a text track"},
        MalformedLine{"show clipboard now", "unexpected \"now\" at the end of the line"},
        MalformedLine{"expect var 1 1 5", "missing \"=\""},
        MalformedLine{"expect var 1 1 = nothing", "bad number \"nothing\""},
        MalformedLine{"expect text 2 = 5", "expected text must be a string, got \"5\""},
        MalformedLine{"expect clipboard \"a\"", "missing \"=\""},
        MalformedLine{"expect sound = 1", "expect what? (var, text, clipboard, movie, track, sprite, image, vr or cookie-file)"}));

// Any one of these six lines closes the description. After it, five description lines are refused
// one by one, each with its own keyword in the message and without further errors about what they
// say, which shows that reading goes on after an error.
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

// Lines that look at or set up state around the movie may stand among the declarations; the track
// at the end would be refused if one of them counted as an action.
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
  // The sample error is found last but listed first: errors are ordered by line, not by the moment
  // they were found.
  EXPECT_EQ(script.errors[0].line, 3);
  EXPECT_EQ(script.errors[0].message, "sample starts at 50, before the previous sample ends at 700");
  EXPECT_EQ(script.errors[1].line, 4);
  EXPECT_EQ(script.errors[2].line, 6);
  EXPECT_EQ(script.errors[2].message, "a movie after the first needs in=PATH or external");
}

TEST(ScriptErrorTest, TheHostIsDescribedOnce) {
  // A second host line is refused even though it gives a fact the first one left out; the two are
  // not merged.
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
  // Integers wrap into 32 signed bits: 0xFFFFFFFF and 4294967295 both become -1, and -0x80000000
  // becomes the smallest value. A point or an exponent makes a number a float, even in "5." and
  // "-1e3". The last string is built with its length, 7, because it contains a NUL byte at which a
  // plain literal would be cut short. The # inside a string starts no comment.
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
  // The blanks test the binding: a target may touch the @, follow it after a blank, or stand with
  // its @ apart from the argument. Four arguments in all prove that no piece was taken for an
  // argument of its own.
  const auto& action = Only<ActionStatement>(ParseScript("W00i 1 2@3 \"s\"@ 0xFFFFFFFF 4 @7\n", "x.pelo"));
  ASSERT_EQ(action.arguments.size(), 4u);
  EXPECT_FALSE(action.arguments[0].target);
  EXPECT_EQ(action.arguments[1].target, 3);
  // Targets wrap like arguments do, so 0xFFFFFFFF is -1 and is not refused as it would be in a
  // track line.
  EXPECT_EQ(action.arguments[2].target, -1);
  EXPECT_EQ(action.arguments[3].target, 7);
}

TEST(ScriptTest, CodesAreFourCharactersOrTheHexadecimalForm) {
  struct Case {
    const char* line;
    uint32_t code;
  };
  // The fourth character may be one that has a meaning elsewhere: in "W00@ 1" the @ belongs to the
  // code and 1 is an argument, not a target. The +0x form serves for bytes that cannot be typed,
  // and takes either case in its x and its digits.
  for (const Case& c : {Case{"W00\\", FourCC("W00\\")}, Case{"W91:", FourCC("W91:")},
                        Case{"W00=", FourCC("W00=")}, Case{"W00@ 1", FourCC("W00@")},
                        Case{"W00+0x8E", FourCC("W00\x8E")}, Case{"W00+0X8e", FourCC("W00\x8E")},
                        Case{"ABCD", FourCC("ABCD")}}) {
    EXPECT_EQ(Only<ActionStatement>(ParseScript(c.line, "x.pelo")).code, c.code) << c.line;
  }
}

// ABCD above is a valid code, so any four letters could be one; tick and time must be recognised
// as keywords first.
TEST(ScriptTest, FourLetterKeywordsAreNoCodes) {
  Script script = ParseScript("tick 5\ntime 7\n", "x.pelo");
  ASSERT_EQ(script.statements.size(), 2u);
  EXPECT_EQ(std::get<TickStatement>(script.statements[0].what).ticks, 5u);
  EXPECT_EQ(std::get<TimeStatement>(script.statements[1].what).time, 7);
}

TEST(ScriptTest, DescriptionStatements) {
  // The six lines give six statements, so an index below is the line number less one. The second
  // var line also shows that no blank is needed after its equals sign.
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
  // Variable IDs wrap to 32 signed bits, unlike track IDs.
  EXPECT_EQ(number.variable, -1);
  // A number given to a variable is stored as a float, even when it was written as the integer
  // 0x10.
  EXPECT_EQ(number.value, VariableValue(16.0f));
  EXPECT_EQ(std::get<VarStatement>(script.statements[4].what).value, VariableValue(std::string("x")));
  const auto& host = std::get<HostStatement>(script.statements[5].what);
  EXPECT_EQ(host.processorSpeedMHz, 2400);
  // The value is 2 to the 33rd power, so anything cut to 32 bits on the way would come out as 0.
  EXPECT_EQ(host.freeDiskBytes, std::optional<uint64_t>(8589934592u));
  // Two layers again: the outer optional says that name= was given, the empty inner one that its
  // value was none. With one layer, name=none would look like a host line without name=.
  ASSERT_TRUE(host.hostProcessName.has_value());
  EXPECT_FALSE(host.hostProcessName->has_value());
  EXPECT_EQ(host.systemScriptLanguage, -1);
}

// The default time scale of 600 also explains numbers elsewhere in these tests: a sample without a
// duration, placed at 100, ends at 700.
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
  // Index of the statement to look at, and what it must hold. Indexes 0 and 4 are the track lines,
  // so they are left out below.
  struct Expected {
    size_t statement;
    host::TrackID track;
    int32_t at;
    int32_t duration;
    const char* text;
  };
  // In track 2, "a" starts at 0 and lasts 1000, "b" follows at 1000 for 50, and "c" is moved to
  // 2000 by its at=, leaving a gap, which is allowed. Track 3 keeps its own end of the last
  // sample, so "d" may start at 7.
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
  EXPECT_EQ(Last<ShowTextStatement>(line("show text 2")).track, RootTrack(2));
  // The result is dropped on purpose: the statement has nothing to compare, and Last itself fails
  // if the line gave an error or another type.
  Last<ShowClipboardStatement>(line("show clipboard"));
  // unset is a word of its own for a variable without a value and reads as an empty optional. The
  // next two lines keep the number 3 and the string "3" apart.
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = unset")).value, std::nullopt);
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = 3")).value, VariableValue(3.0f));
  EXPECT_EQ(Last<ExpectVarStatement>(line("expect var 1 7 = \"3\"")).value, VariableValue(std::string("3")));
  EXPECT_EQ(Last<ExpectTextStatement>(line("expect text 2 = \"\"")).text, "");
  EXPECT_EQ(Last<ExpectClipboardStatement>(line("expect clipboard = none")).text, std::nullopt);
  // Quotes decide: "none" is text of four letters, while the bare word on the line above means no
  // text.
  EXPECT_EQ(Last<ExpectClipboardStatement>(line("expect clipboard = \"none\"")).text, "none");
  EXPECT_EQ(Last<ClipboardStatement>(line("clipboard none")).text, std::nullopt);
  EXPECT_EQ(Last<ClipboardStatement>(line("clipboard \"\"")).text, "");
}

// ---- reading a script twice ----

// The statements of a second reading, given what a first reading found, as Player::Play
// reads them.
std::vector<Statement> SecondReading(std::string_view text, const ScriptCheck& check) {
  // With the time scale given from the start, the parser need not wait for a movie line before it
  // can place samples.
  ScriptParser parser(check.movieTimeScale);
  std::vector<Statement> statements;
  Statement statement;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    if (parser.ParseLine(number, line, statement)) statements.push_back(statement);
    // Checked after each line, so that a failure names the line that caused it.
    EXPECT_TRUE(parser.Errors().Empty()) << "line " << number;
    return true;
  });
  // Nothing may be left over for the end: a sample still open here would have been handed out with
  // the wrong times already.
  EXPECT_TRUE(parser.Finish().empty());
  return statements;
}

// The parameter is the text of a whole script.
class TwoReadingsTest : public testing::TestWithParam<const char*> {};

// A check followed by a run must see exactly what one reading of the whole script sees,
// samples included, whose times the first reading can only know at the end.
TEST_P(TwoReadingsTest, GiveTheStatementsOfOneReading) {
  std::string_view text = GetParam();
  Script whole = ParseScript(text, "x.pelo");
  ASSERT_TRUE(whole.errors.empty()) << whole.errors.front().message;
  ScriptText source(text, "x.pelo");
  ScriptCheck check = CheckScript(source);
  ASSERT_TRUE(check.Passed());
  EXPECT_EQ(SecondReading(text, check), whole.statements);
}

// The first script states its time scale last, the hard case for a single reading; the second
// states it first and lets one sample follow another. The third mixes targets, floats, codes
// without arguments and control lines, and the last gives no statement at all, which must still
// pass the check.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TwoReadingsTest,
    testing::Values(
        "track 2 text\nsample 2 \"a\"\nsample 2 duration=50 \"b\"\nsample 2 at=5000 \"c\"\n"
        "track 3 text\nsample 3 \"d\"\nmovie timescale=1000\nshow text 2\n",
        "movie timescale=30\ntrack 1 text\nsample 1 \"x\"\nsample 1 \"y\"\nW00I 1\n",
        "track 1 sprite\nvar 1 1 = \"s\"\nW911 0x18000001 1 \"two\"@1 3.5\nW00I\nW915 1 2 3\nW00I 4\n"
        "from 1\ninstance 2\ntick 5\nclose 2\ntime 7\nclipboard none\nexpect var 1 1 = unset\n",
        "# nothing but comments\n\n   \n"));

// One parser over many lines reuses the statement it is given: nothing of an earlier
// line may leak into a later one.
TEST(ScriptParserTest, AStatementReusedForTheNextLineHoldsOnlyThatLine) {
  struct Line {
    const char* text;
    std::vector<Argument> arguments;  // of the action the line holds
  };
  // The order is the test. A string long enough for its own allocation comes first, then a line
  // with fewer arguments. A malformed line, which has already read the argument 8 when it fails,
  // is followed by a code without arguments, where anything left behind would show.
  const std::vector<Line> lines = {
      {"W911 1 \"long enough to live on the heap, surely\"@1 3", {{int32_t{1}, std::nullopt},
                                                                   {std::string("long enough to live on the heap, surely"), 1},
                                                                   {int32_t{3}, std::nullopt}}},
      {"W00I 7", {{int32_t{7}, std::nullopt}}},
      {"W00I 8 bad", {}},  // malformed: no statement
      {"W001", {}},
      {"W00I \"x\"", {{std::string("x"), std::nullopt}}},
  };
  ScriptParser parser;
  Statement statement;
  ASSERT_TRUE(parser.ParseLine(1, "track 1 sprite", statement));
  for (size_t k = 0; k < lines.size(); ++k) {
    bool parsed = parser.ParseLine(static_cast<int64_t>(k + 2), lines[k].text, statement);
    // Row 2 is the malformed one. What it leaves in the statement is not looked at; the next row
    // has to come out right whatever that is.
    if (k == 2) {
      EXPECT_FALSE(parsed);
      continue;
    }
    ASSERT_TRUE(parsed) << lines[k].text;
    EXPECT_EQ(statement.line, static_cast<int64_t>(k + 2));
    EXPECT_EQ(std::get<ActionStatement>(statement.what).arguments, lines[k].arguments) << lines[k].text;
  }
  ASSERT_EQ(parser.Errors().Count(), 1u);
  EXPECT_EQ(parser.Errors().Reported()[0].line, 4);
}

TEST(ScriptParserTest, AGivenTimeScaleResolvesSamplesAtOnce) {
  ScriptParser parser(1000);
  Statement statement;
  ASSERT_TRUE(parser.ParseLine(1, "track 2 text", statement));
  ASSERT_TRUE(parser.ParseLine(2, "sample 2 \"a\"", statement));
  // No duration and no at=: the sample starts at 0 and lasts one second, 1000 units. The next one
  // starts where it ends.
  EXPECT_EQ(std::get<SampleStatement>(statement.what), (SampleStatement{2, 0, 1000, "a"}));
  ASSERT_TRUE(parser.ParseLine(3, "sample 2 duration=5 \"b\"", statement));
  EXPECT_EQ(std::get<SampleStatement>(statement.what), (SampleStatement{2, 1000, 5, "b"}));
  // The second sample runs from 1000 to 1005, so a start at 1004 overlaps it by one unit. The line
  // itself fails here, where a parser without a time scale reports the overlap only at the end.
  EXPECT_FALSE(parser.ParseLine(4, "sample 2 at=1004 \"c\"", statement));
  ASSERT_EQ(parser.Errors().Count(), 1u);
  EXPECT_EQ(parser.Errors().Reported()[0],
            (ScriptError{4, "sample starts at 1004, before the previous sample ends at 1005"}));
}

// ---- how many errors are kept ----

TEST(ScriptErrorsTest, KeepsTheFirstByLineAndCountsTheRest) {
  // 200 errors are twice what is reported. Adding them in rising, falling and mixed order shows
  // that what is kept depends on the line and not on when it came.
  std::vector<int64_t> ascending;
  for (int64_t line = 1; line <= 200; ++line) ascending.push_back(line);
  std::vector<int64_t> descending(ascending.rbegin(), ascending.rend());
  std::vector<int64_t> shuffled = ascending;
  // The fixed seed gives the same mixed order on each run, so a failure can be repeated.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (const std::vector<int64_t>& order : {ascending, descending, shuffled}) {
    ScriptErrors errors;
    for (int64_t line : order) errors.Add({line, std::to_string(line)});
    errors.Add({50, "second error on 50"});  // after the one that came first
    // A hundred errors on earlier lines are already held, so this one is counted and not kept.
    errors.Add({150, "beyond the reported ones"});
    std::vector<ScriptError> expected;
    for (int64_t line = 1; line < 100; ++line) {
      expected.push_back({line, std::to_string(line)});
      if (line == 50) expected.push_back({50, "second error on 50"});
    }
    EXPECT_EQ(errors.Reported(), expected) << "first added: " << order.front();
    // 200 lines and the two added later make 202; with 100 of them reported, 102 are left over.
    EXPECT_EQ(errors.Count(), 202u);
    EXPECT_EQ(errors.Unreported(), 102u);
  }
}

TEST(ScriptErrorsTest, ALateSampleErrorTakesItsPlaceAmongTheFirstReported) {
  // At the default time scale the first sample runs from 10 to 610, so the one at 5 is too early.
  // That is known only after all lines have been read, when the list is already full of errors
  // from later lines.
  std::string text = "track 1 text\nsample 1 at=10 \"a\"\nsample 1 at=5 \"b\"\n";
  for (int k = 0; k < 150; ++k) text += "bogus\n";
  Script script = ParseScript(text, "x.pelo");
  ASSERT_EQ(script.errors.size(), ScriptErrors::kMaxReported);
  EXPECT_EQ(script.errors[0], (ScriptError{3, "sample starts at 5, before the previous sample ends at 610"}));
  EXPECT_EQ(script.errors[1].line, 4);
  EXPECT_EQ(script.errors.back().line, 102);
  EXPECT_EQ(script.unreportedErrors, 51u);
}

TEST(ScriptErrorsTest, MessagesRepeatOnlyTheStartOfALongWord) {
  const std::string word(1000, 'z');
  // 64 characters of a word are shown, whatever its length, so one huge word cannot blow up the
  // output.
  const std::string cut = std::string(64, 'z');
  struct Case {
    std::string line;
    std::string message;
  };
  // The cut counts from the start of the word: in the second row the leading 1 is one of the 64
  // characters, hence substr(1). The dots stand outside the quotes, so they cannot be mistaken for
  // part of the word.
  for (const Case& c : {Case{word, "unknown statement \"" + cut + "\"..."},
                        Case{"W00I 1" + word, "bad number \"1" + cut.substr(1) + "\"..."},
                        Case{"W00I " + std::string(100, '9'), "integer out of range: " + std::string(64, '9') + "..."},
                        Case{"time 5 " + word, "unexpected \"" + cut + "\"... at the end of the line"},
                        Case{"movie " + word + "=1", "unknown key \"" + cut + "\"... for movie"}}) {
    Script script = ParseScript(c.line, "x.pelo");
    ASSERT_EQ(script.errors.size(), 1u) << c.message;
    EXPECT_EQ(script.errors[0].message, c.message);
  }
}

// ---- reading a file a piece at a time ----

// With `release`, each line is let go of once it is copied, as a player does once it has
// read the line's statement.
std::vector<std::pair<int64_t, std::string>> LinesOf(ScriptSource& source, bool& read, bool release = false) {
  std::vector<std::pair<int64_t, std::string>> lines;
  read = source.ReadLines([&](int64_t number, std::string_view line) {
    // The view points into the source's buffer, so the line has to be copied before ReleaseLine
    // gives those bytes up.
    lines.emplace_back(number, std::string(line));
    if (release) source.ReleaseLine();
    return true;
  });
  return lines;
}

// A script file holding `text`, read twice from its start in pieces of `pieceSize` (each
// line let go of once it is copied, with `release`), gives the lines ForEachLine finds.
// A failure names the reading, not the lines, which may be long.
void ExpectTheFileReadsTheLinesOf(const std::string& text, size_t pieceSize, bool release) {
  // ForEachLine over the text in memory sets the standard that the file has to match, line numbers
  // included.
  std::vector<std::pair<int64_t, std::string>> expected;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    expected.emplace_back(number, std::string(line));
    return true;
  });
  // The temporary file goes away when it is closed. After the write its position is at the end, so
  // even the first reading depends on the source going back to the start.
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  {
    // The block ends the source before the file is closed. The source only borrows the file, which
    // is why fclose stands outside.
    ScriptFile source(file, "x.pelo", pieceSize);
    for (int reading = 0; reading < 2; ++reading) {  // each from the start
      bool read = false;
      // Both readings use one source, so anything the first leaves behind, such as buffered bytes
      // or a position, would spoil the second.
      EXPECT_TRUE(LinesOf(source, read, release) == expected)
          << "piece size " << pieceSize << ", reading " << reading << ", text of " << text.size() << " bytes";
      EXPECT_TRUE(read);
    }
  }
  std::fclose(file);
}

// The parameter is the piece size in bytes.
class ScriptFileTest : public testing::TestWithParam<size_t> {};

// The texts cover what a piece boundary can split: an empty text, a last line without a line end,
// a carriage return before a line end or on its own, and lines of 5000 bytes that span many small
// pieces. The last text has length 10 and so takes in the NUL that ends the literal: after its
// line end comes one more line that holds a single NUL byte.
TEST_P(ScriptFileTest, ReadsTheLinesOfTheTextInEveryPieceSize) {
  const std::string longLine(5000, 'L');
  for (const std::string& text :
       {std::string(), std::string("\n"), std::string("one"), std::string("one\r\ntwo\r\n"),
        std::string("a\n\nb\r\n\r\n\rc\r"), std::string("no end\r"), "x\n" + longLine + "\ny\n" + longLine,
        std::string("\0in\0side\n", 10)})
    ExpectTheFileReadsTheLinesOf(text, GetParam(), false);
}

// Lines long enough that their pages go back to the system once they are let go of, next
// to short ones and to each other, a long last line without a line end among them: every
// line after one let go of reads as it is, in both readings.
TEST_P(ScriptFileTest, LinesLetGoOfLeaveTheLinesAfterThemWhole) {
  // Over three pieces long, and no multiple of the piece size, so the line ends fall inside a
  // piece and not on its edge.
  const size_t longLength = 3 * ScriptFile::kPieceSize + 123;
  // Each long line has its own letter, so bytes of a released line that turn up in a later one are
  // seen at once. Short lines between them start shortly after released memory.
  const std::string text = "x\n" + std::string(longLength, 'L') + "\r\ny\n" + std::string(longLength, 'M') + "\n" +
                           std::string(longLength, 'N') + "\nz\n" + std::string(longLength, 'O');
  ExpectTheFileReadsTheLinesOf(text, GetParam(), true);
}

// With a size of 1 each \r\n is split between two pieces, and the small odd sizes shift the
// boundaries along the text. The last is the size used when none is given.
INSTANTIATE_TEST_SUITE_P(PieceSizes, ScriptFileTest, testing::Values(1, 2, 3, 7, 64, 4096, ScriptFile::kPieceSize));

// A script file that counts the bytes of long strings it is given back while they are
// read, and gives their pages back as a script file does.
class CountingScriptFile : public ScriptFile {
 public:
  using ScriptFile::ScriptFile;
  // Counts first and then hands on to the base class. Without the second step the pages would stay
  // in place and the test would prove nothing about reading on after they are gone.
  void ReleaseLineBytes(std::string_view bytes) override {
    released += bytes.size();
    ScriptFile::ReleaseLineBytes(bytes);
  }
  // Bytes given back so far; the test sets it to zero before each line.
  size_t released = 0;
};

// Long strings, plain and escaped, followed on their lines by more arguments, a comment,
// an escape that is wrong or no closing quote: read from a file that takes each string's
// pages back as the string is read, every line parses as it does in memory, statements
// and errors alike, in both readings.
TEST(ScriptFileReadingTest, ALongStringGivenBackAsItIsReadLeavesItsLineWhole) {
  const size_t length = 3 * ScriptFile::kPieceSize + 77;
  std::string escaped;
  // Every 64th step adds four escapes, ten bytes of script that stand for four characters. Escapes
  // therefore turn up all along the string and are likely to meet the places where it is given
  // back in parts.
  for (size_t k = 0; escaped.size() < length; ++k) escaped += (k % 64 == 63) ? "\\x41\\t\\\"\\\\" : "a";
  const std::string plain(length, 'p');
  const std::vector<std::string> lines = {
      "movie name=\"Long\" timescale=600",
      "track 1 sprite name=\"Sprites\"",
      "WE11 0x1D000001 \"" + plain + "\" 7 \"after\\x42\" -2.5 # a comment \"" + plain.substr(0, 9),
      "WE11 0x1D000001 \"" + escaped + "\" \"" + escaped + "\" 0x10",
      "WE11 \"" + escaped + "\\q\" 1",
      "WE11 \"" + plain + "\\x4",
      "WE11 \"" + plain,
      "WE11 \"" + plain.substr(0, 2 * ScriptFile::kPieceSize - 2) + "\" 3",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const Script inMemory = ParseScript(text, "x.pelo");
  ASSERT_EQ(inMemory.statements.size(), 5u);
  ASSERT_EQ(inMemory.errors.size(), 3u);
  EXPECT_EQ(inMemory.errors[0].message, "unknown escape \\q in a string");

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  CountingScriptFile source(file, "x.pelo");
  for (int reading = 0; reading < 2; ++reading) {
    // A new parser for each reading, as the track would otherwise be declared twice the second
    // time.
    ScriptParser parser;
    std::vector<Statement> statements;
    std::vector<size_t> released;
    Statement statement;
    ASSERT_TRUE(source.ReadLines([&](int64_t number, std::string_view line) {
      source.released = 0;
      // Passing the source lets the parser give back the bytes of a long string while it is still
      // reading the line.
      if (parser.ParseLine(number, line, statement, &source)) statements.push_back(statement);
      // Noted before ReleaseLine, so the number covers what parsing gave back and not what is let
      // go of with the line.
      released.push_back(source.released);
      source.ReleaseLine();
      return true;
    }));
    parser.Finish();
    // Compared inside EXPECT_TRUE so that a failure does not print strings of several pieces in
    // length.
    EXPECT_TRUE(statements == inMemory.statements) << "reading " << reading;
    const std::vector<ScriptError>& errors = parser.Errors().Reported();
    ASSERT_EQ(errors.size(), inMemory.errors.size()) << "reading " << reading;
    for (size_t k = 0; k < errors.size(); ++k) {
      EXPECT_EQ(errors[k].line, inMemory.errors[k].line) << "reading " << reading;
      EXPECT_EQ(errors[k].message, inMemory.errors[k].message) << "reading " << reading;
    }
    // Only strings with more than two pieces of line after their opening quote go back,
    // and each of those does.
    ASSERT_EQ(released.size(), lines.size());
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(released[k] > 0, k >= 2 && k <= 6) << "line " << k + 1;
  }
  std::fclose(file);
}

TEST(ScriptFileReadingTest, StopsWhenTheVisitorSaysSo) {
  std::string text = "a\nb\nc\n";
  // The stream reads directly from the string, which therefore has to outlive it.
  std::FILE* file = fmemopen(text.data(), text.size(), "rb");
  ASSERT_NE(file, nullptr);
  ScriptFile source(file, "x.pelo", 2);
  std::vector<std::string> seen;
  // A visitor that stops the reading is no failure: ReadLines still returns true. It returns false
  // from the second line on, so "c" is not visited although it is in the file.
  EXPECT_TRUE(source.ReadLines([&](int64_t, std::string_view line) {
    seen.emplace_back(line);
    return seen.size() < 2;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  std::fclose(file);
}

// A script has to be read twice, which needs a file that can go back to its start. A pipe cannot,
// and the check must report that and not pass a script the run could not read.
TEST(ScriptFileReadingTest, AFileThatCannotBeReadAgainFails) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "W00I 1\n", 7), 7);
  // Without closing this end, a reader of the pipe would wait for more data and not see the end of
  // the file.
  close(ends[1]);
  // The stream takes over the descriptor, so the fclose at the end closes it too.
  std::FILE* file = fdopen(ends[0], "rb");
  ASSERT_NE(file, nullptr);
  ScriptFile source(file, "x.pelo");
  ScriptCheck check = CheckScript(source);
  // The error number is that of a seek on a pipe. It is kept in the check, and Passed() is false
  // because of it although the one line is well formed.
  EXPECT_EQ(check.readError, ESPIPE);
  EXPECT_FALSE(check.Passed());
  std::fclose(file);
}

// ---- running a checked script ----

// Its text on the first reading, then another.
class ChangingSource : public ScriptSource {
 public:
  ChangingSource(std::string first, std::string second) : texts_{std::move(first), std::move(second)} {}
  const std::string& FileName() const override { return name_; }
  bool ReadLines(const LineVisitor& visit) override {
    // The counter picks text 0 for the first reading and text 1 for all later ones, so CheckScript
    // sees one script and the run another.
    ForEachLine(texts_[std::min<size_t>(readings_++, 1)], visit);
    return true;
  }

 private:
  std::string texts_[2];
  std::string name_ = "x.pelo";
  size_t readings_ = 0;
};

// The exit status, with what went to the output and error streams kept apart, since tests check
// which of the two a line goes to.
struct PlayResult {
  int status;
  std::string out;
  std::string err;
};

// Does the two steps in their required order: the check takes the source's first reading and Play
// its second. Without a gate no statement is held back.
PlayResult Play(ScriptSource& source, const StatementGate& gate = {}) {
  std::ostringstream out;
  std::ostringstream err;
  ScriptCheck check = CheckScript(source);
  Player player(source.FileName(), HostFacts{}, 0, out, err);
  int status = player.Play(source, check, gate);
  return {status, out.str(), err.str()};
}

TEST(PlayTest, RunsEachStatementOfTheCheckedScript) {
  // Both readings get the same text, so the script counts as unchanged and runs to its end.
  ChangingSource source("track 1 sprite\nW00I 1\nshow var 1 1\nexpect var 1 1 = 4\n",
                        "track 1 sprite\nW00I 1\nshow var 1 1\nexpect var 1 1 = 4\n");
  PlayResult result = Play(source);
  // A failed expectation sets the status and writes its line to the error stream, while the value
  // from show goes to the output.
  EXPECT_EQ(result.status, kExpectationFailed);
  EXPECT_EQ(result.out, "var 1 1 = 3\n");
  EXPECT_EQ(result.err, "x.pelo:4: expected var 1 1 = 4, got 3\n");
}

TEST(PlayTest, AScriptThatChangedAfterItsCheckStopsWhereItDiffers) {
  struct Case {
    const char* second;
    const char* out;
    const char* err;
  };
  const char* first = "track 1 sprite\nW00I 1\nshow var 1 1\nshow var 1 1\n";
  for (const Case& c : {Case{"track 1 sprite\nW00I 1\nshow var 1 1\nbogus\n", "var 1 1 = 3\n",
                             "x.pelo:4: the script changed after it was checked\n"},
                        Case{"track 1 sprite\nW00I 1\n", "", "x.pelo:3: the script changed after it was checked\n"},
                        Case{"track 1 sprite\nW00I 1\nshow var 1 1\nshow var 1 1\nshow var 1 1\n",
                             "var 1 1 = 3\nvar 1 1 = 3\n", "x.pelo:5: the script changed after it was checked\n"}}) {
    ChangingSource source(first, c.second);
    PlayResult result = Play(source);
    EXPECT_EQ(result.status, kBadScript) << c.second;
    EXPECT_EQ(result.out, c.out) << c.second;
    EXPECT_EQ(result.err, c.err) << c.second;
  }
}

TEST(PlayTest, AScriptWithErrorsRunsNothing) {
  // The second text is well formed and would print a value if it were run. Empty output therefore
  // shows that the failed check alone kept the run from starting.
  ChangingSource source("track 1 sprite\nW00I 1\nshow var 1 1\nbogus\n", "track 1 sprite\nshow var 1 1\n");
  PlayResult result = Play(source);
  EXPECT_EQ(result.status, kBadScript);
  EXPECT_EQ(result.out, "");
}

TEST(PlayTest, AGateEndsTheRunBeforeTheStatementItRefuses) {
  ChangingSource source("track 1 sprite\nW00I 1\nshow var 1 1\ntick 100\nshow var 1 1\n",
                        "track 1 sprite\nW00I 1\nshow var 1 1\ntick 100\nshow var 1 1\n");
  // Refusing tick ends the run as a success and not as an error. The show after it would have
  // printed a second line, so the single line of output shows that the refused statement and all
  // after it were left out.
  PlayResult result = Play(source, [](const Statement& statement) {
    return !std::holds_alternative<TickStatement>(statement.what);
  });
  EXPECT_EQ(result.status, kRunSucceeded);
  EXPECT_EQ(result.out, "var 1 1 = 3\n");
  EXPECT_EQ(result.err, "");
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
    // The two directions are checked together: what is written must read back as the same code.
    EXPECT_EQ(FormatCommandCode(c.code), c.text);
    EXPECT_EQ(ParseCommandCode(c.text), c.code) << c.text;
  }
}

// A word of three or five characters is no code. The long form needs exactly two hexadecimal
// digits after +0x, so one digit, three digits, another sign, 1x and the letter Z are all refused,
// as is an empty word.
TEST(CommandCodeTest, RejectsOtherShapes) {
  for (const char* word : {"", "W00", "W0011", "W00+0x8", "W00+0x8EE", "W00-0x8E", "W00+1x8E", "W00+0xZ1"})
    EXPECT_EQ(ParseCommandCode(word), std::nullopt) << word;
}

}  // namespace
}  // namespace pelo::player
