// The editing commands through the entry point: a sample copied from one track into
// another across time scales inside one edit session, a track's end stretched, a segment
// deleted, and the video and track frame rates.

#include "movie/movie_editing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component_fixture.h"
#include "vr_fakes.h"

namespace pelo {
namespace {

using component_testing::Parameter;
using platform::FourCC;
using vr_fakes::CallLog;
using vr_fakes::VariableValue;

// External movies found by name, as the host plays them beside the stage.
class HostWithMovies : public component_testing::RecordingController {
 public:
  std::optional<ExternalMovie> FindMovieNamed(std::string_view name) override {
    auto it = movies.find(std::string(name));
    return it == movies.end() ? std::nullopt : std::optional<ExternalMovie>(ExternalMovie{it->second, this});
  }
  std::map<std::string, host::Movie*> movies;
};

// The stage runs on 300 units a second: 1 the results, 2 a video track whose media runs
// on 1000 (samples "A" 0-500, "B" 500-1000 and "C" 1000-2000, "jpeg") and whose edit list
// plays media time 0 from track time 0 for 1000 units, 3 a video track on 2400 holding
// one sample "X" of 100, 4 a sound track, 5 a track without media. The external movie
// "Far" runs on 90 and has 1 a video track on 600.
class MovieEditingTest : public component_testing::ComponentFixture {
 protected:
  static constexpr int32_t kSource = 0x12000001;
  static constexpr int32_t kDestination = 0x12000002;

  MovieEditingTest() {
    results = &stage.AddResults(kCallingTrack);
    source = &stage.Add(2);
    vr_fakes::EditableMedia& sourceMedia = source->GiveMedia(FourCC("vide"), 1000);
    sourceMedia.AddSampleOf("A", 500, "jpeg");
    sourceMedia.AddSampleOf("B", 500, "jpeg");
    sourceMedia.AddSampleOf("C", 1000, "jpeg");
    source->edits = {{0, 1000, 0}};
    destination = &stage.Add(3);
    destinationMedia = &destination->GiveMedia(FourCC("vide"), 2400);
    destinationMedia->AddSampleOf("X", 100, "rle ");
    stage.Add(4).GiveMedia(FourCC("soun"), 44100);
    stage.Add(5);
    far.Add(1).GiveMedia(FourCC("vide"), 600);
    hostMovies.movies["Far"] = &far;
    target.movie = &stage;
    target.controller = &hostMovies;
    target.defaultTrack = stage.Find(kCallingTrack);
  }

  void SetUp() override {
    ComponentFixture::SetUp();
    Aim(kSource, 2);
    Aim(kDestination, 3);
  }

  ComponentResult SendToHost(uint32_t code, std::vector<Parameter> parameters) {
    component_testing::WiredAction action =
        component_testing::BuildAction(component_testing::BigEndian(code), {}, std::move(parameters));
    hostMovies.expectedContainer = &action.container;
    hostMovies.expectedAction = action.action;
    return instance.Execute(action.container, action.action, target);
  }
  void Aim(int32_t targetID, host::TrackID track) { SendToHost(FourCC("W312"), {targetID, track}); }
  std::optional<VariableValue> Result(int32_t id) const { return results->Variable(id); }

