// The editing commands through the entry point: a sample copied from one track into
// another across time scales inside one edit session, a track's end stretched, a segment
// deleted, and the video and track frame rates.

#include "movie/movie_editing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component_fixture.h"
#include "host_doubles.h"
#include "player/model/movie.h"
#include "player/run/movie_set.h"

namespace pelo {
namespace {

using component_testing::Parameter;
using platform::FourCC;
using player::TrackKind;
using player::VariableValue;
using Calls = std::vector<std::string>;

struct SampleOf {
  std::string data;
  host::TimeValue duration;
  std::string description;
};

// A track of the movie in place of the one of its ID, holding the samples, its edit list
// as the movie's description leaves it: the samples from track time 0 for `duration`
// units (as long as they last without one).
player::PlayerTrack& Rebuild(player::PlayerMovie& movie, player::TrackStatement description,
                             const std::vector<SampleOf>& samples = {}) {
  movie.RemoveTrack(description.id);
  player::PlayerTrack& track = movie.AddTrack(description);
  for (const SampleOf& sample : samples) {
    const auto* data = reinterpret_cast<const uint8_t*>(sample.data.data());
    const auto* kind = reinterpret_cast<const uint8_t*>(sample.description.data());
    EXPECT_TRUE(track.Video()->Samples().Add({data, sample.data.size()}, sample.duration,
                                             {kind, sample.description.size()}));
  }
  track.EndDescription();
  return track;
}

player::TrackStatement TrackOf(host::TrackID id, TrackKind kind, std::optional<int32_t> mediaTimeScale = std::nullopt,
                               std::optional<int32_t> duration = std::nullopt) {
  player::TrackStatement track{id, kind, {}, {}, mediaTimeScale};
  track.duration = duration;
  return track;
}

// The last sample a media holds, as "DATA DURATION DESCRIPTION".
std::string LastSample(player::PlayerTrack& track) {
  const player::MediaSamples& samples = track.Video()->Samples();
  if (samples.All().empty()) return "none";
  const player::MediaSamples::Sample& last = samples.All().back();
  std::span<const uint8_t> description = samples.Description(last.description);
  return std::string(last.data.begin(), last.data.end()) + " " + std::to_string(last.duration) + " " +
         std::string(description.begin(), description.end());
}

// The calls made of a track since the last look, but for MediaTimeOf.
Calls EditCalls(player::PlayerTrack& track) {
  Calls edits;
  for (const std::string& call : track.Calls().List())
    if (!call.starts_with("MediaTimeOf")) edits.push_back(call);
  track.Calls().Clear();
  return edits;
}

// The stage runs on 300 units a second: 1 the results, 2 a video track whose media runs
// on 1000 (samples "A" 0-500, "B" 500-1000 and "C" 1000-2000, "jpeg") and whose edit list
// plays media time 0 from track time 0 for 1000 units, 3 a video track on 2400 holding
// one sample "X" of 100 and lasting 3000 units, 4 a sound track, 5 a track without
// media. The external movie "Far" runs on 90 and has 1 a video track on 600.
class MovieEditingTest : public component_testing::ComponentFixture {
 protected:
  static constexpr int32_t kSource = 0x12000001;
  static constexpr int32_t kDestination = 0x12000002;

  MovieEditingTest() {
    movie.SetClock(300, 0);
    source = &AddSource(1000);
    destination = &AddDestination(3000);
    movie.AddTrack(TrackOf(4, TrackKind::kSound, 44100));
    movie.AddTrack(TrackOf(5, TrackKind::kNone));
    far = &hostMovies.AddMovie("Far", 1, 90);
    far->AddTrack(TrackOf(1, TrackKind::kVideo, 600));
    controller.Attach(&movie, &hostMovies);
  }

  void SetUp() override {
    ComponentFixture::SetUp();
    Aim(kSource, 2);
    Aim(kDestination, 3);
  }

