// The statements that describe movies, tracks, sprites, images, VR worlds and event
// blocks, and the lines that name them by path: what they say and their errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fourcc.h"
#include "player/script/line_reader.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

using platform::FourCC;

// Declarations that lines may name: the root movie with a sprite track (sprite 1, image 1),
// a text track, a movie track and a vr track (node 1).
constexpr std::string_view kModel =
    "movie name=\"root\" id=1\n"
    "track 1 sprite\n"
    "track 2 text\n"
    "track 5 movie\n"
    "track 6 vr\n"
    "sprite 1 1\n"
    "image 1 1\n"
    "node 6 1\n";
// The model's eight lines give one statement each, so this number serves twice: the first line a
// test adds is line kModelLines + 1, and its statement is statements[kModelLines]. A line added to
// kModel must be counted here, or the line numbers and indexes in the tests below go wrong.
constexpr int64_t kModelLines = 8;

Script ParseAfterModel(std::string_view lines) {
  return ParseScript(std::string(kModel) + std::string(lines) + "\n", "test.pelo");
}

// Hands back a copy, because callers pass a temporary Script that is gone after the full
// expression. EXPECT_TRUE lets the test go on after a failure; the hard stops are at(), which
// throws on an empty script, where size() - 1 wraps to a huge index, and std::get, which throws
// when the last statement is of another type.
template <class T>
T LastOf(const Script& script) {
  EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? "" : script.errors.front().message);
  return std::get<T>(script.statements.at(script.statements.size() - 1).what);
}

// A row may hold more than one line, as "on 1 2 1\nend" does. The message belongs to the first of
// them and is compared whole.
struct BadLine {
  const char* line;
  const char* message;
};

// The fixture holds nothing of its own; it exists to carry the rows, which come from the two
// instantiations below.
class BadStatementTest : public testing::TestWithParam<BadLine> {};

// Exactly one error is allowed, which matters most for the rows with a block: once the on line is
// refused, its end line must not be reported as an end without on. The size is asserted, not just
// expected, because the next lines index errors[0].
TEST_P(BadStatementTest, IsReportedWithItsLine) {
  Script script = ParseAfterModel(GetParam().line);
  ASSERT_EQ(script.errors.size(), 1u) << GetParam().line;
  EXPECT_EQ(script.errors[0].line, kModelLines + 1);
  EXPECT_EQ(script.errors[0].message, GetParam().message);
}

