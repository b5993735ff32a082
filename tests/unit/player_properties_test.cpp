// What `show` prints for the properties of movies, tracks, sprites and images, and that
// `expect` reads back what `show` prints.

#include "player/model/properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "pelo/platform/fourcc.h"
#include "player/script/line_reader.h"

namespace pelo::player {
namespace {

// `value` is the raw integer whose lowest `bits` bits are the fraction: 0x18000 with 16 bits is
// 98304 / 65536 = 1.5.
struct FixedCase {
  int64_t value;
  int bits;
  const char* text;
};

class FixedPointTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedPointTextTest, IsTheFewestDecimalsThatReadBackAsTheValue) {
  const FixedCase& c = GetParam();
  EXPECT_EQ(FormatFixedPoint(c.value, c.bits), c.text);
  std::optional<ValueItems> read = ReadValueItems(c.text);
  ASSERT_TRUE(read);
  // Scales the printed number back and rounds it to the raw integer. For 21845, "0.33333" gives
  // 0.33333 * 65536 = 21845.11, which rounds to 21845, while "0.3333" would give 21843.
  EXPECT_EQ(std::llround(std::get<double>(read->front()) * std::ldexp(1.0, c.bits)), c.value);
}

// The lowest 32-bit value is written -0x7FFFFFFF - 1 because 0x80000000 is an unsigned literal,
// and negating it would give a positive number.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedPointTextTest,
    testing::Values(FixedCase{0, 16, "0"}, FixedCase{0x10000, 16, "1"}, FixedCase{0x18000, 16, "1.5"},
                    FixedCase{-0x8000, 16, "-0.5"}, FixedCase{21845, 16, "0.33333"}, FixedCase{1, 16, "0.00002"},
                    FixedCase{0x7FFFFFFF, 16, "32767.99998"}, FixedCase{-0x7FFFFFFF - 1, 16, "-32768"},
                    FixedCase{1964114, 16, "29.97"}, FixedCase{0x40000000, 30, "1"},
                    FixedCase{0x20000000, 30, "0.5"}, FixedCase{1, 30, "0.000000001"},
                    FixedCase{-0x7FFFFFFF - 1, 30, "-2"}, FixedCase{357913941, 30, "0.333333333"}));

TEST(PropertyTextTest, MatricesRectanglesAndCodes) {
  // A new record is the identity, which is why the entries not set below print as 1 on the
  // diagonal and 0 elsewhere.
  platform::MatrixRecord matrix;
  matrix.matrix[0][1] = -0x8000;
  // The third column has 30 fraction bits, the other two have 16: 0x10000000 / 2^30 is 0.25, while
  // -0x8000 / 2^16 above is -0.5.
  matrix.matrix[1][2] = 0x10000000;
  matrix.matrix[2][0] = 3 << 16;
  EXPECT_EQ(FormatMatrix(matrix), "1,-0.5,0,0,1,0.25,3,0,1");
  EXPECT_EQ(FormatRect({20, 10, 40, 30}), "10,20,30,40");
  EXPECT_EQ(FormatFourCharCode(platform::FourCC("sprt")), "'sprt'");
  EXPECT_EQ(FormatFourCharCode(1), "1");
  // A code that contains a quote cannot be told apart inside quotes, so it prints as a number,
  // like the unprintable code 1.
  EXPECT_EQ(FormatFourCharCode(platform::FourCC("it's")), std::to_string(platform::FourCC("it's")));
  // Event types are signed, so -1 must not come out as a large unsigned number.
  EXPECT_EQ(FormatEventType(-1), "-1");
  EXPECT_EQ(FormatEventType(static_cast<int32_t>(platform::FourCC("clik"))), "'clik'");
}

TEST(PropertyTextTest, WhatAnOwnerDoesNotHaveShowsAsNothing) {
  PlayerMovie movie;
  TrackStatement sound;
  sound.id = 1;
  sound.kind = TrackKind::kSound;
  PlayerTrack& track = movie.AddTrack(sound);
  TrackStatement none;
  none.id = 2;
  none.kind = TrackKind::kNone;
  // `track` is still used after this second AddTrack, so adding a track must not move those
  // already in the movie.
  PlayerTrack& bare = movie.AddTrack(none);
  for (const char* key : {"text", "mode", "color", "frame-rate", "depth", "resets", "sprites", "images", "printable"})
    EXPECT_EQ(TrackProperty(track, key), std::nullopt) << key;
  EXPECT_EQ(TrackProperty(bare, "kind"), "none");
  EXPECT_EQ(TrackProperty(bare, "timescale"), std::nullopt);
  EXPECT_EQ(TrackProperty(bare, "index"), "2");
  // The movie was never described and so has no ID, yet its name and box do have values: an empty
  // name still prints as a pair of quotes.
  EXPECT_EQ(MovieProperty(movie, "id"), std::nullopt);
  EXPECT_EQ(MovieProperty(movie, "name"), "\"\"");
  EXPECT_EQ(MovieProperty(movie, "box"), "0,0,0,0");
}

TEST(PropertyTextTest, EveryKeyOfEveryOwnerIsKnownAndPrints) {
  PlayerMovie movie;
  MovieStatement described;
  described.id = 3;
  // Without a description the movie's "id" would be absent and the loop below would fail on it.
  movie.Describe(described);
  TrackStatement sprites;
  sprites.id = 1;
  sprites.kind = TrackKind::kSprite;
  SpriteTrackMedia& media = *movie.AddTrack(sprites).Sprite();
  media.AddSprite({4});
  media.AddImage({1, 2, "i", {}});
  struct Owner {
    PropertyOwner owner;
    std::function<std::optional<std::string>(std::string_view)> value;
  };
  // Tracks are not in this list, since which of their keys have a value depends on the track's
  // kind.
  const Owner owners[] = {
      {PropertyOwner::kMovie, [&](std::string_view key) { return MovieProperty(movie, key); }},
      {PropertyOwner::kSprite, [&](std::string_view key) { return SpriteProperty(media, 4, key); }},
      {PropertyOwner::kImage, [&](std::string_view key) { return ImageProperty(media, 1, key); }},
  };
  for (const Owner& owner : owners) {
    std::string list(PropertyKeyList(owner.owner));
    size_t start = 0;
    // Walks the list split at ", ": in "a, b" the first key ends at 1 and the next starts at 3.
    // The last key has no separator after it, which sets start to the list's size and ends the
    // loop.
    while (start < list.size()) {
      size_t end = list.find(", ", start);
      std::string key = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
      EXPECT_TRUE(IsPropertyKey(owner.owner, key)) << key;
      std::optional<std::string> value = owner.value(key);
      ASSERT_TRUE(value) << PropertyOwnerWord(owner.owner) << " " << key;
      EXPECT_TRUE(ReadValueItems(*value)) << *value;  // expect reads what show prints
      start = end == std::string::npos ? list.size() : end + 2;
    }
  }
  EXPECT_FALSE(IsPropertyKey(PropertyOwner::kTrack, "colour"));
  EXPECT_EQ(SpriteProperty(media, 5, "id"), std::nullopt);
  EXPECT_EQ(ImageProperty(media, 2, "width"), std::nullopt);
}

}  // namespace
}  // namespace pelo::player