  player::PlayerTrack& AddSource(int32_t duration) {
    return Rebuild(movie, TrackOf(2, TrackKind::kVideo, 1000, duration),
                   {{"A", 500, "jpeg"}, {"B", 500, "jpeg"}, {"C", 1000, "jpeg"}});
  }
  player::PlayerTrack& AddDestination(int32_t duration) {
    return Rebuild(movie, TrackOf(3, TrackKind::kVideo, 2400, duration), {{"X", 100, "rle "}});
  }

  void Aim(int32_t targetID, host::TrackID track) { Send(FourCC("W312"), {targetID, track}); }
  std::optional<VariableValue> Result(int32_t id) { return Variable(id); }

  host_doubles::MoviesBesideTheStage hostMovies{movie, controller};
  player::PlayerMovie* far = nullptr;
  player::PlayerTrack* source = nullptr;
  player::PlayerTrack* destination = nullptr;
};

// ---- samples copied between tracks ----

TEST_F(MovieEditingTest, ReplacingASampleCopiesItIntoTheDestinationInOneEditSession) {
  // From 1.5 s of the source, to 2 s of the destination for 0.5 s.
  Send(FourCC("W00>"), {kSource, kDestination, 900, 1200, 300});
  // 900/600 s is 450 of the stage's units, and media time 1500 under the edit list.
  EXPECT_EQ(source->Calls().Take(), "MediaTimeOf(450)");
  // 0.5 s is 150 units of the stage, and 1200 of the destination media; the new sample
  // starts after "X".
  EXPECT_EQ(destination->Calls().Take(),
            "BeginEdits(), AddSample(1, 1200), DeleteSegment(600, 150), InsertMedia(600, 100, 1200, 1), EndEdits()");
  EXPECT_EQ(LastSample(*destination), "C 1200 jpeg");
  EXPECT_FALSE(destination->Video()->Editing());
}

TEST_F(MovieEditingTest, InsertingASampleDeletesNothing) {
  Send(FourCC("W00?"), {kSource, kDestination, 0, 600, 600});
  EXPECT_EQ(destination->Calls().Take(),
            "BeginEdits(), AddSample(1, 2400), InsertMedia(300, 100, 2400, 1), EndEdits()");
  EXPECT_EQ(LastSample(*destination), "A 2400 jpeg");
}

TEST_F(MovieEditingTest, EachTrackTakesItsOwnMoviesTimeScale) {
  // The destination lives in "Far", on 90 units a second.
  Send(FourCC("W319"), {kDestination, std::string("Far")});
  Aim(kDestination, 1);
  Send(FourCC("W00?"), {kSource, kDestination, 1000, 1200, 300});
  EXPECT_EQ(source->Calls().Take(), "MediaTimeOf(500)");
  // 2 s is 180 units of "Far", 0.5 s is 45 of them, and 300 units of its media.
  player::PlayerTrack& farTrack = *far->FindTrack(1);
  EXPECT_EQ(farTrack.Calls().Take(), "BeginEdits(), AddSample(1, 300), InsertMedia(180, 0, 300, 1), EndEdits()");
  EXPECT_EQ(LastSample(farTrack), "C 300 jpeg");
}

TEST_F(MovieEditingTest, ACopyThatCannotBeMadeLeavesTheDestinationAlone) {
  struct Case {
    const char* label;
    int32_t sourceTrack;
    int32_t destinationTrack;
    int32_t sourceTime;
    Calls destinationCalls;
  };
  const Case cases[] = {
      {"a source that does not resolve", 99, 3, 0, {}},
      {"a destination without media", 2, 5, 0, {}},
      {"a source without media", 5, 3, 0, {}},
      {"media of different types", 2, 4, 0, {}},
      {"a source time in no edit", 2, 3, 2400, {}},
      {"a media time with no sample", 3, 3, 1200, {}},  // "X" lasts 100 of 2400
  };
  for (const Case& c : cases) {
    Aim(kSource, c.sourceTrack);
    Aim(kDestination, c.destinationTrack);
    for (host::TrackID track : {3, 4}) movie.Track(track).Calls().Clear();
    Send(FourCC("W00>"), {kSource, kDestination, c.sourceTime, 0, 600});
    for (host::TrackID track : {3, 4})
      EXPECT_EQ(EditCalls(movie.Track(track)), c.destinationCalls) << c.label << ", track " << track;
  }
  // Targets that name no Target at all.
  Send(FourCC("W00?"), {0x18000001, kDestination, 0, 0, 600});
  Send(FourCC("W00?"), {kSource, 0, 0, 0, 600});
  EXPECT_EQ(movie.Track(3).Calls().Take(), "none");
}

TEST_F(MovieEditingTest, AFailedEditSessionEndsWhereItFails) {
  player::TrackStatement refusing = TrackOf(3, TrackKind::kVideo, 2400, 3000);
  refusing.refusals = player::refusal::kEdits;
  Rebuild(movie, refusing, {{"X", 100, "rle "}});
  Send(FourCC("W00>"), {kSource, kDestination, 0, 0, 600});
  EXPECT_EQ(movie.Track(3).Calls().Take(), "BeginEdits() refused")
      << "an edit session that did not begin is not ended";

  refusing.refusals = player::refusal::kSamples;
  player::PlayerTrack& refusingSamples = Rebuild(movie, refusing, {{"X", 100, "rle "}});
  Send(FourCC("W00>"), {kSource, kDestination, 0, 0, 600});
  EXPECT_EQ(refusingSamples.Calls().Take(), "BeginEdits(), AddSample(1, 2400) refused, EndEdits()");
  EXPECT_EQ(LastSample(refusingSamples), "X 100 rle ");
  EXPECT_FALSE(refusingSamples.Video()->Editing());
}

TEST_F(MovieEditingTest, TimesBeyondThirtyTwoBitsWrapAsTheyDid) {
  // 10,000,000 × 300 wraps to -1,294,967,296 in 32 bits, and / 600 gives -2,158,278.
  Send(FourCC("W00?"), {kSource, kDestination, 10'000'000, 0, 600});
  EXPECT_EQ(source->Calls().Take(), "MediaTimeOf(-2158278) refused");
  // The extremes neither trap nor divide by zero.
  auto& extremeTrack =
      host_doubles::ReplaceTrack<host_doubles::TrackOfAnyDuration>(movie, TrackOf(3, TrackKind::kVideo, 2400));
  for (int32_t extreme : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1}) {
    extremeTrack.duration = extreme;
    Send(FourCC("W00>"), {kSource, kDestination, 0, extreme, extreme});
    Send(FourCC("W00@"), {kDestination, extreme});
    Send(FourCC("W00A"), {kDestination, extreme, extreme});
  }
}

// ---- stretching and deleting ----

TEST_F(MovieEditingTest, StretchingScalesTheTracksLastUnit) {
  AddDestination(900);
  Send(FourCC("W00@"), {kDestination, 1200});
  EXPECT_EQ(movie.Track(3).Calls().Take(), "ScaleSegment(899, 1, 600)");

  struct Case {
    const char* label;
    host::TrackID track;
    host::TimeValue duration;
  };
  const Case nothing[] = {
      {"a track without media", 5, 900},
      {"a track without time", 3, 0},
      {"a track the movie does not have", 99, 900},
  };
  for (const Case& c : nothing) {
    if (c.track == 3) AddDestination(c.duration);
    if (c.track == 5) Rebuild(movie, TrackOf(5, TrackKind::kNone, std::nullopt, c.duration));
    Aim(kDestination, c.track);
    Send(FourCC("W00@"), {kDestination, 1200});
    for (host::TrackID track : {3, 5}) EXPECT_EQ(movie.Track(track).Calls().Take(), "none") << c.label;
  }
}

TEST_F(MovieEditingTest, DeletingASegmentTakesItInMovieUnits) {
  Send(FourCC("W00A"), {kDestination, 600, 300});
  EXPECT_EQ(destination->Calls().Take(), "DeleteSegment(300, 150)");
  Aim(kDestination, 5);
  Send(FourCC("W00A"), {kDestination, 600, 300});
  EXPECT_EQ(movie.Track(5).Calls().Take(), "none");
}

// ---- frame rates ----

class FrameRateTest : public MovieEditingTest {
 protected:
  FrameRateTest() { AddVideo((25 << 16) | 0x8000); }  // 25.5 frames a second