// Many rows lean on what kModel declares. "image 1 3" fails because image 1 exists and 2 is next,
// "movie id=1 external" clashes with the root's ID, and "movie in=5/1" fails because track 5 is a
// movie track in which no movie has been placed yet. Others sit one step past a limit:
// samples=100001, ticks=4294967296, and now= one second after 2040-02-06 06:28:15, which is
// 4294967295 seconds after the start of 1904, the most that 32 unsigned bits hold.
INSTANTIATE_TEST_SUITE_P(
    Description, BadStatementTest,
    testing::Values(
        BadLine{"track 3 'mus'", "track kind must be four characters in single quotes, got \"'mus'\""},
        BadLine{"track 3 video width=40000", "width must be from 0 to 32767, got 40000"},
        BadLine{"track 3 video at=1", "at needs 2 numbers joined by commas, got \"1\""},
        BadLine{"track 3 video at=1,2 matrix=1,0,0,0,1,0,0,0,1", "at= and matrix= cannot both be given"},
        BadLine{"track 3 video matrix=1,0,3,0,1,0,0,0,1", "matrix element 3 must lie within -2 and 2 (2.30)"},
        BadLine{"track 3 video matrix=40000,0,0,0,1,0,0,0,1", "matrix element 1 must lie within -32768 and 32768 (16.16)"},
        BadLine{"track 3 video color=1,2,70000", "color takes red, green and blue from 0 to 65535"},
        BadLine{"track 3 video depth=3", "depth must be 1, 2, 4, 8, 16, 24, 32, 34, 36 or 40, got 3"},
        BadLine{"track 3 sound samples=100001", "sample count must be from 0 to 100000, got 100001"},
        BadLine{"track 3 none timescale=5", "a track without media has no timescale="},
        BadLine{"track 3 sound printable=2", "printable must be from 0 to 1, got 2"},
        BadLine{"track 3 sound frame-rate=1", "only a video track has frame-rate="},
        BadLine{"sprite 1 1", "sprite 1 of track 1 is declared twice"},
        BadLine{"sprite 1 0", "sprite ID must be from 1 to 2147483647, got 0"},
        BadLine{"sprite 2 5", "track 2 is not a sprite track"},
        BadLine{"sprite 1 5 visible=2", "visible must be from 0 to 1, got 2"},
        BadLine{"sprite 1 5 layer=40000", "layer must be from -32768 to 32767, got 40000"},
        BadLine{"sprite 1 5 image=0", "image index must be from 1 to 32767, got 0"},
        BadLine{"image 1 3", "image 3 of track 1 must be image 2: images are numbered in order from 1"},
        BadLine{"image 1 2 registration=1", "registration needs 2 numbers joined by commas, got \"1\""},
        BadLine{"node 1 1", "track 1 is not a vr track"},
        BadLine{"node 6 1", "node 1 of track 6 is declared twice"},
        BadLine{"node 6 2 current current", "current is given twice"},
        BadLine{"hotspot 6 9 1", "track 6 has no node 9"},
        BadLine{"hotspot 6 1 1 region=1,2,3", "region needs 4 numbers joined by commas, got \"1,2,3\""},
        BadLine{"hotspot 6 1 1 type='ab'", "hot spot type must be four characters in single quotes, got \"'ab'\""},
        BadLine{"on 1 2 1\nend", "track 1 has no sprite 2"},
        BadLine{"on 1 1\nend", "missing event type"},
        BadLine{"on 1 1 1 extra\nend", "unexpected \"extra\" at the end of the line"},
        BadLine{"end", "end without on"},
        BadLine{"prefs", "missing preferences folder"},
        BadLine{"prefs \"\"", "the preferences folder needs a name without NUL bytes"},
        BadLine{"movie in=5 external id=3", "a movie is played by a track (in=) or external, not both"},
        BadLine{"movie in=2", "track 2 is not a movie track"},
        BadLine{"movie in=9", "no track 9"},
        BadLine{"movie in=5/1", "track 5 plays no movie"},
        BadLine{"movie in=3:5", "no movie with ID 3"},
        BadLine{"movie in=1:", "bad movie track \"1:\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        BadLine{"movie external", "an external movie needs id=, by which paths name it"},
        BadLine{"movie id=1 external", "movie ID 1 is given twice"},
        BadLine{"movie id=0 external", "movie ID must be from 1 to 2147483647, got 0"},
        BadLine{"movie name=\"again\"", "a movie after the first needs in=PATH or external"},
        BadLine{"movie in=5 window=1,2,3", "window needs 4 numbers joined by commas, got \"1,2,3\""},
        BadLine{"movie in=5 box=1,2,3,40000", "box takes whole coordinates from -32768 to 32767"},
        BadLine{"host now=\"2024-13-01 00:00:00\"",
                "now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got "
                "\"2024-13-01 00:00:00\""},
        BadLine{"host now=\"1903-12-31 23:59:59\"",
                "now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got "
                "\"1903-12-31 23:59:59\""},
        BadLine{"host now=\"2040-02-06 06:28:16\"",
                "now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got "
                "\"2040-02-06 06:28:16\""},
        BadLine{"host now=\"2023-02-29 00:00:00\"",
                "now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got "
                "\"2023-02-29 00:00:00\""},
        BadLine{"host zone=\"Mars/Olympus\"", "unknown time zone \"Mars/Olympus\""},
        BadLine{"host ticks=4294967296", "tick count must be from 0 to 4294967295, got 4294967296"},
        BadLine{"host locale=\"\"", "a locale is a name such as \"de_DE\", got \"\""},
        BadLine{"host screen=0,0,10", "screen needs 4 numbers joined by commas, got \"0,0,10\""}));

// Messages that list keys are compared whole, so a key added to show track or show image changes a
// row here. The long path names 17 tracks, one more than allowed, and is refused for its length
// before anyone asks whether those tracks exist. By contrast "show var 5 1" and "show text 5/2" do
// look their track up in the description.
INSTANTIATE_TEST_SUITE_P(
    ActionsAndOutput, BadStatementTest,
    testing::Values(
        BadLine{"from 5/1", "track 5 plays no movie"},
        BadLine{"from 9:1", "no movie with ID 9"},
        BadLine{"from 1/", "bad track ID \"1/\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        BadLine{"from 0", "bad track ID \"0\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        BadLine{"remove track", "missing track ID"},
        BadLine{"remove sprite 1", "missing sprite ID"},
        BadLine{"remove movie 5", "remove what? (track or sprite)"},
        BadLine{"cookie-file 5", "cookie file text or none must be a string, got \"5\""},
        BadLine{"cookie-lock", "cookie-lock what? (hold or release)"},
        BadLine{"cookie-lock open", "cookie-lock what? (hold or release)"},
        BadLine{"cookie-lock hold now", "unexpected \"now\" at the end of the line"},
        BadLine{"show cookie-aside 1", "unexpected \"1\" at the end of the line"},
        BadLine{"paint vr 6 visible visible", "a paint flag is given twice"},
        BadLine{"paint vr 6 shown", "paint vr takes visible and refreshed, got \"shown\""},
        BadLine{"paint 6", "paint what? (vr)"},
        BadLine{"draw 6", "draw what? (track)"},
        BadLine{"show track 1",
                "missing key (id, index, kind, name, text, width, height, at, matrix, duration, timescale, samples, "
                "usage, printable, mode, color, frame-rate, depth, resets, sprites, images, volume, balance, layer, "
                "eq-bands, metering, levels, band-levels)"},
        BadLine{"show image 1 1 size", "unknown key \"size\" for show image (index, width, height, name, registration)"},
        BadLine{"show vr 6 nothing", "unknown key \"nothing\" for show vr (see pelo-play --help)"},
        BadLine{"show sprite 1 name", "bad number \"name\""},
        BadLine{"show movie 5/ name", "bad track ID \"5/\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        BadLine{"show movie 1:2:3 name", "bad track ID \"1:2:3\" (TRACK, TRACK/TRACK... or MOVIE-ID:TRACK...)"},
        BadLine{"show track 1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/17 id", "a path names at most 16 tracks"},
        BadLine{"show samples", "missing track ID"},
        BadLine{"show var 5 1", "track 5 is not a sprite track"},
        BadLine{"show text 5/2", "track 5 plays no movie"},
        BadLine{"expect track 1 name", "missing \"=\""},
        BadLine{"expect track 1 name =", "missing expected value"},
        BadLine{"expect track 1 name = \"a\" \"b\"", "expected \",\" or the end of the line, got \"\\\"b\\\"\""},
        BadLine{"expect track 1 width = 1,,2", "missing expected value before \",\""},
        BadLine{"expect track 1 width = 1x", "bad number \"1x\""},
        BadLine{"expect vr 6 pan =", "missing expected value"},
        BadLine{"expect cookie-file = 5", "expected cookie file text or none must be a string, got \"5\""}));

// ---- what well-formed lines say ----

TEST(ScriptStatementTest, TracksOfEveryKindWithTheirGeometry) {
  // One line gives a value to nearly all the keys a video track takes, so that a key stored in the
  // wrong field shows up as a wrong number.
  TrackStatement video = LastOf<TrackStatement>(
      ParseAfterModel("track 9 video name=\"clip\" width=160.5 height=120 matrix=2,0,0.5,0,1,0,-3,4.25,1 "
                      "duration=600 timescale=30 samples=10 usage=0xFFFFFFFF printable=1 mode=36 color=1,2,3 "
                      "frame-rate=29.97 depth=16"));
  // The word video settles two fields at once: the kind, and the four-character media type that
  // goes with it.
  EXPECT_EQ(video.kind, TrackKind::kVideo);
  EXPECT_EQ(video.mediaType, FourCC("vide"));
  // Sizes are 16.16 fixed point: 160.5 is 160 * 65536 + 32768, which is 0xA08000.
  EXPECT_EQ(video.width, 0xA08000);
  EXPECT_EQ(video.height, 120 << 16);
  platform::MatrixRecord matrix;
  // The nine numbers fill the matrix row by row. The first two columns are 16.16 and the third is
  // 2.30, so 4.25 becomes 0x44000 while 0.5 becomes 0x20000000 and the final 1 becomes 0x40000000.
  // This is also why the third element has the much narrower range in the error rows above.
  matrix.matrix = {{{2 << 16, 0, 0x20000000}, {0, 1 << 16, 0}, {-3 << 16, 0x44000, 0x40000000}}};
  EXPECT_EQ(video.matrix, matrix);
  EXPECT_EQ(video.duration, 600);
  EXPECT_EQ(video.mediaTimeScale, 30);
  EXPECT_EQ(video.sampleCount, 10);
  // The full 32 bits must survive; read as a signed number this value would be out of range.
  EXPECT_EQ(video.usage, 0xFFFFFFFFu);
  EXPECT_EQ(video.printable, 1);
  EXPECT_EQ(video.mode, 36);
  EXPECT_EQ(video.color, (OpColor{1, 2, 3}));
  // 29.97 * 65536 is 1964113.92, so cutting off the fraction would give 1964113 and fail here.
  EXPECT_EQ(video.frameRate, 1964114);  // 29.97 in 16.16, rounded
  EXPECT_EQ(video.depth, 16);

  // A quoted type without a kind of its own becomes kOther, and the type itself is kept, so that
  // nothing the line said is lost.
  TrackStatement music = LastOf<TrackStatement>(ParseAfterModel("track 9 'musi' at=10,-20"));
  EXPECT_EQ(music.kind, TrackKind::kOther);
  EXPECT_EQ(music.mediaType, FourCC("musi"));
  // at= is a short form of matrix=: its two numbers land in the third row as 16.16 offsets. That
  // is why a line may not give both.
  EXPECT_EQ(music.matrix->matrix[2][0], 10 << 16);
  EXPECT_EQ(music.matrix->matrix[2][1], -20 << 16);
  // A known type in quotes is that kind.
  EXPECT_EQ(LastOf<TrackStatement>(ParseAfterModel("track 9 'sprt'")).kind, TrackKind::kSprite);
  // The bare word none is a kind of its own, a track without media, and not an unknown type.
  EXPECT_EQ(LastOf<TrackStatement>(ParseAfterModel("track 9 none")).kind, TrackKind::kNone);
}

TEST(ScriptStatementTest, SpritesImagesNodesAndHotSpots) {
  // The model declares image 1 alone, yet image=2 raises no error here: a sprite line checks the
  // range of its image index, not whether that image has been declared.
  SpriteStatement sprite =
      LastOf<SpriteStatement>(ParseAfterModel("sprite 1 7 name=\"ball\" image=2 at=1.5,2 visible=0 layer=-3 mode=8"));
  EXPECT_EQ(sprite.track, 1);
  EXPECT_EQ(sprite.id, 7);
  EXPECT_EQ(sprite.name, "ball");
  EXPECT_EQ(sprite.image, 2);
  // As for tracks, at= becomes the third row of the matrix: 1.5 * 65536 is 0x18000.
  EXPECT_EQ(sprite.matrix->matrix[2][0], 0x18000);
  EXPECT_EQ(sprite.visible, false);
  EXPECT_EQ(sprite.layer, -3);
  EXPECT_EQ(sprite.mode, 8);
  // A key the line leaves out stays empty and is not filled with a default, so later code can tell
  // "not given" from a given value.
  EXPECT_EQ(sprite.color, std::nullopt);

  // Index 2 is accepted because the model has declared image 1; images must come in order without
  // gaps.
  ImageStatement image = LastOf<ImageStatement>(ParseAfterModel("image 1 2 width=32 height=16 name=\"b\" registration=16,-0.5"));
  EXPECT_EQ(image.index, 2);
  EXPECT_EQ(image.width, 32);
  EXPECT_EQ(image.height, 16);
  EXPECT_EQ(image.registration.x, 16 << 16);
  // The registration point is 16.16 and may be negative: -0.5 * 65536 is -0x8000.
  EXPECT_EQ(image.registration.y, -0x8000);

  // The bare word current, which takes no value, sets the last field to true.
  EXPECT_EQ(LastOf<NodeStatement>(ParseAfterModel("node 6 2 name=\"b\" comment=\"c\" current")),
            (NodeStatement{6, 2, "b", "c", true}));
  HotSpotStatement hotSpot =
      LastOf<HotSpotStatement>(ParseAfterModel("hotspot 6 1 4 visible=0 region=1,2,30,40 type='link'"));
  EXPECT_EQ(hotSpot.node, 1);
  EXPECT_EQ(hotSpot.id, 4);
  EXPECT_FALSE(hotSpot.visible);
  // The line says nothing of enabled, so this is its default; visible=0 beside it must not switch
  // it off.
  EXPECT_TRUE(hotSpot.enabled);
  // The line gives the horizontal number of each pair first and Rect holds the vertical one first,
  // so 1,2,30,40 becomes {2, 1, 40, 30}. The four different numbers make a wrong order visible.
  EXPECT_EQ(hotSpot.region, (platform::Rect{2, 1, 40, 30}));
  EXPECT_EQ(hotSpot.type, FourCC("link"));
}

TEST(ScriptStatementTest, MoviesPlayedByTracksExternalOnesAndTheHost) {
  // Order matters in this script. A track line belongs to the movie described last, so "track 4
  // movie" is a track of the kid, and only after it can in=5/4 lead from the root's track 5 into
  // the kid and on to its track 4. The statements keep the order of the lines, which is what the
  // indexes below count on.
  Script script = ParseAfterModel(
      "movie name=\"kid\" in=5 window=none box=0,0,10,20\n"
      "track 4 movie\n"
      "movie in=5/4 id=3\n"
      "movie external id=7 window=1,2,3,4\n"
      "host now=\"2000-01-01 12:00:00\" zone=\"Asia/Tokyo\" locale=\"ja_JP\" screen=none ticks=4294967295");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  const auto& kid = std::get<MovieStatement>(script.statements[kModelLines].what);
  // A path of one track without a movie ID starts at the root movie; RootTrack builds just that.
  EXPECT_EQ(kid.in, RootTrack(5));
  // window is an optional inside an optional. The outer one says that the key was given, the inner
  // one is empty for none. A plain optional could not tell window=none from a line without
  // window=.
  ASSERT_TRUE(kid.window);
  EXPECT_FALSE(kid.window->has_value());
  EXPECT_EQ(kid.box, (platform::Rect{0, 0, 20, 10}));
  const auto& grandchild = std::get<MovieStatement>(script.statements[kModelLines + 2].what);
  // The first part of the path, the movie ID, is empty because 5/4 has no colon; the tracks follow
  // from the outside inwards.
  EXPECT_EQ(grandchild.in, (TrackPath{std::nullopt, {5, 4}}));
  const auto& external = std::get<MovieStatement>(script.statements[kModelLines + 3].what);
  EXPECT_TRUE(external.external);
  EXPECT_EQ(external.window, std::optional<platform::Rect>(platform::Rect{2, 1, 4, 3}));
  const auto& host = std::get<HostStatement>(script.statements.back().what);
  // 96 years of 365 days are 35040 days, and the 24 leap days from 1904 to 1996 make 35064. The
  // zone on the same line does not shift the value: noon stays 43200 seconds into the day.
  EXPECT_EQ(host.now, 35064u * 86400 + 43200);  // the days from 1904 to 2000, and noon
  EXPECT_EQ(host.zone, "Asia/Tokyo");
  EXPECT_EQ(host.locale, "ja_JP");
  // The largest tick count allowed; one more is an error row above.
  EXPECT_EQ(host.ticks, 4294967295u);
  // screen=none works like window=none: given, but empty.
  ASSERT_TRUE(host.screen);
  EXPECT_FALSE(host.screen->has_value());
}

TEST(ScriptStatementTest, LinesNamePathsPropertiesAndValues) {
  // Shows, expects and removals are checked for their form only: the tracks they name
  // come and go as the script runs.
  ShowPropertyStatement shown = LastOf<ShowPropertyStatement>(ParseAfterModel("show track 7:3/2 name"));
  // In 7:3/2 the number before the colon is the movie ID and the rest are tracks. The 0 stands
  // where a sprite or image line has its number; a track property has none.
  EXPECT_EQ(shown.property, (PropertyRef{PropertyOwner::kTrack, TrackPath{7, {3, 2}}, 0, "name"}));
  // Formatting gives back the words of the line without show, so a property prints as a script
  // would write it.
  EXPECT_EQ(FormatProperty(shown.property), "track 7:3/2 name");
  // Without a path the optional stays empty. The next check shows the neighbouring case: "7:" is a
  // path that names movie 7 and no track.
  EXPECT_EQ(LastOf<ShowPropertyStatement>(ParseAfterModel("show movie tracks")).property,
            (PropertyRef{PropertyOwner::kMovie, std::nullopt, 0, "tracks"}));
  EXPECT_EQ(LastOf<ShowPropertyStatement>(ParseAfterModel("show movie 7: name")).property.path, (TrackPath{7, {}}));
  EXPECT_EQ(LastOf<ShowPropertyStatement>(ParseAfterModel("show sprite 1 9 layer")).property,
            (PropertyRef{PropertyOwner::kSprite, RootTrack(1), 9, "layer"}));
  // A path from the root prints as the bare track number, without a movie ID or colon.
  EXPECT_EQ(FormatProperty(PropertyRef{PropertyOwner::kImage, RootTrack(1), 2, "width"}), "image 1 2 width");
  // Items are split at commas with blanks around them dropped, but the comma inside "a,b" is part
  // of its string. The hexadecimal 0x10 reads as the number 16, none stays a word, and the comment
  // at the end is no part of the value.
  ExpectPropertyStatement expected =
      LastOf<ExpectPropertyStatement>(ParseAfterModel("expect track 1 matrix = 1, -0.5,\"a,b\",none,0x10  # c"));
  EXPECT_EQ(expected.value, (ValueItems{1.0, -0.5, std::string("a,b"), ValueWord{"none"}, 16.0}));
  // For vr the expected value is kept as raw text: the comma and the brackets do not split it, and
  // only the blanks at its ends are trimmed.
  ExpectPropertyStatement vr = LastOf<ExpectPropertyStatement>(ParseAfterModel("expect vr 6 calls = Update(0), x  "));
  EXPECT_EQ(vr.text, "Update(0), x");
  // Track 9 does not exist in the model, and the line still parses.
  EXPECT_EQ(LastOf<ShowSamplesStatement>(ParseAfterModel("show samples 9/9")).track, (TrackPath{std::nullopt, {9, 9}}));
  EXPECT_EQ(LastOf<RemoveSpriteStatement>(ParseAfterModel("remove sprite 3 4")),
            (RemoveSpriteStatement{RootTrack(3), 4}));
  // The flags may come in either order; the error rows above refuse the same flag twice.
  EXPECT_EQ(LastOf<PaintVRStatement>(ParseAfterModel("paint vr 6 refreshed visible")),
            (PaintVRStatement{RootTrack(6), true, true}));
  // The bare word none means no text at all, which is kept apart from an empty string.
  EXPECT_EQ(LastOf<CookieFileStatement>(ParseAfterModel("cookie-file none")).text, std::nullopt);
  EXPECT_EQ(LastOf<CookieLockStatement>(ParseAfterModel("cookie-lock hold")), CookieLockStatement{true});
  EXPECT_EQ(LastOf<CookieLockStatement>(ParseAfterModel("cookie-lock release  # c")), CookieLockStatement{false});
  EXPECT_EQ(LastOf<ShowCookieAsideStatement>(ParseAfterModel("show cookie-aside")), ShowCookieAsideStatement{});
}

// Items match pairwise: numbers by value, so 1.000 equals 1.0, and a list of another length
// differs. A quoted "none" is a string and does not equal the word none.
TEST(ScriptStatementTest, ValuesCompareNumbersByValueAndTheRestExactly) {
  EXPECT_TRUE(SameValue({1.0, std::string("a")}, *ReadValueItems("1.000,\"a\"")));
  EXPECT_FALSE(SameValue({1.0}, {1.0, 2.0}));
  EXPECT_FALSE(SameValue({std::string("none")}, {ValueWord{"none"}}));
  // A four-character type keeps its single quotes as part of the word. The next line shows that a
  // blank inside the quotes counts too, and does not end the word.
  EXPECT_TRUE(SameValue(*ReadValueItems("'sprt'"), {ValueWord{"'sprt'"}}));
  EXPECT_TRUE(SameValue(*ReadValueItems("'raw '"), {ValueWord{"'raw '"}}));
  // Items need commas between them; two words side by side make the whole text unreadable as
  // items.
  EXPECT_EQ(ReadValueItems("pan=1 tilt=2"), std::nullopt);
}

TEST(ScriptStatementTest, TheNewShowsEndTheDescriptionAndTheOldOnesDoNot) {
  // Each of these counts as the first action, so the track line after it must be refused. One
  // error per script also proves that the line itself parsed.
  for (std::string_view shown : {"show track 1 name", "show movie name", "show samples 1", "show edits 1",
                                 "show vr 6 pan", "expect sprite 1 1 id = 1", "paint vr 6", "draw track 1",
                                 "remove track 1", "cookie-file none", "cookie-lock hold"}) {
    Script script = ParseAfterModel(std::string(shown) + "\ntrack 8 sprite");
    ASSERT_EQ(script.errors.size(), 1u) << shown;
    EXPECT_EQ(script.errors[0].message, "track must come before the first action");
  }
  // These may stand among the declarations, and a track may still follow them.
  for (std::string_view shown :
       {"show var 1 1", "show text 2", "show cookie-file", "show cookie-aside", "expect cookie-file = none"}) {
    EXPECT_TRUE(ParseAfterModel(std::string(shown) + "\ntrack 8 sprite").errors.empty()) << shown;
  }
}

// ---- event blocks ----

TEST(ScriptBlockTest, HoldsItsLinesAsOneStatementAtItsEnd) {
  Script script = ParseAfterModel(
      "on 1 1 'clik'\n"
      "  W00I 5@1   # into track 1\n"
      "\n"
      "  # a comment\n"
      "  show var 1 5\n"
      "  expect track 1 name = \"\"\n"
      "end\n"
      "W00I 6");
  ASSERT_TRUE(script.errors.empty()) << script.errors.front().message;
  // Two more than the model: the whole block counts as one statement, and the action after end is
  // the other.
  ASSERT_EQ(script.statements.size(), static_cast<size_t>(kModelLines) + 2);
  const Statement& held = script.statements[kModelLines];
  // The block is handed over at its end line but carries the line of its on.
  EXPECT_EQ(held.line, kModelLines + 1);
  const auto& on = std::get<OnStatement>(held.what);
  EXPECT_EQ(on.track, 1);
  EXPECT_EQ(on.sprite, 1);
  // The event type is a plain 32-bit number; a quoted word is packed into it as four characters,
  // while "on 1 1 1" gives the number directly.
  EXPECT_EQ(on.eventType, static_cast<int32_t>(FourCC("clik")));
  ASSERT_TRUE(on.body);
  ASSERT_EQ(on.body->size(), 3u);
  EXPECT_EQ((*on.body)[0].line, kModelLines + 2);
  EXPECT_EQ(std::get<ActionStatement>((*on.body)[0].what).arguments[0].target, 1);
  // Statements inside the block keep their own line numbers in the script, with the blank and
  // comment lines counted, so a failure inside a block can be traced to its line.
  EXPECT_EQ((*on.body)[1].line, kModelLines + 5);
  EXPECT_TRUE(std::holds_alternative<ExpectPropertyStatement>((*on.body)[2].what));
  // The actions of a block do not end the description.
  EXPECT_TRUE(ParseAfterModel("on 1 1 1\nW00I 1\nend\ntrack 9 text").errors.empty());
}

// The error falls on the refused line, one after the on line, and takes the whole block with it:
// the eight statements of the model are all that remain. The end line still closes the dropped
// block quietly, or there would be a second error. A nested on is refused in the same way.
TEST(ScriptBlockTest, HoldsOnlyActionsShowsAndExpects) {
  for (std::string_view line : {"tick 1", "track 9 sprite", "from 1", "on 1 1 2", "clipboard none", "instance 2"}) {
    Script script = ParseAfterModel("on 1 1 1\n" + std::string(line) + "\nend");
    ASSERT_EQ(script.errors.size(), 1u) << line;
    EXPECT_EQ(script.errors[0].line, kModelLines + 2);
    EXPECT_EQ(script.errors[0].message, "an on block holds only actions, show, expect, answer and close lines");
    EXPECT_EQ(script.statements.size(), static_cast<size_t>(kModelLines));  // no block
  }
}

TEST(ScriptBlockTest, ASpritesActionsForAnEventComeOnce) {
  Script script = ParseAfterModel("on 1 1 'clik'\nend\non 1 1 1\nend\non 1 1 'clik'\nend");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].line, kModelLines + 5);
  EXPECT_EQ(script.errors[0].message, "sprite 1 of track 1 has actions for 'clik' already");
}

