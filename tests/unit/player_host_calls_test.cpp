// Host calls a script makes fail (refuse=) for a movie, its tracks, sprites and the
// imaging, and the record of the editing calls made of a track and its media (show calls).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "player/model/imaging.h"
#include "player/model/movie.h"
#include "player/model/properties.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Width and height are 16.16 fixed point, so the shift makes 40 by 30 whole pixels. The refusals
// are a bit mask, and zero refuses nothing. No duration is set; a test that needs one gives it
// before adding the track.
TrackStatement TrackOf(host::TrackID id, TrackKind kind, uint32_t refusals = 0) {
  TrackStatement track{id, kind, {}, {}, std::nullopt};
  track.width = 40 << 16;
  track.height = 30 << 16;
  track.refusals = refusals;
  return track;
}

// ---- refusals ----

TEST(RefusalTest, ARefusingTrackFailsOnlyTheCallsItRefuses) {
  PlayerMovie movie;
  PlayerTrack& sized = movie.AddTrack(TrackOf(1, TrackKind::kVideo, refusal::kDimensions));
  EXPECT_EQ(sized.Dimensions(), std::nullopt);
  EXPECT_EQ(TrackProperty(sized, "width"), std::nullopt);
  EXPECT_EQ(TrackProperty(sized, "height"), std::nullopt);
  // A track without dimensions takes no room in the movie's box; the others still do.
  EXPECT_EQ(movie.NaturalBox(), (platform::Rect{0, 0, 0, 0}));
  // Rect lists top, left, bottom and right, so a box 40 wide and 30 high reads 0, 0, 30, 40.
  movie.AddTrack(TrackOf(2, TrackKind::kVideo));
  EXPECT_EQ(movie.NaturalBox(), (platform::Rect{0, 0, 30, 40}));

  const std::vector<uint8_t> textSample = {0, 1, 'x'};
  // The two results are kept apart because refusing samples leaves BeginEdits working, while
  // refusing edits is expected to fail the following AddSample as well.
  struct Case {
    const char* label;
    TrackKind kind;
    uint32_t refusals;
    bool begins;
    bool takesSample;
  };
  const Case cases[] = {
      {"video refusing edits", TrackKind::kVideo, refusal::kEdits, false, false},
      {"video refusing samples", TrackKind::kVideo, refusal::kSamples, true, false},
      {"text refusing samples", TrackKind::kText, refusal::kSamples, true, false},
      {"text refusing dimensions takes samples", TrackKind::kText, refusal::kDimensions, true, true},
      {"sound refusing nothing", TrackKind::kSound, 0, true, true},
  };
  for (const Case& c : cases) {
    // The cases share id 3. The first pass has no such track and ignores the result; later passes
    // free the id. The media goes with its track, so the reference is fetched anew on each pass.
    movie.RemoveTrack(3);
    host::Media& media = *movie.AddTrack(TrackOf(3, c.kind, c.refusals)).GetMedia();
    EXPECT_EQ(media.BeginEdits(), c.begins) << c.label;
    EXPECT_EQ(media.AddSample(textSample, 10, {}).has_value(), c.takesSample) << c.label;
    media.EndEdits();
  }
}

// The refusal affects reading the mode, not setting it: the new value is stored, which is why the
// test looks at the sprite's own field as well as at the getter.
TEST(RefusalTest, ASpriteRefusingItsModeTakesANewOneAllTheSame) {
  PlayerMovie movie;
  SpriteTrackMedia& sprites = *movie.AddTrack(TrackOf(1, TrackKind::kSprite)).Sprite();
  SpriteTrackMedia::Sprite refusing;
  refusing.id = 7;
  refusing.refusals = refusal::kGraphicsMode;
  sprites.AddSprite(refusing);
  SpriteTrackMedia::Sprite plain;
  plain.id = 8;
  sprites.AddSprite(plain);
  EXPECT_EQ(sprites.SpriteGraphicsMode(7), std::nullopt);
  EXPECT_EQ(sprites.SpriteGraphicsMode(8), kDefaultGraphicsMode);
  EXPECT_TRUE(sprites.SetSpriteGraphicsMode(7, {32, 1, 2, 3}));
  EXPECT_EQ(sprites.FindSprite(7)->mode, (host::GraphicsMode{32, 1, 2, 3}));
  EXPECT_EQ(sprites.SpriteGraphicsMode(7), std::nullopt);
}

