#include "player/movie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "platform/fourcc.h"

namespace pelo::player {
namespace {

class MovieTest : public testing::Test {
 protected:
  PlayerMovie movie;

  TextTrackMedia& AddText(host::TrackID id, std::string text = "") {
    return *movie.AddTrack({id, TrackKind::kText, "", std::move(text), std::nullopt}).Text();
  }
  SpriteTrackMedia& AddSprite(host::TrackID id) {
    return *movie.AddTrack({id, TrackKind::kSprite, "", "", std::nullopt}).Sprite();
  }
};

TEST_F(MovieTest, TracksByIndexAndByID) {
  movie.AddTrack({5, TrackKind::kSprite, "Movie Variables", "", std::nullopt});
  movie.AddTrack({2, TrackKind::kText, std::string(300, 'n'), "", std::nullopt});
  ASSERT_EQ(movie.TrackCount(), 2);
  EXPECT_EQ(movie.TrackAt(1)->ID(), 5);
  EXPECT_EQ(movie.TrackAt(2)->ID(), 2);
  EXPECT_EQ(movie.TrackAt(0), nullptr);
  EXPECT_EQ(movie.TrackAt(3), nullptr);
  EXPECT_EQ(movie.TrackByID(2), movie.TrackAt(2));
  EXPECT_EQ(movie.TrackByID(3), nullptr);
  EXPECT_EQ(movie.TrackAt(1)->Name(), "Movie Variables");
  EXPECT_EQ(movie.TrackAt(2)->Name(), std::string(255, 'n'));  // as the 'name' user data holds it
  EXPECT_EQ(movie.TrackAt(1)->GetMedia()->Type(), platform::FourCC("sprt"));
  EXPECT_EQ(movie.TrackAt(2)->GetMedia()->Type(), platform::FourCC("text"));
  EXPECT_NE(movie.TrackAt(1)->GetMedia()->AsSprite(), nullptr);
  EXPECT_EQ(movie.TrackAt(1)->GetMedia()->AsText(), nullptr);
  EXPECT_EQ(movie.TrackAt(2)->GetMedia()->AsSprite(), nullptr);
}

TEST_F(MovieTest, MediaRunOnTheMovieTimeScale) {
  SpriteTrackMedia& sprite = AddSprite(1);
  TextTrackMedia& text = AddText(2);
  movie.Describe({"M", 1000, 5000, 250});
  EXPECT_EQ(movie.TimeScale(), 1000);
  EXPECT_EQ(movie.Duration(), 5000);
  EXPECT_EQ(movie.CurrentTime(), 250);
  EXPECT_EQ(sprite.TimeScale(), 1000);
  EXPECT_EQ(text.TimeScale(), 1000);
}

TEST_F(MovieTest, ATextTrackWithoutSamplesShowsItsTextAtAnyTime) {
  TextTrackMedia& text = AddText(2, "hello");
  EXPECT_EQ(text.SampleCount(), 1);
  EXPECT_EQ(text.SampleText(1), "hello");
  for (int32_t time : {0, 600, INT32_MAX, INT32_MIN}) EXPECT_EQ(text.TextAt(time), "hello") << time;
  EXPECT_TRUE(text.ReplaceTextAt(INT32_MAX, "bye"));
  EXPECT_EQ(text.TextAt(0), "bye");
}

TEST_F(MovieTest, SamplesCoverTheirSpanAndNothingElse) {
  TextTrackMedia& text = AddText(2, "replaced by the first sample");
  text.AddSample(0, 600, "one");
  text.AddSample(600, 600, "two");
  text.AddSample(2000, 100, "three");
  struct Case {
    int32_t time;
    std::optional<std::string> shown;
  };
  for (const Case& c : {Case{-1, std::nullopt}, Case{0, "one"}, Case{599, "one"}, Case{600, "two"},
                        Case{1199, "two"}, Case{1200, std::nullopt}, Case{1999, std::nullopt},
                        Case{2000, "three"}, Case{2099, "three"}, Case{2100, std::nullopt}}) {
    EXPECT_EQ(text.TextAt(c.time), c.shown) << c.time;
  }
  EXPECT_EQ(text.SampleCount(), 3);
  EXPECT_EQ(text.SampleText(0), std::nullopt);
  EXPECT_EQ(text.SampleText(2), "two");
  EXPECT_EQ(text.SampleText(4), std::nullopt);
}

TEST_F(MovieTest, ReplacingTextChangesOnlyTheCoveringSample) {
  TextTrackMedia& text = AddText(2);
  text.AddSample(0, 600, "one");
  text.AddSample(1000, 600, "two");
  EXPECT_TRUE(text.ReplaceTextAt(1599, "TWO"));
  EXPECT_FALSE(text.ReplaceTextAt(800, "gap"));
  EXPECT_FALSE(text.ReplaceTextAt(1600, "after"));
  EXPECT_EQ(text.SampleText(1), "one");
  EXPECT_EQ(text.SampleText(2), "TWO");
  EXPECT_EQ(text.SampleCount(), 2);
}

TEST_F(MovieTest, SpriteVariablesHoldNumbersOrStrings) {
  SpriteTrackMedia& sprite = AddSprite(1);
  EXPECT_EQ(sprite.GetActionVariable(1), std::nullopt);
  EXPECT_EQ(sprite.Variable(1), std::nullopt);
  sprite.SetActionVariable(1, 2.5f);
  EXPECT_EQ(sprite.GetActionVariable(1), 2.5f);
  sprite.SetActionVariableToString(1, "12.5 pears");
  EXPECT_EQ(sprite.Variable(1), VariableValue(std::string("12.5 pears")));
  EXPECT_EQ(sprite.GetActionVariable(1), 12.5f);  // a string reads as its leading number
  sprite.SetActionVariableToString(-7, "none");
  EXPECT_EQ(sprite.GetActionVariable(-7), 0.0f);
  EXPECT_EQ(sprite.Variable(2), std::nullopt);
}

// The flat table against a map, over writes and reads of many variables: IDs close
// together and far apart, at the ends of the range, numbers and strings over each other.
TEST_F(MovieTest, SpriteVariablesKeepEveryWriteAcrossTheTableGrowing) {
  SpriteTrackMedia& sprite = AddSprite(1);
  std::map<int32_t, VariableValue> model;
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int32_t> near(-300, 3000);
  std::uniform_int_distribution<int32_t> anywhere(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
  std::uniform_int_distribution<int> choice(0, 9);
  int writes = 0;
  for (int step = 0; step < 20000; ++step) {
    int32_t id = choice(random) < 7 ? near(random) : anywhere(random);
    if (step % 1000 == 0) id = step % 2000 == 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    switch (choice(random) % 3) {
      case 0:
        sprite.SetActionVariable(id, static_cast<float>(step));
        model[id] = static_cast<float>(step);
        ++writes;
        break;
      case 1:
        sprite.SetActionVariableToString(id, std::to_string(step) + " bananas, enough to leave the short string");
        model[id] = std::to_string(step) + " bananas, enough to leave the short string";
        ++writes;
        break;
      default: {
        auto found = model.find(id);
        ASSERT_EQ(sprite.Variable(id), found == model.end() ? std::nullopt : std::optional(found->second)) << id;
      }
    }
  }
  for (const auto& [id, value] : model) ASSERT_EQ(sprite.Variable(id), value) << id;
  EXPECT_EQ(sprite.WriteCount(), writes);
}

}  // namespace
}  // namespace pelo::player