TEST(ScriptBlockTest, TheLinesOfABlockWhoseOnLineIsWrongArePassedOver) {
  // Its action neither counts as the first action nor is reported.
  Script script = ParseAfterModel("on 1 9 1\n  W00I 1\n  bogus\nend\ntrack 9 text");
  ASSERT_EQ(script.errors.size(), 1u);
  EXPECT_EQ(script.errors[0].message, "track 1 has no sprite 9");
  // The track line after end becomes a statement again, so end closes a block that is being passed
  // over as well.
  EXPECT_TRUE(std::holds_alternative<TrackStatement>(script.statements.back().what));
}

TEST(ScriptBlockTest, ABlockWithoutEndIsAnError) {
  Script script = ParseAfterModel("on 1 1 1\nW00I 1");
  ASSERT_EQ(script.errors.size(), 1u);
  // The gap is known only when the text runs out, yet the error names the on line, where the block
  // starts.
  EXPECT_EQ(script.errors[0], (ScriptError{kModelLines + 1, "the on block has no end"}));
}

TEST(ScriptBlockTest, ABlockHoldsNoMoreStatementsOrBytesThanItsBounds) {
  std::string many = "on 1 1 1\n";
  // Writes kMaxBlockStatements + 4 lines, four too many, so that a report for each extra line
  // would show up as more than one error.
  for (size_t k = 0; k <= script_limits::kMaxBlockStatements + 3; ++k) many += "W00I 1\n";
  many += "end";
  Script tooMany = ParseAfterModel(many);
  ASSERT_EQ(tooMany.errors.size(), 1u);  // reported once
  EXPECT_EQ(tooMany.errors[0].line, kModelLines + 2 + static_cast<int64_t>(script_limits::kMaxBlockStatements));
  EXPECT_EQ(tooMany.errors[0].message, "an on block holds at most 256 statements");

  std::string wide = "on 1 1 1\n";
  const std::string line = "W00U \"" + std::string(1000, 'x') + "\"\n";
  // Each line has about 1000 bytes, so the 66th passes 65536 bytes long before the count nears 256
  // statements; that way the byte bound is the one that is hit.
  for (size_t k = 0; k < 70; ++k) wide += line;
  wide += "end";
  Script tooWide = ParseAfterModel(wide);
  ASSERT_EQ(tooWide.errors.size(), 1u);
  EXPECT_EQ(tooWide.errors[0].message, "an on block holds at most 65536 bytes of lines");

  // Many blocks within their own bounds still pass the bound of all blocks together.
  std::string all = "track 3 sprite\n";
  // Eighty sprites are needed because a sprite takes one block per event, and all blocks here use
  // event 1.
  for (int sprite = 1; sprite <= 80; ++sprite) all += "sprite 3 " + std::to_string(sprite) + "\n";
  for (int sprite = 1; sprite <= 80; ++sprite) {
    all += "on 3 " + std::to_string(sprite) + " 1\n";
    // Sixty lines are about 60000 bytes, under the bound of one block. Eighty such blocks come to
    // about 4.8 million bytes, so the shared bound of 4194304 is passed near the 70th block.
    for (size_t k = 0; k < 60; ++k) all += line;
    all += "end\n";
  }
  Script tooMuch = ParseAfterModel(all);
  ASSERT_FALSE(tooMuch.errors.empty());
  EXPECT_EQ(tooMuch.errors[0].message, "the on blocks of a script hold at most 4194304 bytes of lines");
}