  vr_fakes::StageMovie stage{300};
  vr_fakes::StageMovie far{90};
  vr_fakes::ResultSprites* results = nullptr;
  vr_fakes::StageTrack* source = nullptr;
  vr_fakes::StageTrack* destination = nullptr;
  vr_fakes::EditableMedia* destinationMedia = nullptr;
  HostWithMovies hostMovies;
};

// ---- samples copied between tracks ----

TEST_F(MovieEditingTest, ReplacingASampleCopiesItIntoTheDestinationInOneEditSession) {
  // From 1.5 s of the source, to 2 s of the destination for 0.5 s.
  SendToHost(FourCC("W00>"), {kSource, kDestination, 900, 1200, 300});
  // 900/600 s is 450 of the stage's units, and media time 1500 under the edit list.
  EXPECT_EQ(source->log, CallLog{"MediaTimeOf 450"});
  // 0.5 s is 150 units of the stage, and 1200 of the destination media; the new sample
  // starts after "X".
  const CallLog expected = {"BeginEdits", "AddSample C 1200 jpeg", "DeleteSegment 600 150",
                            "InsertMedia 600 100 1200 65536", "EndEdits"};
  EXPECT_EQ(destination->log, expected);
  EXPECT_FALSE(destinationMedia->editing);
}

TEST_F(MovieEditingTest, InsertingASampleDeletesNothing) {
  SendToHost(FourCC("W00?"), {kSource, kDestination, 0, 600, 600});
  const CallLog expected = {"BeginEdits", "AddSample A 2400 jpeg", "InsertMedia 300 100 2400 65536", "EndEdits"};
  EXPECT_EQ(destination->log, expected);
}

TEST_F(MovieEditingTest, EachTrackTakesItsOwnMoviesTimeScale) {
  // The destination lives in "Far", on 90 units a second.
  SendToHost(FourCC("W319"), {kDestination, std::string("Far")});
  Aim(kDestination, 1);
  SendToHost(FourCC("W00?"), {kSource, kDestination, 1000, 1200, 300});
  EXPECT_EQ(source->log, CallLog{"MediaTimeOf 500"});
  // 2 s is 180 units of "Far", 0.5 s is 45 of them, and 300 units of its media.
  const CallLog expected = {"BeginEdits", "AddSample C 300 jpeg", "InsertMedia 180 0 300 65536", "EndEdits"};
  EXPECT_EQ(far.Track(1).log, expected);
}

TEST_F(MovieEditingTest, ACopyThatCannotBeMadeLeavesTheDestinationAlone) {
  struct Case {
    const char* label;
    int32_t sourceTrack;
    int32_t destinationTrack;
    int32_t sourceTime;
    CallLog destinationLog;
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
    stage.Track(3).log.clear();
    stage.Track(4).log.clear();
    SendToHost(FourCC("W00>"), {kSource, kDestination, c.sourceTime, 0, 600});
    for (host::TrackID track : {3, 4}) {
      CallLog edits;
      for (const std::string& call : stage.Track(track).log)
        if (call.rfind("MediaTimeOf", 0) != 0) edits.push_back(call);
      EXPECT_EQ(edits, c.destinationLog) << c.label << ", track " << track;
    }
  }
  // Targets that name no Target at all.
  stage.Track(3).log.clear();
  SendToHost(FourCC("W00?"), {0x18000001, kDestination, 0, 0, 600});
  SendToHost(FourCC("W00?"), {kSource, 0, 0, 0, 600});
  EXPECT_TRUE(stage.Track(3).log.empty());
}

TEST_F(MovieEditingTest, AFailedEditSessionEndsWhereItFails) {
  destinationMedia->editsBegin = false;
  SendToHost(FourCC("W00>"), {kSource, kDestination, 0, 0, 600});
  EXPECT_EQ(destination->log, CallLog{"BeginEdits"}) << "an edit session that did not begin is not ended";

  destination->log.clear();
  destinationMedia->editsBegin = true;
  destinationMedia->addsSamples = false;
  SendToHost(FourCC("W00>"), {kSource, kDestination, 0, 0, 600});
  EXPECT_EQ(destination->log, (CallLog{"BeginEdits", "AddSample A 2400 jpeg", "EndEdits"}));
  EXPECT_FALSE(destinationMedia->editing);
}

TEST_F(MovieEditingTest, TimesBeyondThirtyTwoBitsWrapAsTheyDid) {
  // 10,000,000 × 300 wraps to -1,294,967,296 in 32 bits, and / 600 gives -2,158,278.
  source->edits.clear();
  SendToHost(FourCC("W00?"), {kSource, kDestination, 10'000'000, 0, 600});
  EXPECT_EQ(source->log, CallLog{"MediaTimeOf -2158278"});
  // The extremes neither trap nor divide by zero.
  for (int32_t extreme : {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1}) {
    destination->duration = extreme;
    SendToHost(FourCC("W00>"), {kSource, kDestination, 0, extreme, extreme});
    SendToHost(FourCC("W00@"), {kDestination, extreme});
    SendToHost(FourCC("W00A"), {kDestination, extreme, extreme});
  }
}

// ---- stretching and deleting ----

TEST_F(MovieEditingTest, StretchingScalesTheTracksLastUnit) {
  destination->duration = 900;
  SendToHost(FourCC("W00@"), {kDestination, 1200});
  EXPECT_EQ(destination->log, CallLog{"ScaleSegment 899 1 600"});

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
    if (vr_fakes::StageTrack* track = stage.Find(c.track)) track->duration = c.duration;
    Aim(kDestination, c.track);
    for (host::TrackID track : {3, 5}) stage.Track(track).log.clear();
    SendToHost(FourCC("W00@"), {kDestination, 1200});
    for (host::TrackID track : {3, 5}) EXPECT_TRUE(stage.Track(track).log.empty()) << c.label;
  }
}

TEST_F(MovieEditingTest, DeletingASegmentTakesItInMovieUnits) {
  SendToHost(FourCC("W00A"), {kDestination, 600, 300});
  EXPECT_EQ(destination->log, CallLog{"DeleteSegment 300 150"});
  Aim(kDestination, 5);
  SendToHost(FourCC("W00A"), {kDestination, 600, 300});
  EXPECT_TRUE(stage.Track(5).log.empty());
}

// ---- frame rates ----

class FrameRateTest : public MovieEditingTest {
 protected:
  FrameRateTest() {
    video = &stage.Add(6).GiveVideo(600);
    video->frameRate = (25 << 16) | 0x8000;  // 25.5 frames a second
  }
  void SetUp() override {
    MovieEditingTest::SetUp();
    Aim(kSource, 6);
  }
  void AdvanceTicks(uint32_t ticks) { host.Timers().Advance(ticks); }