TEST(RefusalTest, AMovieRefusingNewTracksMakesNone) {
  PlayerMovie movie;
  EXPECT_NE(movie.NewTrack(platform::FourCC("vide"), 0, 0, {}), nullptr);
  MovieStatement refusing;
  refusing.refusals = refusal::kNewTracks;
  // Describing the movie puts the refusal in force but keeps the track made before it, so the
  // count stays at one.
  movie.Describe(refusing);
  EXPECT_EQ(movie.NewTrack(platform::FourCC("vide"), 0, 0, {}), nullptr);
  EXPECT_EQ(movie.TrackCount(), 1);
}

TEST(RefusalTest, ImagingRefusingOffscreensOrTrackDrawingSaysSo) {
  std::ostringstream out;
  PlayerImaging imaging(out);
  PlayerMovie movie;
  PlayerTrack& track = movie.AddTrack(TrackOf(3, TrackKind::kVideo));
  std::unique_ptr<host::Offscreen> offscreen = imaging.NewOffscreen({0, 0, 10, 10}, 8);
  ASSERT_NE(offscreen, nullptr);

  // SetRefusals replaces the whole mask instead of adding to it. Setting kOffscreens next
  // therefore lifts the drawing refusal, and zero lifts both.
  imaging.SetRefusals(refusal::kTrackDrawing);
  EXPECT_FALSE(imaging.DrawTrackInto(track, *offscreen, nullptr));
  EXPECT_EQ(imaging.DrawingOffscreenOf(track), std::nullopt);
  imaging.SetRefusals(refusal::kOffscreens);
  EXPECT_EQ(imaging.NewOffscreen({0, 0, 10, 10}, 8), nullptr);
  EXPECT_EQ(imaging.LiveOffscreens(), 1u);
  EXPECT_TRUE(imaging.DrawTrackInto(track, *offscreen, nullptr)) << "offscreens already made still take tracks";
  imaging.SetRefusals(0);
  // The result is a temporary, destroyed at the end of this statement, so its disposal is the last
  // line printed. It gets number 2 because the refused offscreen used up none. Offscreen 1 is
  // still held when the output is read.
  EXPECT_NE(imaging.NewOffscreen({0, 0, 10, 10}, 8), nullptr);
  EXPECT_EQ(out.str(),
            "imaging offscreen 1 made bounds=0,0,10,10 depth=8\n"
            "imaging track 3 does not draw into offscreen 1\n"
            "imaging offscreen refused bounds=0,0,10,10 depth=8\n"
            "imaging track 3 draws into offscreen 1\n"
            "imaging offscreen 2 made bounds=0,0,10,10 depth=8\n"
            "imaging offscreen 2 disposed\n");
}

// The sets of names differ by statement: mode is valid for a sprite but not for a track. A
// trailing comma leaves an empty name after it, which is an error as well.
TEST(RefusalTest, ScriptsNameWhatATrackOrASpriteRefuses) {
  Script script = ParseScript(
      "host refuse=track-drawing,offscreens\n"
      "movie refuse=new-tracks\n"
      "track 1 sprite\n"
      "sprite 1 7 refuse=mode\n"
      "track 2 text refuse=samples,dimensions,edits\n"
      "track 3 video refuse=mode\n"
      "sprite 1 8 refuse=samples\n"
      "track 4 video refuse=dimensions,\n"
      "movie name=\"m\" id=3 external refuse=tracks\n",
      "test.pelo");
  ASSERT_EQ(script.errors.size(), 4u);
  EXPECT_EQ(script.errors[0].message, "unknown refusal \"mode\" (dimensions, edits, samples)");
  EXPECT_EQ(script.errors[1].message, "unknown refusal \"samples\" (mode)");
  EXPECT_EQ(script.errors[2].message, "unknown refusal \"\" (dimensions, edits, samples)");
  EXPECT_EQ(script.errors[3].message, "unknown refusal \"tracks\" (new-tracks)");
  ASSERT_GE(script.statements.size(), 5u);
  EXPECT_EQ(std::get<HostStatement>(script.statements[0].what).refusals,
            refusal::kTrackDrawing | refusal::kOffscreens);
  EXPECT_EQ(std::get<MovieStatement>(script.statements[1].what).refusals, refusal::kNewTracks);
  EXPECT_EQ(std::get<SpriteStatement>(script.statements[3].what).refusals, refusal::kGraphicsMode);
  EXPECT_EQ(std::get<TrackStatement>(script.statements[4].what).refusals,
            refusal::kSamples | refusal::kDimensions | refusal::kEdits);
}