// ---- two readings ----

TEST(ScriptStatementTest, TwoReadingsOfMoviesSamplesAndBlocksAgree) {
  const std::string text =
      "track 2 text\n"
      "sample 2 \"root, one second of the late time scale\"\n"
      "track 3 text timescale=30\n"
      "sample 3 \"its own second\"\n"
      "track 1 sprite\n"
      "sprite 1 1\n"
      "on 1 1 1\n"
      "  W00I 4\n"
      "  show text 2\n"
      "end\n"
      "track 5 movie\n"
      "movie timescale=1000\n"
      "movie in=5 timescale=90\n"
      "track 2 text\n"
      "sample 2 \"the child's second\"\n"
      "W00P 0x12000001\n";
  // The root's time scale comes late, after the samples that last one second of it.
  Script whole = ParseScript(text, "x.pelo");
  ASSERT_TRUE(whole.errors.empty()) << whole.errors.front().message;
  const std::string& fixed = text;
  ScriptText source(fixed, "x.pelo");
  // The first reading finds the root's time scale, 1000. Given to the parser, it lets the second
  // reading resolve each sample as its line is read.
  ScriptCheck check = CheckScript(source);
  ASSERT_TRUE(check.Passed());
  ScriptParser parser(check.movieTimeScale);
  std::vector<Statement> again;
  Statement statement;
  ForEachLine(fixed, [&](int64_t number, std::string_view line) {
    // ParseLine returns false for lines that complete no statement, such as those inside the
    // block, and the block arrives as a whole at its end line. The same Statement is filled again
    // each time, so a copy is kept.
    if (parser.ParseLine(number, line, statement)) again.push_back(statement);
    return true;
  });
  EXPECT_TRUE(parser.Errors().Empty());
  EXPECT_EQ(again, whole.statements);
  std::vector<int32_t> durations;
  for (const Statement& each : whole.statements)
    if (const auto* sample = std::get_if<SampleStatement>(&each.what)) durations.push_back(sample->duration);
  // A sample without duration= lasts one second of the time scale that applies to it: 1000 from
  // the root movie, 30 from the track's own timescale=, and 90 from the child movie, to which the
  // second track 2 belongs.
  EXPECT_EQ(durations, (std::vector<int32_t>{1000, 30, 90}));
}

}  // namespace
}  // namespace pelo::player
