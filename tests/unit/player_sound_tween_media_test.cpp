// The media of tween and sound tracks: which tween sample covers a media time, and what
// an equalizer's bands read of the levels over time.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/atoms.h"
#include "platform/tween.h"
#include "player/model/movie.h"

namespace pelo::player {
namespace {

const std::vector<uint8_t> kShortData = platform::EncodeTweenData(platform::tween_type::kShort, int16_t{0}, int16_t{1});

// Each sample lasts its duration, but no further than the next one's start; between
// samples there is none; a sample's tweens are atoms of its container by their IDs.
TEST(TweenTrackMediaTest, ASampleReachesNoFurtherThanTheNext) {
  PlayerMovie movie;
  PlayerTrack& track = movie.AddTrack({2, TrackKind::kTween, "", "", std::nullopt});
  TweenTrackMedia& tweens = *track.Tween();
  ASSERT_TRUE(tweens.AddTween(300, 600, 1, platform::tween_type::kShort, kShortData));
  ASSERT_TRUE(tweens.AddTween(0, 600, 5, platform::tween_type::kShort, kShortData));
  ASSERT_TRUE(tweens.AddTween(0, 999, 6, platform::tween_type::kShort, kShortData)) << "joins the sample at 0";
  EXPECT_FALSE(tweens.AddTween(0, 600, 5, platform::tween_type::kShort, kShortData)) << "an ID once in a sample";
  ASSERT_TRUE(tweens.AddTween(2000, 100, 1, platform::tween_type::kShort, kShortData));
  struct Case {
    int32_t time;
    std::optional<int32_t> start;
    int32_t duration;
    int tweenCount;
  };
  const Case cases[] = {
      {0, 0, 300, 2}, {299, 0, 300, 2}, {300, 300, 600, 1}, {899, 300, 600, 1},
      {900, std::nullopt, 0, 0}, {2099, 2000, 100, 1}, {2100, std::nullopt, 0, 0}, {-1, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    std::optional<host::MediaSample> sample = tweens.ReadSample(c.time);
    ASSERT_EQ(sample.has_value(), c.start.has_value()) << c.time;
    if (!sample) continue;
    EXPECT_EQ(sample->mediaTime, *c.start) << c.time;
    EXPECT_EQ(sample->duration, c.duration) << c.time;
    platform::AtomContainer atoms(sample->data);
    EXPECT_EQ(atoms.CountChildrenOfType(platform::kParentIsContainer, platform::kTweenAtomType), c.tweenCount) << c.time;
  }
  EXPECT_EQ(tweens.SampleCount(), 3);
  EXPECT_EQ(tweens.End(), 2100);
}

// The equalizer takes up to its bound of bands; each reads the level of the nearest
// frequency listed now (the lower of two as near), and 0 where no line covers the time.
TEST(SoundTrackMediaTest, BandsReadTheNearestListedFrequency) {
  PlayerMovie movie;
  TrackStatement description{3, TrackKind::kSound, "", "", std::nullopt};
  description.maxBands = 4;
  PlayerTrack& track = movie.AddTrack(description);
  track.EndDescription();
  SoundTrackMedia& sound = *track.Sound();
  LevelsStatement levels;
  levels.duration = 600;
  levels.left = 3;
  levels.right = 4;
  levels.bands = {1000, 100, 3000};
  levels.bandLevels = {10, 1, 30};
  sound.AddLevels(levels);
  const std::vector<platform::Fixed> asked = {50 << 16, 550 << 16, 2000 << 16, 5000 << 16, 7 << 16};
  ASSERT_TRUE(sound.SetEqualizerBands(asked));
  EXPECT_EQ(sound.EqualizerBands().size(), 4u) << "cut at the bound";
  EXPECT_EQ(sound.BandLevelsNow(), (std::vector<uint8_t>{1, 1, 10, 30}));
  std::vector<uint8_t> read(6, 99);
  ASSERT_TRUE(sound.ReadEqualizerBandLevels(read));
  EXPECT_EQ(read, (std::vector<uint8_t>{1, 1, 10, 30, 99, 99})) << "bytes past the bands are left as they are";
  EXPECT_FALSE(sound.LevelMeterInfo()) << "metering is off";
  ASSERT_TRUE(sound.SetLevelMeteringEnabled(true));
  EXPECT_EQ(sound.LevelMeterInfo()->right, 4);
  movie.SetCurrentTime(600);
  EXPECT_EQ(sound.BandLevelsNow(), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(sound.LevelMeterInfo()->left, 0);
}

}  // namespace
}  // namespace pelo::player
