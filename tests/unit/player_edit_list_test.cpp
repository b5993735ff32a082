#include "player/model/edit_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelo::player {
namespace {

constexpr host::Fixed kOne = 0x10000;
constexpr TimeScales kSameScale{600, 600};

// Segments as "duration@media" ("300@-1" is empty), with "/rate" when it is not 1.
std::string Describe(const EditList& edits) {
  std::string text;
  for (const EditSegment& segment : edits.Segments()) {
    if (!text.empty()) text += ' ';
    text += std::to_string(segment.duration) + "@" + std::to_string(segment.mediaTime);
    if (segment.rate != kOne) text += "/" + std::to_string(segment.rate);
  }
  return text;
}

// A track of 1000 units: 400 of media from 0, an empty 100, 500 of media from 2000.
EditList ThreeSegments() {
  EditList edits;
  edits.Append({400, 0, kOne});
  edits.Append({100, -1, kOne});
  edits.Append({500, 2000, kOne});
  return edits;
}

struct DeleteCase {
  int64_t start;
  int64_t duration;
  bool done;
  const char* after;
};

class EditDeleteTest : public testing::TestWithParam<DeleteCase> {};

TEST_P(EditDeleteTest, TakesTheSpanOutSplittingWhatItCuts) {
  EditList edits = ThreeSegments();
  EXPECT_EQ(edits.Delete(GetParam().start, GetParam().duration, kSameScale), GetParam().done);
  EXPECT_EQ(Describe(edits), GetParam().after);
  int64_t total = 0;
  for (const EditSegment& segment : edits.Segments()) total += segment.duration;
  EXPECT_EQ(edits.Duration(), total);
}

INSTANTIATE_TEST_SUITE_P(
    Spans, EditDeleteTest,
    testing::Values(DeleteCase{0, 400, true, "100@-1 500@2000"},              // one whole segment
                    DeleteCase{100, 200, true, "100@0 100@300 100@-1 500@2000"},  // inside one
                    DeleteCase{300, 300, true, "300@0 400@2100"},              // across three
                    DeleteCase{900, 5000, true, "400@0 100@-1 400@2000"},      // past the end
                    DeleteCase{0, 1000, true, ""},                             // everything
                    DeleteCase{250, 0, true, "400@0 100@-1 500@2000"},         // nothing to take
                    DeleteCase{1000, 10, false, "400@0 100@-1 500@2000"},      // at the end
                    DeleteCase{-1, 10, false, "400@0 100@-1 500@2000"},
                    DeleteCase{10, -1, false, "400@0 100@-1 500@2000"}));

TEST(EditListTest, MediaTimesFollowTheSegmentsAndTheirRates) {
  EditList edits;
  edits.Append({300, 1000, kOne});
  edits.Append({200, -1, kOne});
  edits.Append({100, 50, 2 * kOne});
  // The media runs at 1200 while the movie runs at 600: a unit of track time is two.
  const TimeScales scales{600, 1200};
  struct Case {
    int64_t time;
    std::optional<host::TimeValue> media;
  };
  for (const Case& c : {Case{0, 1000}, Case{299, 1598}, Case{300, std::nullopt}, Case{499, std::nullopt},
                        Case{500, 50}, Case{510, 90}, Case{600, std::nullopt}, Case{-1, std::nullopt}}) {
    EXPECT_EQ(edits.MediaTimeOf(c.time, scales), c.media) << c.time;
  }
}

TEST(EditListTest, InsertSplitsAtItsTimeAndFillsAGapWithAnEmptySegment) {
  EditList edits = ThreeSegments();
  ASSERT_TRUE(edits.Insert(200, {50, 7000, kOne}, kSameScale));
  EXPECT_EQ(Describe(edits), "200@0 50@7000 200@200 100@-1 500@2000");
  ASSERT_TRUE(edits.Insert(1300, {10, 9000, kOne}, kSameScale));
  EXPECT_EQ(Describe(edits), "200@0 50@7000 200@200 100@-1 500@2000 250@-1 10@9000");
  EXPECT_EQ(edits.Duration(), 1310);
  ASSERT_TRUE(edits.Insert(0, {5, 1, kOne}, kSameScale));
  EXPECT_EQ(Describe(edits).substr(0, 10), "5@1 200@0 ");
  EXPECT_FALSE(edits.Insert(-1, {5, 1, kOne}, kSameScale));
  EXPECT_FALSE(edits.Insert(0, {0, 1, kOne}, kSameScale));
}

TEST(EditListTest, ScaleStretchesThePiecesAndSlowsTheirMedia) {
  EditList edits = ThreeSegments();
  // The last unit of the first segment lasts 201: its media plays 201 times slower.
  ASSERT_TRUE(edits.Scale(399, 1, 201, kSameScale));
  EXPECT_EQ(Describe(edits), "399@0 201@399/326 100@-1 500@2000");
  EXPECT_EQ(edits.Duration(), 1200);
  // Halving a span across an empty segment keeps it empty and doubles the media's rate.
  EditList halved = ThreeSegments();
  ASSERT_TRUE(halved.Scale(0, 1000, 500, kSameScale));
  EXPECT_EQ(Describe(halved), "200@0/131072 50@-1 250@2000/131072");
  EXPECT_FALSE(halved.Scale(0, 501, 10, kSameScale));  // past the end
  EXPECT_FALSE(halved.Scale(-1, 1, 10, kSameScale));
  EXPECT_FALSE(halved.Scale(0, 10, 0, kSameScale));
  EXPECT_EQ(halved.Duration(), 500);
}

TEST(EditListTest, NoEditPassesTheBoundsOfSegmentsOrTime) {
  EditList edits;
  for (size_t k = 0; k < EditList::kMaxSegments; ++k)
    ASSERT_TRUE(edits.Append({2, static_cast<int32_t>(2 * k), kOne}));
  EXPECT_FALSE(edits.Append({1, 0, kOne}));
  EXPECT_FALSE(edits.Insert(5, {1, 0, kOne}, kSameScale));  // would split one segment and add another
  EXPECT_FALSE(edits.Delete(1, 2, kSameScale));             // would split two
  EXPECT_EQ(edits.Segments().size(), EditList::kMaxSegments);
  EXPECT_TRUE(edits.Delete(2, 2, kSameScale));              // a whole segment: no split
  EXPECT_TRUE(edits.Insert(4, {1, 0, kOne}, kSameScale));   // at a boundary: one more only
  EXPECT_EQ(edits.Segments().size(), EditList::kMaxSegments);

  EditList full;
  ASSERT_TRUE(full.Append({EditList::kLongestTrack - 10, 0, kOne}));
  EXPECT_FALSE(full.Insert(0, {11, 0, kOne}, kSameScale));
  EXPECT_FALSE(full.Scale(0, 10, 21, kSameScale));
  EXPECT_TRUE(full.Scale(0, 10, 20, kSameScale));
  EXPECT_EQ(full.Duration(), EditList::kLongestTrack);
}

TEST(EditListTest, MovieDurationsOfMediaRoundAndNeverVanish) {
  EXPECT_EQ(MovieDurationOfMedia(1200, kOne, {600, 1200}), 600);
  EXPECT_EQ(MovieDurationOfMedia(1, kOne, {600, 1200}), 1);  // half a unit rounds up, never to 0
  EXPECT_EQ(MovieDurationOfMedia(600, 2 * kOne, {600, 600}), 300);
  EXPECT_EQ(MovieDurationOfMedia(600, 0, {600, 600}), std::nullopt);
  EXPECT_EQ(MediaDurationOfMovie(300, kOne, {600, 44100}), 22050);
}

// How long media lasts in a movie's units: rounded to the nearest unit (a half up),
// never less than one, and nothing without a rate.
struct DurationCase {
  const char* label;
  int64_t mediaDuration;
  host::Fixed rate;
  TimeScales scales;  // movie, media
  std::optional<int64_t> movieDuration;
};

std::ostream& operator<<(std::ostream& out, const DurationCase& c) { return out << c.label; }

class MovieDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(MovieDurationTest, RoundsToTheNearestUnit) {
  const DurationCase& c = GetParam();
  EXPECT_EQ(MovieDurationOfMedia(c.mediaDuration, c.rate, c.scales), c.movieDuration);
}

const DurationCase kDurationCases[] = {
    {"whole units", 1200, kOne, {600, 1200}, 600},
    {"a half rounds up", 3, kOne, {600, 1200}, 2},
    {"more than a half rounds up", 8, kOne, {600, 1000}, 5},
    {"less than a half rounds down", 7, kOne, {600, 1000}, 4},
    {"just past a half of sound", 22099, kOne, {600, 44100}, 301},
    {"just short of a half of sound", 22051, kOne, {600, 44100}, 300},
    {"never less than one unit", 1, kOne, {600, 44100}, 1},
    {"a rate of two halves the time, rounded", 601, 2 * kOne, {600, 600}, 301},
    {"a rate of a half doubles it", 3, kOne / 2, {600, 600}, 6},
    {"a rate of three quarters, rounded", 10, 3 * kOne / 4, {600, 600}, 13},
    {"a coarser movie", 50, kOne, {30, 600}, 3},
    {"no rate: no duration", 600, 0, {600, 600}, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Durations, MovieDurationTest, ::testing::ValuesIn(kDurationCases));

}  // namespace
}  // namespace pelo::player