  // Track 6: video on 600 without samples, whose statistics report the rate.
  void AddVideo(std::optional<host::Fixed> frameRate, std::optional<int32_t> duration = std::nullopt) {
    player::TrackStatement description = TrackOf(6, TrackKind::kVideo, 600, duration);
    description.frameRate = frameRate;
    video = Rebuild(movie, description).Video();
  }
  void SetUp() override {
    MovieEditingTest::SetUp();
    Aim(kSource, 6);
  }
  void AdvanceTicks(uint32_t ticks) { host.Timers().Advance(ticks); }

  player::VideoTrackMedia* video = nullptr;
};

TEST_F(FrameRateTest, TheVideoRateIsTheMeasuredFixedPointRate) {
  Send(FourCC("W00C"), {kSource, 1});
  EXPECT_EQ(Result(1), VariableValue(25.5f));
  AddVideo(std::nullopt);
  Send(FourCC("W00C"), {kSource, 2});
  EXPECT_EQ(Result(2), VariableValue(0.0f)) << "no statistics";
  for (host::TrackID notVideo : {2, 5, 99}) {
    Aim(kSource, notVideo);
    movie.Sprite(kCallingTrack).SetActionVariable(3, -1);  // so that the command must write it
    Send(FourCC("W00C"), {kSource, 3});
    EXPECT_EQ(Result(3), VariableValue(0.0f)) << notVideo;
  }
}

TEST_F(FrameRateTest, StatisticsStartAnewAtMostOnceASecond) {
  // Ticks are the host's 1/60 s count as an unsigned 32-bit number, compared with the
  // tick of the last reset (0 while there was none) by unsigned difference.
  struct Step {
    uint32_t advance;
    int resets;
  };
  const Step steps[] = {
      {0, 0},   // at tick 0, nothing has passed since "the last reset"
      {59, 0},  // tick 59
      {1, 1},   // tick 60: more than 59 ticks
      {30, 1},  // tick 90
      {29, 1},  // tick 119: 59 since the reset
      {1, 2},   // tick 120
      {0, 2},   // twice within one second
  };
  int32_t variable = 10;
  for (const Step& step : steps) {
    AdvanceTicks(step.advance);
    Send(FourCC("W00C"), {kSource, ++variable});
    EXPECT_EQ(video->ResetCount(), step.resets) << "after advancing " << step.advance;
    EXPECT_EQ(Result(variable), VariableValue(25.5f));
  }
}

TEST_F(FrameRateTest, TheTickCountWrapsWithoutStoppingTheResets) {
  AdvanceTicks(0xFFFFFFC0u);  // 64 ticks before the count wraps
  Send(FourCC("W00C"), {kSource, 1});
  EXPECT_EQ(video->ResetCount(), 1);
  AdvanceTicks(100);  // the count reads 36 now
  Send(FourCC("W00C"), {kSource, 2});
  EXPECT_EQ(video->ResetCount(), 2);
}

TEST_F(FrameRateTest, TheTrackRateIsSamplesPerSecondOfMovieTime) {
  struct Case {
    const char* label;
    host::TrackID track;
    host::TimeValue duration;
    float expected;
  };
  const Case cases[] = {
      {"3 samples in 2 s", 2, 600, 1.5f},
      {"3 samples in 1/300 s", 2, 1, 900},
      {"a track without time", 2, 0, 0},
      {"a track without samples", 6, 300, 0},
      {"a track without media", 5, 600, 0},
      {"a track the movie does not have", 99, 600, 0},
  };
  int32_t variable = 20;
  for (const Case& c : cases) {
    if (c.track == 2) AddSource(c.duration);
    if (c.track == 6) AddVideo((25 << 16) | 0x8000, c.duration);
    if (c.track == 5) Rebuild(movie, TrackOf(5, TrackKind::kNone, std::nullopt, c.duration));
    Aim(kSource, c.track);
    Send(FourCC("W00\x92"), {kSource, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(c.expected)) << c.label;
  }
}

}  // namespace
}  // namespace pelo
