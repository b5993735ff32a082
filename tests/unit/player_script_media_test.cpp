// The statements of tween and sound tracks, of a movie track's movie and of the tweens
// shown: what they say and their errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fourcc.h"
#include "platform/tween.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

namespace tween_type = platform::tween_type;

// A tween track, a sound track on its own time scale, a sprite track, and a movie track
// that plays a movie.
constexpr std::string_view kModel =
    "track 1 sprite\n"
    "track 2 tween\n"
    "track 3 sound timescale=1000\n"
    "track 4 movie\n"
    "movie in=4\n"
    "track 1 sound\n";
// Must equal the number of lines in kModel, as a line appended to the model is expected to report
// its error at kModelLines + 1.
constexpr int64_t kModelLines = 6;
// Statements are counted from 0 and the root's four tracks take 0 to 3, so the first line put in
// by Parse is statement 4.
constexpr size_t kFirstLine = 4;  // the statement of the first line after the root's tracks

// Puts the lines in just before the model's "movie in=4" line, so that they still belong to the
// root movie and can name its tracks. Several lines may be given, joined by a newline. The text
// searched for must stay in kModel, since insert throws when find comes back empty-handed.
Script Parse(std::string_view lines) {
  std::string text(kModel);
  // The lines after the model describe the root movie again only through paths: the
  // movies it plays are described last.
  text.insert(text.find("movie in=4"), std::string(lines) + "\n");
  return ParseScript(text, "media.pelo");
}

struct BadLine {
  const char* line;
  const char* message;
};

TEST(MediaStatementTest, ReportsMalformedLines) {
  // Track numbers refer to the model: 1 is a sprite track, 2 a tween track and 3 a sound track,
  // while 9 is free for lines that declare a track. Where a case has two lines, the first is valid
  // and only the second clashes with it: a tween without at= starts at 0, so both fall into the
  // same sample, which can have one duration and one tween of each ID.
  const BadLine cases[] = {
      {"tween 1 1 short from=0 to=1", "track 1 is not a tween track"},
      {"tween 2 0 short from=0 to=1", "tween ID must be from 1 to 2147483647, got 0"},
      {"tween 2 1 long from=0 to=1", "unknown tween type \"long\" (short, fixed, float, matrix, graphics-mode, a number or 'xxxx')"},
      {"tween 2 1 short to=1", "missing from= of the tween"},
      {"tween 2 1 short from=1", "missing to= of the tween"},
      {"tween 2 1 short from=40000 to=1", "from must be from -32768 to 32767, got 40000"},
      {"tween 2 1 matrix from=1,0,0 to=1", "from needs 9 numbers joined by commas, got \"1,0,0\""},
      {"tween 2 1 graphics-mode from=8,0,0,70000 to=8,0,0,0",
       "from takes a mode, then red, green and blue from 0 to 65535"},
      {"tween 2 1 short from=0 to=1\ntween 2 1 float from=0 to=1", "the tween sample at 0 of track 2 has tween 1 already"},
      {"tween 2 1 short from=0 to=1 duration=10\ntween 2 2 short from=0 to=1 duration=20",
       "the tween sample at 0 of track 2 lasts 10 already"},
      {"tween 2 1 short from=0 to=1\ntween 2 2 short from=0 to=1 duration=20",
       "the tween sample at 0 of track 2 lasts one second already"},
      {"levels 1 left=1", "track 1 is not a sound track"},
      {"levels 3 left=256", "left level must be from 0 to 255, got 256"},
      {"levels 3 bands=100,200 band-levels=1", "bands= and band-levels= list as many numbers"},
      {"levels 3 bands=100,x band-levels=1,2", "bands needs numbers joined by commas, got \"100,x\""},
      {"levels 3 bands=1.5 band-levels=1", "bands takes whole numbers from 0 to 2147483647"},
      {"levels 3 at=0 duration=10\nlevels 3 at=5", "sample starts at 5, before the previous sample ends at 10"},
      {"track 9 video balance=3", "only a sound track has balance="},
      {"track 9 sound balance=128", "balance must be from -128 to 127, got 128"},
      {"track 9 sound max-bands=1025", "max-bands must be from 0 to 1024, got 1025"},
      {"track 9 video refuse=metering", "unknown refusal \"metering\" (dimensions, edits, samples)"},
      {"track 9 video volume=40000", "volume must be from -32768 to 32767, got 40000"},
  };
  for (const BadLine& c : cases) {
    Script script = Parse(c.line);
    // Exactly one error: a refused line must not set off further ones, and in the two-line cases
    // the first line must be accepted.
    ASSERT_EQ(script.errors.size(), 1u) << c.line;
    EXPECT_EQ(script.errors[0].message, c.message) << c.line;
  }
}

TEST(MediaStatementTest, ReportsMalformedControlLines) {
  const BadLine cases[] = {
      {"movie-duration 1 600", "track 1 is not a movie track"},
      {"movie-duration 4 0", "movie duration must be from 1 to 2147483647, got 0"},
      {"movie-duration 4", "missing movie duration"},
      {"show tweens 1", "unexpected \"1\" at the end of the line"},
  };
  for (const BadLine& c : cases) {
    // These lines go after the whole model, behind the movie played by track 4, unlike those that
    // Parse puts in the middle. Track 4 must still be found from there as the root's movie track.
    Script script = ParseScript(std::string(kModel) + c.line + "\n", "media.pelo");
    ASSERT_EQ(script.errors.size(), 1u) << c.line;
    EXPECT_EQ(script.errors[0].line, kModelLines + 1) << c.line;
    EXPECT_EQ(script.errors[0].message, c.message) << c.line;
  }
}