  vr_fakes::VideoSamples* video = nullptr;
};

TEST_F(FrameRateTest, TheVideoRateIsTheMeasuredFixedPointRate) {
  SendToHost(FourCC("W00C"), {kSource, 1});
  EXPECT_EQ(Result(1), VariableValue(25.5f));
  video->frameRate.reset();
  SendToHost(FourCC("W00C"), {kSource, 2});
  EXPECT_EQ(Result(2), VariableValue(0.0f)) << "no statistics";
  for (host::TrackID notVideo : {2, 5, 99}) {
    Aim(kSource, notVideo);
    SendToHost(FourCC("W00C"), {kSource, 3});
    EXPECT_EQ(Result(3), VariableValue(0.0f)) << notVideo;
    results->variables.erase(3);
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
    SendToHost(FourCC("W00C"), {kSource, ++variable});
    EXPECT_EQ(video->resets, step.resets) << "after advancing " << step.advance;
    EXPECT_EQ(Result(variable), VariableValue(25.5f));
  }
}

TEST_F(FrameRateTest, TheTickCountWrapsWithoutStoppingTheResets) {
  AdvanceTicks(0xFFFFFFC0u);  // 64 ticks before the count wraps
  SendToHost(FourCC("W00C"), {kSource, 1});
  EXPECT_EQ(video->resets, 1);
  AdvanceTicks(100);  // the count reads 36 now
  SendToHost(FourCC("W00C"), {kSource, 2});
  EXPECT_EQ(video->resets, 2);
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
    if (stage.Find(c.track)) stage.Track(c.track).duration = c.duration;
    Aim(kSource, c.track);
    SendToHost(FourCC("W00\x92"), {kSource, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(c.expected)) << c.label;
  }
}

}  // namespace
}  // namespace pelo