// ---- the record of calls ----

TEST(CallRecordTest, EditingCallsAreRecordedInOrderWithTheirFailures) {
  PlayerMovie movie;
  TrackStatement description = TrackOf(1, TrackKind::kVideo, refusal::kSamples);
  // These 600 units hold no media, so MediaTimeOf(10) finds none, and they end before 900, where
  // the refused deletion starts.
  description.duration = 600;
  PlayerTrack& track = movie.AddTrack(description);
  track.EndDescription();  // one empty segment of 600
  host::Media& media = *track.GetMedia();
  EXPECT_EQ(track.Calls().Take(), "none");

  // The record gives a sample's size in bytes and its duration, not its contents, so abc for 20
  // units reads AddSample(3, 20). The rate 0x8000 further down is half of 0x10000 and reads 0.5.
  media.BeginEdits();
  media.AddSample(Bytes("abc"), 20, {});
  media.EndEdits();
  track.MediaTimeOf(10);
  track.DeleteSegment(900, 10);
  track.InsertMedia(0, 0, 10, 0x8000);
  track.ScaleSegment(0, 300, 600);
  EXPECT_EQ(track.Calls().Take(),
            "BeginEdits(), AddSample(3, 20) refused, EndEdits(), MediaTimeOf(10) refused, "
            "DeleteSegment(900, 10) refused, InsertMedia(0, 0, 10, 0.5) refused, ScaleSegment(0, 300, 600)");
  EXPECT_EQ(track.Calls().Take(), "none") << "taking the record starts it again";
}

TEST(CallRecordTest, OnlyTheLatestCallsAreKeptAndTheOthersCounted) {
  CallRecord record;
  // The last call being number 258 puts kMaxCalls at 256, so 259 calls push out the first three
  // and Call(3) becomes the oldest kept. List holds just the kept calls; Take adds the count of
  // those dropped and clears both.
  for (size_t k = 0; k < CallRecord::kMaxCalls + 3; ++k) record.Add("Call(" + std::to_string(k) + ")", true);
  EXPECT_EQ(record.List().size(), CallRecord::kMaxCalls);
  EXPECT_EQ(record.List().front(), "Call(3)");
  const std::string taken = record.Take();
  EXPECT_TRUE(taken.starts_with("... 3 earlier, Call(3), Call(4), ")) << taken.substr(0, 40);
  EXPECT_TRUE(taken.ends_with(", Call(258)"));
  EXPECT_EQ(record.Take(), "none");
}

TEST(CallRecordTest, AScriptShowsTheCallsTheComponentMadeOfATrack) {
  // The 600 and 300 given to W00A come out as the arguments of DeleteSegment. The first show calls
  // takes the record, so the second finds none. The width reads none because of the refusal,
  // although the statement gives 100, and track 9, which the script does not describe, reads none
  // without an error.
  const std::string text =
      "track 1 sprite\n"
      "track 2 video width=100 height=50 duration=1200 samples=2 refuse=dimensions\n"
      "W312 0x12000001 2\n"
      "W00A 0x12000001 600 300\n"
      "show calls 2\n"
      "show calls 2\n"
      "show track 2 width\n"
      "show calls 9\n";
  ScriptText source(text, "test.pelo");
  ScriptCheck check = CheckScript(source);
  ASSERT_TRUE(check.Passed()) << (check.errors.Reported().empty() ? "" : check.errors.Reported()[0].message);
  std::ostringstream out;
  std::ostringstream errors;
  Player player("test.pelo", HostFacts{}, 0, out, errors);
  player.Play(source, check);
  EXPECT_EQ(out.str(),
            "calls 2 = DeleteSegment(600, 300)\n"
            "calls 2 = none\n"
            "track 2 width = none\n"
            "calls 9 = none\n");
  EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace pelo::player