// A tween line writes its two values in its type's record; a type of no record here
// takes 32-bit numbers.
TEST(MediaStatementTest, TweenLinesWriteTheirValuesInTheTypesRecord) {
  struct Case {
    const char* line;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // The data is the from value followed directly by the to value, high byte first. As a short, -2
  // is FF FE and 300 is 01 2C; as fixed, 1.5 is 0x00018000. A graphics mode takes 10 bytes, a
  // 32-bit mode and three 16-bit colours, and the type given as the number 9 gets the same record
  // as its name would. The unknown type 'spin' gets two 32-bit integers.
  const Case cases[] = {
      {"tween 2 7 short from=-2 to=300", tween_type::kShort, {0xFF, 0xFE, 0x01, 0x2C}},
      {"tween 2 7 fixed from=1.5 to=-1", tween_type::kFixed, {0x00, 0x01, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"tween 2 7 float from=1 to=-2.0", tween_type::kFloat, {0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}},
      {"tween 2 7 9 from=8,1,2,3 to=36,0,0,65535", tween_type::kGraphicsMode,
       {0, 0, 0, 8, 0, 1, 0, 2, 0, 3, 0, 0, 0, 36, 0, 0, 0, 0, 0xFF, 0xFF}},
      {"tween 2 7 'spin' from=1 to=-1", platform::FourCC("spin"), {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Script script = Parse(c.line);
    // Has to stop the test, because the lines below take the statement out by its position and
    // kind and would throw if it is not there.
    ASSERT_TRUE(script.errors.empty()) << c.line << ": " << script.errors.front().message;
    const auto& tween = std::get<TweenStatement>(script.statements.at(kFirstLine).what);
    EXPECT_EQ(tween.type, c.type) << c.line;
    EXPECT_EQ(tween.data, c.data) << c.line;
  }
  // The type is given by its four-character code and still takes nine numbers for each value, as
  // the word matrix does.
  Script matrix = Parse("tween 2 4 'gxmr' from=1,0,0,0,1,0,0,0,1 to=1,0,0,0,1,0,2,3,1 at=600 duration=60");
  ASSERT_TRUE(matrix.errors.empty());
  const auto& tween = std::get<TweenStatement>(matrix.statements.at(kFirstLine).what);
  EXPECT_EQ(tween.id, 4);
  EXPECT_EQ(tween.at, 600);
  EXPECT_EQ(tween.duration, 60);
  // Two matrices of nine 32-bit numbers: 2 * 9 * 4 = 72.
  EXPECT_EQ(tween.data.size(), 72u);
}

// Levels lines are laid out as text samples are: after the track's previous line, one
// second of the media's time scale by default.
TEST(MediaStatementTest, LevelsLinesFollowOneAnotherOnTheMediasTimeScale) {
  // Track 3 has timescale=1000, so a line without duration= lasts 1000. The first line covers 0 to
  // 1000, the second starts there and ends at 1250, and the third leaves a gap up to its at=5000.
  // Gaps are allowed; a start before the previous end is an error, as the malformed lines above
  // show.
  Script script = Parse(
      "levels 3 left=1 right=2 bands=500,100 band-levels=5,1\n"
      "levels 3 duration=250\n"
      "levels 3 at=5000");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  const auto& first = std::get<LevelsStatement>(script.statements.at(kFirstLine).what);
  const auto& second = std::get<LevelsStatement>(script.statements.at(kFirstLine + 1).what);
  const auto& third = std::get<LevelsStatement>(script.statements.at(kFirstLine + 2).what);
  EXPECT_EQ(first.at, 0);
  EXPECT_EQ(first.duration, 1000);
  EXPECT_EQ(first.left, 1);
  EXPECT_EQ(first.right, 2);
  // The bands keep the order in which they are written, 500 before 100, so each level stays paired
  // with its band.
  EXPECT_EQ(first.bands, (std::vector<int32_t>{500, 100}));
  EXPECT_EQ(first.bandLevels, (std::vector<uint8_t>{5, 1}));
  EXPECT_EQ(second.at, 1000);
  EXPECT_EQ(second.duration, 250);
  EXPECT_EQ(third.at, 5000);
}

TEST(MediaStatementTest, SoundTracksTakeTheirKeys) {
  // Several values sit at an edge: -128 is the lowest balance allowed, and max-bands=0 has to be
  // kept as a given zero and not taken for a missing key.
  Script script = Parse("track 9 sound volume=-1 balance=-128 layer=7 max-bands=0 refuse=equalizer,metering");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  const auto& track = std::get<TrackStatement>(script.statements.at(kFirstLine).what);
  EXPECT_EQ(track.volume, -1);
  EXPECT_EQ(track.balance, -128);
  EXPECT_EQ(track.layer, 7);
  EXPECT_EQ(track.maxBands, 0u);
  // Each word in refuse= sets its own bit, so a list becomes the union of its refusals.
  EXPECT_EQ(track.refusals, refusal::kEqualizer | refusal::kMetering);
  // Statement 1 is the model's "track 2 tween". Its line names no media type, so 'twen' comes from
  // the kind alone.
  const auto& tweens = std::get<TrackStatement>(script.statements.at(1).what);
  EXPECT_EQ(tweens.kind, TrackKind::kTween);
  EXPECT_EQ(tweens.mediaType, platform::FourCC("twen"));
}

}  // namespace
}  // namespace pelo::player
