/*
 * Exercises the player's movie model through its public calls: a movie takes tracks from
 * statements, a track carries at most one media, and the tests read back what these hold. Many
 * tests follow one path, from describing and adding tracks to changing their media, samples,
 * sprites or edits, then checking both results and refusals. Where a player class overrides a host
 * interface's own method with a faster one, the test runs both on the same state and demands the
 * same answer. Track, sprite and sample numbers count from 1, and time spans include their start
 * but not their end.
 */
#include "player/model/movie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

// GoogleTest builds a new fixture for each test, so every test begins with an empty movie. The
// helpers return references into that movie, and tests go on using them after adding more tracks,
// so a track and its media must keep their address while the movie grows.
class MovieTest : public testing::Test {
 protected:
  PlayerMovie movie;

  // The braces fill the statement in the order ID, kind, name, text and an optional left empty.
  // The result of Text() is dereferenced unchecked, which holds because a track of kind kText has
  // text media from the moment it is added.
  TextTrackMedia& AddText(host::TrackID id, std::string text = "") {
    return *movie.AddTrack({id, TrackKind::kText, "", std::move(text), std::nullopt}).Text();
  }
  SpriteTrackMedia& AddSprite(host::TrackID id) {
    return *movie.AddTrack({id, TrackKind::kSprite, "", "", std::nullopt}).Sprite();
  }
  // The media type matters for kOther, whose media has no type of its own to report. With kNone
  // the track gets no media at all, so callers must not dereference GetMedia() there.
  PlayerTrack& AddKind(host::TrackID id, TrackKind kind, host::MediaType type = 0) {
    TrackStatement track;
    track.id = id;
    track.kind = kind;
    track.mediaType = type;
    return movie.AddTrack(track);
  }
};

// Writes an edit list as duration@mediaTime pairs in play order, so a whole list can be compared
// as one string. For example, "600@600 1200@0" plays 600 units from media time 600 and then 1200
// from media time 0; a media time of -1 marks a stretch without media.
std::string Segments(const PlayerTrack& track) {
  std::string text;
  for (const EditSegment& segment : track.Edits().Segments()) {
    if (!text.empty()) text += ' ';
    text += std::to_string(segment.duration) + "@" + std::to_string(segment.mediaTime);
  }
  return text;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST_F(MovieTest, TracksByIndexAndByID) {
  movie.AddTrack({5, TrackKind::kSprite, "Movie Variables", "", std::nullopt});
  movie.AddTrack({2, TrackKind::kText, std::string(300, 'n'), "", std::nullopt});
  ASSERT_EQ(movie.TrackCount(), 2);
  // Index order is the order of addition, not of ID: track 5 came first and stays at index 1.
  // Indexes 0 and 3 lie just outside the valid range of 1 to 2 and give null.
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
  // The values are the name, time scale, duration and current time. The description comes after
  // both media were made, so the scale of 1000 has to reach media that already exist.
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
  // Both ends of the integer range are tried because a text given with the track has no span yet.
  // An implementation that computed start plus duration here could overflow or miss negative
  // times.
  for (int32_t time : {0, 600, INT32_MAX, INT32_MIN}) EXPECT_EQ(text.TextAt(time), "hello") << time;
  EXPECT_TRUE(text.ReplaceTextAt(INT32_MAX, "bye"));
  EXPECT_EQ(text.TextAt(0), "bye");
}

TEST_F(MovieTest, SamplesCoverTheirSpanAndNothingElse) {
  TextTrackMedia& text = AddText(2, "replaced by the first sample");
  // The first real sample takes the place of the text given with the track, which is why the count
  // below is 3 and not 4.
  text.AddSample(0, 600, "one");
  text.AddSample(600, 600, "two");
  text.AddSample(2000, 100, "three");
  struct Case {
    int32_t time;
    std::optional<std::string> shown;
  };
  // The cases sit on each side of every edge. Sample one covers 0 to 599, so 600 already belongs
  // to two; two ends at 1199, and the gap up to 2000 shows nothing, as do times before 0 and from
  // 2100 on.
  for (const Case& c : {Case{-1, std::nullopt}, Case{0, "one"}, Case{599, "one"}, Case{600, "two"},
                        Case{1199, "two"}, Case{1200, std::nullopt}, Case{1999, std::nullopt},
                        Case{2000, "three"}, Case{2099, "three"}, Case{2100, std::nullopt}}) {
    EXPECT_EQ(text.TextAt(c.time), c.shown) << c.time;
  }
  EXPECT_EQ(text.SampleCount(), 3);
  // Sample numbers run from 1 to 3, so 0 and 4 are the nearest numbers that must give nothing.
  EXPECT_EQ(text.SampleText(0), std::nullopt);
  EXPECT_EQ(text.SampleText(2), "two");
  EXPECT_EQ(text.SampleText(4), std::nullopt);
}

TEST_F(MovieTest, ReplacingTextChangesOnlyTheCoveringSample) {
  TextTrackMedia& text = AddText(2);
  text.AddSample(0, 600, "one");
  text.AddSample(1000, 600, "two");
  // The second sample covers 1000 to 1599, so 1599 is the last time that reaches it. Time 800
  // falls in the gap and 1600 just after the end; both are refused without creating a sample.
  EXPECT_TRUE(text.ReplaceTextAt(1599, "TWO"));
  EXPECT_FALSE(text.ReplaceTextAt(800, "gap"));
  EXPECT_FALSE(text.ReplaceTextAt(1600, "after"));
  EXPECT_EQ(text.SampleText(1), "one");
  EXPECT_EQ(text.SampleText(2), "TWO");
  EXPECT_EQ(text.SampleCount(), 2);
}

// Text added in place answers as the replacement by the whole new text that the host
// interface makes of it, up to the bound of all the media's text and past it.
TEST_F(MovieTest, AppendingTextAnswersAsReplacingItWithTheWholeDoes) {
  constexpr size_t kBound = model_limits::kMaxSampleBytesPerMedia;
  struct Case {
    size_t before;     // bytes of the first sample, covering 0 to 600
    size_t other;      // bytes of the second, covering 1000 to 1600
    int32_t at;        // media time of the addition
    size_t added;
    const char* what;
  };
  // The bound applies to the text of both samples together. With kBound - 10 and 4 bytes there is
  // room for 6 more, so 6 fit and 7 do not; with kBound - 4 and 4 the media is full, and only an
  // addition of nothing keeps within it.
  for (const Case& c : {
           Case{3, 3, 100, 5, "a few bytes"},
           Case{3, 3, 1200, 5, "to the second sample"},
           Case{3, 3, 800, 5, "where no sample lies"},
           Case{kBound - 10, 4, 100, 6, "up to the bound exactly"},
           Case{kBound - 10, 4, 100, 7, "one byte past the bound"},
           Case{kBound - 4, 4, 100, 0, "nothing, at the bound"},
           Case{10, kBound - 10, 100, 1, "past the bound by the other sample"},
       }) {
    // Two tracks with identical samples are built afresh for each case, one for each way of
    // appending, so that neither way sees what the other changed.
    PlayerMovie fresh;
    TextTrackMedia* media[2];
    for (TextTrackMedia*& text : media) {
      // The loop variable is a reference into the array, so its address minus the array's start is
      // 0 or 1, which gives the tracks IDs 1 and 2.
      text = fresh.AddTrack({static_cast<host::TrackID>(&text - media + 1), TrackKind::kText, "", "", std::nullopt}).Text();
      text->AddSample(0, 600, std::string(c.before, 'a'));
      text->AddSample(1000, 600, std::string(c.other, 'b'));
    }
    const std::string added(c.added, 'c');
    const bool inPlace = media[0]->AppendTextAt(c.at, added);
    // Naming the base class in the call bypasses the override, so the host interface's own version
    // runs on the player's media. That makes it the reference for the in-place version above.
    const bool whole = media[1]->host::TextMedia::AppendTextAt(c.at, added);
    EXPECT_EQ(inPlace, whole) << c.what;
    for (int32_t sample : {1, 2}) EXPECT_EQ(media[0]->SampleText(sample), media[1]->SampleText(sample)) << c.what;
    // The counts must agree for refused additions too, so the in-place path has to count a
    // replacement exactly when the general path would.
    EXPECT_EQ(media[0]->ReplacementCount(), media[1]->ReplacementCount()) << c.what;
    // What the media holds afterwards is bounded as before: a replacement of the same
    // size as the sample is still taken.
    EXPECT_EQ(media[0]->ReplaceTextAt(100, *media[0]->SampleText(1)), media[1]->ReplaceTextAt(100, *media[1]->SampleText(1)))
        << c.what;
  }
}

TEST_F(MovieTest, SpriteVariablesHoldNumbersOrStrings) {
  SpriteTrackMedia& sprite = AddSprite(1);
  // A variable never written reads as absent, not as zero, through both the numeric and the
  // general reader.
  EXPECT_EQ(sprite.GetActionVariable(1), std::nullopt);
  EXPECT_EQ(sprite.Variable(1), std::nullopt);
  sprite.SetActionVariable(1, 2.5f);
  EXPECT_EQ(sprite.GetActionVariable(1), 2.5f);
  sprite.SetActionVariableToString(1, "12.5 pears");
  EXPECT_EQ(sprite.Variable(1), VariableValue(std::string("12.5 pears")));
  EXPECT_EQ(sprite.GetActionVariable(1), 12.5f);  // a string reads as its leading number
  // Negative IDs are as valid as positive ones. A string without a leading number reads as 0,
  // which differs from the empty result of a variable that was never set.
  sprite.SetActionVariableToString(-7, "none");
  EXPECT_EQ(sprite.GetActionVariable(-7), 0.0f);
  EXPECT_EQ(sprite.Variable(2), std::nullopt);
}

// The flat table against a map, over writes and reads of many variables: IDs close
// together and far apart, at the ends of the range, numbers and strings over each other.
TEST_F(MovieTest, SpriteVariablesKeepEveryWriteAcrossTheTableGrowing) {
  SpriteTrackMedia& sprite = AddSprite(1);
  std::map<int32_t, VariableValue> model;
  // The fixed seed repeats the same sequence of operations on each run with a given standard
  // library, so a failure can be reproduced.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int32_t> near(-300, 3000);
  std::uniform_int_distribution<int32_t> anywhere(std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max());
  std::uniform_int_distribution<int> choice(0, 9);
  int writes = 0;
  for (int step = 0; step < 20000; ++step) {
    // Seven draws in ten come from the 3301 IDs between -300 and 3000, so 20000 steps hit the same
    // variables many times and overwrite them. The rest spread over the whole range and are mostly
    // new IDs.
    int32_t id = choice(random) < 7 ? near(random) : anywhere(random);
    // Every thousandth step forces an end of the range, which random draws would hardly reach:
    // steps 0, 2000 and so on use the minimum, steps 1000, 3000 and so on the maximum.
    if (step % 1000 == 0) id = step % 2000 == 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    // The digits 0 to 9 modulo 3 give a number write four times in ten, and a string write and a
    // read three times in ten each.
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
        // Reads mixed in between the writes catch an entry lost while the table grows at the step
        // where it shows. An ID missing from the map must be absent from the table as well.
        ASSERT_EQ(sprite.Variable(id), found == model.end() ? std::nullopt : std::optional(found->second)) << id;
      }
    }
  }
  // The last pass reads back every variable ever written, including those that the random reads
  // never touched after the table grew.
  for (const auto& [id, value] : model) ASSERT_EQ(sprite.Variable(id), value) << id;
  // Writes are counted per call and not per variable, so overwriting a value adds to the count
  // too.
  EXPECT_EQ(sprite.WriteCount(), writes);
}


// ---- media of every kind ----

TEST_F(MovieTest, EachKindHasItsMediaTypeAndItsHostInterface) {
  struct Case {
    TrackKind kind;
    host::MediaType type;
    const char* typeText;
    bool draws;
  };
  const Case cases[] = {
      {TrackKind::kSprite, 0, "sprt", true}, {TrackKind::kText, 0, "text", true}, {TrackKind::kVideo, 0, "vide", true},
      {TrackKind::kSound, 0, "soun", false}, {TrackKind::kMovie, 0, "moov", true}, {TrackKind::kVR, 0, "qtvr", true},
      {TrackKind::kOther, platform::FourCC("musi"), "musi", false},
  };
  // IDs follow the order of the table, so the VR track, sixth in it, gets ID 6. The check of
  // FirstVRTrack at the end depends on that position; a new row belongs after it.
  host::TrackID id = 1;
  for (const Case& c : cases) {
    PlayerTrack& track = AddKind(id++, c.kind, c.type);
    host::Media* media = track.GetMedia();
    ASSERT_NE(media, nullptr) << c.typeText;
    EXPECT_EQ(platform::FourCCToText(media->Type()), c.typeText);
    // Only media that draw have a graphics mode; for sound and the musi type the result is empty
    // rather than a default.
    EXPECT_EQ(media->GetGraphicsMode().has_value(), c.draws) << c.typeText;
    EXPECT_EQ(media->AsSprite() != nullptr, c.kind == TrackKind::kSprite);
    EXPECT_EQ(media->AsText() != nullptr, c.kind == TrackKind::kText);
    EXPECT_EQ(media->AsVideo() != nullptr, c.kind == TrackKind::kVideo);
    EXPECT_EQ(media->AsMovie() != nullptr, c.kind == TrackKind::kMovie);
  }
  EXPECT_EQ(AddKind(id, TrackKind::kNone).GetMedia(), nullptr);
  EXPECT_EQ(movie.FirstVRTrack(), movie.TrackByID(6));
}

TEST_F(MovieTest, AGraphicsModeIsKeptAsItIsSet) {
  PlayerTrack& video = AddKind(1, TrackKind::kVideo);
  EXPECT_EQ(video.GetMedia()->GetGraphicsMode(), kDefaultGraphicsMode);
  EXPECT_TRUE(video.GetMedia()->SetGraphicsMode({36, 1, 2, 3}));
  EXPECT_EQ(video.GetMedia()->GetGraphicsMode(), (host::GraphicsMode{36, 1, 2, 3}));
  PlayerTrack& sound = AddKind(2, TrackKind::kSound);
  // Media that do not draw refuse the mode and still report none afterwards, so a refused call
  // leaves nothing behind.
  EXPECT_FALSE(sound.GetMedia()->SetGraphicsMode({36, 1, 2, 3}));
  EXPECT_EQ(sound.GetMedia()->GetGraphicsMode(), std::nullopt);
}

TEST_F(MovieTest, SamplesGoInOnlyWithinAnEditSessionAndWithinTheirBounds) {
  PlayerTrack& sound = AddKind(1, TrackKind::kSound);
  host::Media& media = *sound.GetMedia();
  const std::vector<uint8_t> data = Bytes("abcd");
  const std::vector<uint8_t> description = SampleDescription(media.Type());
  // AddSample returns the media time at which the new sample starts, or nothing when it refuses.
  // The first sample starts at 0 and lasts 10, so the second starts at 10; a valid start of 0 must
  // not be mistaken for failure.
  EXPECT_EQ(media.AddSample(data, 10, description), std::nullopt);  // no session
  ASSERT_TRUE(media.BeginEdits());
  EXPECT_EQ(media.AddSample(data, 10, description), 0);
  EXPECT_EQ(media.AddSample(data, 5, description), 10);
  EXPECT_EQ(media.AddSample(data, 0, description), std::nullopt);  // no duration
  media.EndEdits();
  EXPECT_EQ(media.AddSample(data, 5, description), std::nullopt);
  // The three refused additions, before the session, without a duration and after the session,
  // have left no sample.
  EXPECT_EQ(media.SampleCount(), 2);
  EXPECT_EQ(media.SampleTime(2), 10);
  EXPECT_EQ(media.SampleTime(3), std::nullopt);
  // The second sample covers 10 to 14, so 14 is the last time that finds it and 15 finds nothing.
  // The sample read back reports its own start, not the time asked for.
  std::optional<host::MediaSample> read = media.ReadSample(14);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->mediaTime, 10);
  EXPECT_EQ(read->duration, 5);
  EXPECT_EQ(read->data, data);
  EXPECT_EQ(read->description, description);
  EXPECT_EQ(media.ReadSample(15), std::nullopt);

  // More sample data than a media holds is refused, and so is the sample that passes it.
  media.BeginEdits();
  // The two samples of 4 bytes already take 8, so this size fills the media to its bound exactly,
  // and a single further byte must be refused.
  std::vector<uint8_t> large(model_limits::kMaxSampleBytesPerMedia - 8, 0);
  EXPECT_TRUE(media.AddSample(large, 1, description));
  EXPECT_EQ(media.AddSample(Bytes("x"), 1, description), std::nullopt);
  media.EndEdits();
}

TEST_F(MovieTest, TextSamplesReadWithTheirByteCountAndNewOnesGoAtTheEnd) {
  TextTrackMedia& text = AddText(1, "all the time");
  std::optional<host::MediaSample> whole = text.ReadSample(123456);
  ASSERT_TRUE(whole);
  // Text sample data begins with the length of the text as a 16-bit big-endian number: 0, 12 for
  // the 12 bytes that follow.
  EXPECT_EQ(whole->data, (std::vector<uint8_t>{0, 12, 'a', 'l', 'l', ' ', 't', 'h', 'e', ' ', 't', 'i', 'm', 'e'}));
  EXPECT_EQ(whole->mediaTime, 0);
  EXPECT_EQ(whole->duration, 600);  // one second of the movie's time scale

  // A sample added within an edit session: the text one lies from 0 for a second now.
  std::vector<uint8_t> data = {0, 3, 'n', 'e', 'w', '!'};  // the count says 3
  EXPECT_EQ(text.AddSample(data, 100, SampleDescription(text.Type())), std::nullopt);
  ASSERT_TRUE(text.BeginEdits());
  // The new sample starts where the first one now ends, at 600. The count of 3 decides how much is
  // text, so the fourth byte is dropped and the sample reads as "new".
  EXPECT_EQ(text.AddSample(data, 100, SampleDescription(text.Type())), 600);
  // The count claims 9 bytes where only one follows. Such data is refused as a whole, so the
  // sample count below stays at 2.
  EXPECT_EQ(text.AddSample(std::vector<uint8_t>{0, 9, 'x'}, 100, {}), std::nullopt);  // a count past the data
  text.EndEdits();
  EXPECT_EQ(text.SampleCount(), 2);
  EXPECT_EQ(text.TextAt(650), "new");
  EXPECT_EQ(text.TextAt(599), "all the time");
  EXPECT_EQ(text.TextAt(700), std::nullopt);
  EXPECT_EQ(text.SampleTime(2), 600);
}

TEST_F(MovieTest, ImageDescriptionsHaveTheClassicLayout) {
  std::vector<uint8_t> bytes = ImageDescription(platform::FourCC("raw "), 320, 240, 24, "frame one");
  // The size is asserted first because the lines below read fixed offsets up to byte 85, which
  // would run past a shorter buffer.
  ASSERT_EQ(bytes.size(), 86u);
  EXPECT_EQ(platform::LoadBigEndian32(&bytes[0]), 86u);
  EXPECT_EQ(platform::LoadBigEndian32(&bytes[4]), platform::FourCC("raw "));
  EXPECT_EQ(platform::LoadBigEndian16(&bytes[32]), 320);
  EXPECT_EQ(platform::LoadBigEndian16(&bytes[34]), 240);
  EXPECT_EQ(platform::LoadBigEndian32(&bytes[36]), 72u << 16);  // 72 dots per inch either way
  EXPECT_EQ(platform::LoadBigEndian16(&bytes[48]), 1);          // one frame
  // The name is stored as a length byte at 50 followed by a field of 31 bytes up to 81. The depth
  // therefore lies at 82 whatever the length of the name, which is also why a longer name has to
  // be cut.
  EXPECT_EQ(bytes[50], 9);
  EXPECT_EQ(std::string(bytes.begin() + 51, bytes.begin() + 60), "frame one");
  EXPECT_EQ(platform::LoadBigEndian16(&bytes[82]), 24);
  EXPECT_EQ(platform::LoadBigEndian16(&bytes[84]), 0xFFFF);
  // A name longer than the record holds is cut at 31 bytes.
  std::vector<uint8_t> cut = ImageDescription(0, 1, 1, 8, std::string(40, 'n'));
  EXPECT_EQ(cut[50], 31);
  EXPECT_EQ(platform::LoadBigEndian16(&cut[82]), 8);
}

// ---- sprites ----

// A sprite's layout, read at once, is what its properties give one after the other: an
// image with a registration point and one without, a sprite whose image the track does
// not have and a sprite the track does not know.
TEST_F(MovieTest, ASpritesLayoutIsWhatItsPropertiesGive) {
  SpriteTrackMedia& sprites = AddSprite(1);
  // The vertical registration is -8 plus 3/65536 in 16.16 fixed point. The odd low bits would show
  // any path that rounds to whole pixels on the way.
  ASSERT_TRUE(sprites.AddImage({32, 16, "first", {16 << 16, -(8 << 16) + 3}}));
  ASSERT_TRUE(sprites.AddImage({7, 9, "second", {}}));
  platform::MatrixRecord moved;
  // The matrix moves the sprite by 5 to the right and doubles its height, so a layout that fell
  // back to the identity matrix would differ.
  moved.matrix[2][0] = 5 << 16;
  moved.matrix[1][1] = 2 << 16;
  struct Case {
    int32_t id;
    int16_t image;
    bool known;
  };
  const Case cases[] = {{10, 1, true}, {20, 2, true}, {30, 5, false}};
  // Adding a sprite does not check its image number, so the third sprite is accepted with image 5
  // although the track has two images. The missing image only shows when the layout is read.
  for (const Case& c : cases) {
    SpriteTrackMedia::Sprite sprite;
    sprite.id = c.id;
    sprite.image = c.image;
    sprite.matrix = moved;
    ASSERT_TRUE(sprites.AddSprite(std::move(sprite)));
  }
  for (int32_t id : {10, 20, 30, 99}) {
    const std::optional<host::SpriteMedia::SpriteLayout> layout = sprites.SpriteLayoutOf(id);
    // The qualified call runs the host interface's version, which the single read above must
    // match.
    const std::optional<host::SpriteMedia::SpriteLayout> steps = sprites.host::SpriteMedia::SpriteLayoutOf(id);
    ASSERT_EQ(layout.has_value(), steps.has_value()) << id;
    if (!layout) continue;
    EXPECT_EQ(layout->matrix, steps->matrix) << id;
    EXPECT_EQ(layout->width, steps->width) << id;
    EXPECT_EQ(layout->height, steps->height) << id;
    EXPECT_EQ(layout->registration.x, steps->registration.x) << id;
    EXPECT_EQ(layout->registration.y, steps->registration.y) << id;
  }
  // Two versions that agree could still both be wrong, so the results for one complete sprite and
  // for the sprite without an image are also pinned directly.
  EXPECT_TRUE(sprites.SpriteLayoutOf(10));
  EXPECT_EQ(sprites.SpriteLayoutOf(10)->registration.y, -(8 << 16) + 3);
  EXPECT_FALSE(sprites.SpriteLayoutOf(30));
}

TEST_F(MovieTest, SpritesAreFoundByIndexAndIDAndTheirPropertiesChange) {
  SpriteTrackMedia& sprites = AddSprite(1);
  // The IDs are added out of order on purpose: indexes 1, 2 and 3 must give 30, 10 and 20, which a
  // list sorted by ID would not.
  for (int32_t id : {30, 10, 20}) {
    SpriteTrackMedia::Sprite sprite;
    sprite.id = id;
    sprite.name = "s" + std::to_string(id);
    ASSERT_TRUE(sprites.AddSprite(sprite));
  }
  EXPECT_FALSE(sprites.AddSprite({10}));  // an ID the track has
  ASSERT_TRUE(sprites.AddImage({32, 16, "first", {16 << 16, 8 << 16}}));
  ASSERT_TRUE(sprites.AddImage({7, 9, "second", {}}));
  EXPECT_EQ(sprites.SpriteCount(), 3);
  EXPECT_EQ(sprites.SpriteIDOfIndex(1), 30);
  EXPECT_EQ(sprites.SpriteIDOfIndex(3), 20);
  // Zero is the answer for no such sprite in both directions, from index to ID and from ID to
  // index.
  EXPECT_EQ(sprites.SpriteIDOfIndex(4), 0);
  EXPECT_EQ(sprites.SpriteIndexOfID(10), 2);
  EXPECT_EQ(sprites.SpriteIndexOfID(11), 0);
  EXPECT_EQ(sprites.SpriteName(20), "s20");

  platform::MatrixRecord moved;
  moved.matrix[2][0] = 5 << 16;
  EXPECT_TRUE(sprites.SetSpriteMatrix(10, moved));
  EXPECT_TRUE(sprites.SetSpriteVisible(10, false));
  EXPECT_TRUE(sprites.SetSpriteLayer(10, -4));
  EXPECT_TRUE(sprites.SetSpriteGraphicsMode(10, {32, 9, 8, 7}));
  EXPECT_TRUE(sprites.SetSpriteImageIndex(10, 2));
  // Unlike AddSprite, setting the image checks it against the images the track has. The refused
  // call leaves the image at 2, as read below.
  EXPECT_FALSE(sprites.SetSpriteImageIndex(10, 3));  // no such image
  EXPECT_FALSE(sprites.SetSpriteLayer(99, 1));
  EXPECT_EQ(sprites.SpriteMatrix(10), moved);
  EXPECT_EQ(sprites.SpriteVisible(10), false);
  EXPECT_EQ(sprites.SpriteLayer(10), -4);
  EXPECT_EQ(sprites.SpriteGraphicsMode(10), (host::GraphicsMode{32, 9, 8, 7}));
  EXPECT_EQ(sprites.SpriteImageIndex(10), 2);
  // The description is that of the sprite's current image, so after the change to image 2 its
  // width and height, at bytes 32 and 34, read 7 and 9.
  std::optional<std::vector<uint8_t>> description = sprites.SpriteImageDescription(10);
  ASSERT_TRUE(description);
  EXPECT_EQ(platform::LoadBigEndian16(&(*description)[32]), 7);
  EXPECT_EQ(platform::LoadBigEndian16(&(*description)[34]), 9);
  EXPECT_EQ(sprites.ImageRegistrationPoint(1)->x, 16 << 16);
  EXPECT_EQ(sprites.ImageRegistrationPoint(3), std::nullopt);
  EXPECT_EQ(sprites.ImageName(2), "second");

  // Removing a sprite moves the later ones up one index.
  EXPECT_TRUE(sprites.RemoveSprite(30));
  EXPECT_FALSE(sprites.RemoveSprite(30));
  EXPECT_EQ(sprites.SpriteIndexOfID(10), 1);
  EXPECT_EQ(sprites.SpriteIndexOfID(20), 2);
  EXPECT_EQ(sprites.SpriteIDOfIndex(1), 10);
  EXPECT_EQ(sprites.SpriteMatrix(30), std::nullopt);
}

TEST_F(MovieTest, EventActionsStandForTheirBlock) {
  SpriteTrackMedia& sprites = AddSprite(1);
  ASSERT_TRUE(sprites.AddSprite({3}));
  auto body = std::make_shared<std::vector<Statement>>(1);
  EXPECT_FALSE(sprites.SetEventActions(4, 1, body));
  ASSERT_TRUE(sprites.SetEventActions(3, 0x636C696B, body));
  std::optional<host::EventActions> actions = sprites.ActionsForEvent(3, 0x636C696B);
  ASSERT_TRUE(actions);
  EXPECT_EQ(sprites.ActionsForEvent(3, 1), std::nullopt);
  EXPECT_EQ(sprites.ActionsForEvent(4, 0x636C696B), std::nullopt);
  ASSERT_NE(actions->container, nullptr);
  // In the container the atom's ID is the event type, and the atom in turn leads back to the block
  // through BlockOf.
  EXPECT_EQ(actions->container->IDOf(actions->atom), 0x636C696B);
  std::shared_ptr<const EventBlock> block = sprites.BlockOf(3, *actions);
  ASSERT_TRUE(block);
  // The pointers are compared, not the contents: the block shares the statements it was given and
  // does not copy them.
  EXPECT_EQ(block->body.get(), body.get());
  // A block is found only with both the sprite and the atom right; another sprite's ID or kNoAtom
  // gives null.
  EXPECT_EQ(sprites.BlockOf(4, *actions), nullptr);
  host::EventActions other = *actions;
  other.atom = platform::kNoAtom;
  EXPECT_EQ(sprites.BlockOf(3, other), nullptr);
  // A block that goes with its sprite is no longer found, though the caller may hold it.
  ASSERT_TRUE(sprites.RemoveSprite(3));
  EXPECT_EQ(sprites.BlockOf(3, *actions), nullptr);
  // The shared pointer taken above keeps the block alive after its sprite is gone, so a caller in
  // the middle of running it can go on reading it.
  EXPECT_EQ(block->eventType, 0x636C696B);
}

// ---- tracks ----

TEST_F(MovieTest, TracksStartWithAnEditListOverTheirSamplesOrTheirDuration) {
  // The movie runs at 600 units a second and its duration is given as 0. The tracks below differ
  // in samples, duration and media time scale so that each takes another path to its edit list.
  movie.Describe({"", 600, 0, 0});
  TrackStatement video;
  video.id = 1;
  video.kind = TrackKind::kVideo;
  video.sampleCount = 3;
  video.duration = 1000;
  video.mediaTimeScale = 30;
  video.width = 100 << 16;
  video.height = 50 << 16;
  TrackStatement empty;
  empty.id = 2;
  empty.kind = TrackKind::kSprite;
  empty.duration = 90;
  TrackStatement text;
  text.id = 3;
  text.kind = TrackKind::kText;
  text.text = "t";
  text.duration = 1200;
  text.mediaTimeScale = 1000;
  TrackStatement seconds;
  seconds.id = 4;
  seconds.kind = TrackKind::kSound;
  seconds.sampleCount = 2;
  for (const TrackStatement& each : {video, empty, text, seconds}) movie.AddTrack(each);
  movie.EndDescription(std::cout);

  // 1000 units of the movie are 50 of the media: 16, 16 and the 18 left.
  PlayerTrack& first = *movie.FindTrack(1);
  EXPECT_EQ(Segments(first), "1000@0");
  EXPECT_EQ(first.GetMedia()->SampleCount(), 3);
  // The samples start at 0, 16 and 32, so time 49 is the last unit of the third, which takes the
  // remainder: 50 - 32 = 18.
  EXPECT_EQ(first.GetMedia()->ReadSample(49)->duration, 18);
  EXPECT_EQ(first.Video()->Depth(), kDefaultVideoDepth);
  // Time 600 of the movie is one second, which is 30 units of this media.
  EXPECT_EQ(first.MediaTimeOf(600), 30);
  // A track with a duration but no samples gets one empty edit over that duration, so no time in
  // it maps to media time.
  EXPECT_EQ(Segments(*movie.FindTrack(2)), "90@-1");
  EXPECT_EQ(movie.FindTrack(2)->MediaTimeOf(10), std::nullopt);
  // The text sample lasts the track's 1200 units: 2000 of its media.
  EXPECT_EQ(Segments(*movie.FindTrack(3)), "1200@0");
  EXPECT_EQ(movie.FindTrack(3)->Text()->ReadSample(0)->duration, 2000);
  // Without a duration, one second each.
  EXPECT_EQ(movie.FindTrack(4)->GetMedia()->ReadSample(0)->duration, 600);
  EXPECT_EQ(Segments(*movie.FindTrack(4)), "1200@0");
  // With 0 described, the duration comes from the longest track: the greatest of 1000, 90, 1200
  // and 1200.
  EXPECT_EQ(movie.Duration(), 1200);
}

TEST_F(MovieTest, InsertingMediaTakesOnlyMediaTheTrackHas) {
  TrackStatement sound;
  sound.id = 1;
  sound.kind = TrackKind::kSound;
  sound.sampleCount = 2;  // 1200 units of media
  PlayerTrack& track = movie.AddTrack(sound);
  movie.EndDescription(std::cout);
  // The arguments are the track time, the media start, the media duration and the rate, where
  // 0x10000 is normal speed. Inserting at 0 pushes the present edit back by 600 and does not
  // overwrite it.
  EXPECT_TRUE(track.InsertMedia(0, 600, 600, 0x10000));
  EXPECT_EQ(Segments(track), "600@600 1200@0");
  EXPECT_FALSE(track.InsertMedia(0, 600, 601, 0x10000));  // past the media's end
  EXPECT_FALSE(track.InsertMedia(0, -1, 10, 0x10000));
  // A rate of 0 is refused; a range starting before the media's beginning is too, just above.
  EXPECT_FALSE(track.InsertMedia(0, 0, 10, 0));
  EXPECT_TRUE(track.DeleteSegment(0, 600));
  // Deleting the first 600 units has left only the 1200 from media time 0. Squeezing them into 600
  // doubles the speed, so track time 300 now maps to media time 600.
  EXPECT_TRUE(track.ScaleSegment(0, 1200, 600));
  EXPECT_EQ(track.Duration(), 600);
  EXPECT_EQ(track.MediaTimeOf(300), 600);
  EXPECT_FALSE(AddKind(2, TrackKind::kNone).InsertMedia(0, 0, 1, 0x10000));
}

TEST_F(MovieTest, TrackPropertiesAreWhatTheDescriptionSaysUntilSet) {
  TrackStatement described;
  described.id = 1;
  described.kind = TrackKind::kVideo;
  described.width = 0x18000;
  described.height = 2 << 16;
  described.usage = 0x42;
  described.printable = 1;
  described.frameRate = 25 << 16;
  described.name = "clip";
  PlayerTrack& track = movie.AddTrack(described);
  // Dimensions are 16.16 fixed point and keep their fraction: 0x18000 is 1.5.
  EXPECT_EQ(track.Dimensions(), (std::pair<host::Fixed, host::Fixed>{0x18000, 2 << 16}));
  EXPECT_EQ(track.Usage(), 0x42u);
  EXPECT_EQ(track.FirstUserDataByte(platform::FourCC("Prnt")), 1);
  EXPECT_EQ(track.FirstUserDataByte(platform::FourCC("name")), 'c');
  EXPECT_EQ(track.FirstUserDataByte(platform::FourCC("xxxx")), std::nullopt);
  // A track described without the printable value has no such user data at all, which is different
  // from a byte of 0.
  EXPECT_EQ(AddKind(2, TrackKind::kSprite).FirstUserDataByte(platform::FourCC("Prnt")), std::nullopt);
  EXPECT_EQ(track.Video()->MeasuredFrameRate(), 25 << 16);
  platform::MatrixRecord scaled;
  scaled.matrix[0][0] = 2 << 16;
  EXPECT_TRUE(track.SetMatrix(scaled));
  EXPECT_EQ(track.Matrix(), scaled);
}

// ---- movies ----

TEST_F(MovieTest, ARemovedTrackIsDisposedOfWithTheMovieItPlays) {
  AddSprite(1);
  PlayerTrack& holder = AddKind(5, TrackKind::kMovie);
  AddText(7);
  auto child = std::make_unique<PlayerMovie>();
  // The raw pointer is taken before ownership moves to the holder track. It is good only until
  // that track is removed, so nothing below the removal may use it.
  PlayerMovie* played = child.get();
  played->AddTrack({2, TrackKind::kText, "", "inside", std::nullopt});
  holder.MovieMedia()->Play(std::move(child), nullptr);
  // These references do not keep their targets alive; they turn false once the target is disposed
  // of. That lets the test see the whole chain go: the track, the movie it plays and the track
  // inside that movie.
  host::HostRef<host::Track> remembered(movie.TrackByID(5));
  host::HostRef<host::Movie> rememberedMovie(played);
  host::HostRef<host::Track> inner(played->TrackByID(2));
  ASSERT_TRUE(remembered && rememberedMovie && inner);

  EXPECT_TRUE(movie.RemoveTrack(5));
  EXPECT_FALSE(remembered);
  EXPECT_FALSE(rememberedMovie);
  EXPECT_FALSE(inner);
  EXPECT_EQ(movie.TrackByID(5), nullptr);
  EXPECT_EQ(movie.TrackCount(), 2);
  // Track 7 stood at index 3 and moves up to 2 when the track before it goes.
  EXPECT_EQ(movie.TrackAt(2)->ID(), 7);
  EXPECT_FALSE(movie.RemoveTrack(5));
}

TEST_F(MovieTest, OfTwoTracksOfOneIDTheFirstIsFoundUntilItGoes) {
  AddText(3, "first");
  AddText(3, "second");
  EXPECT_EQ(movie.FindTrack(3)->Text()->TextAt(0), "first");
  // Removal by ID takes only the first match, so the second track with the same ID stays and
  // becomes the one that is found.
  ASSERT_TRUE(movie.RemoveTrack(3));
  EXPECT_EQ(movie.FindTrack(3)->Text()->TextAt(0), "second");
}

// The indexes of names answer as a walk by index does (the host interfaces' own
// answer): the first sprite or track with a name, through additions and removals that
// take a name's first holder away, with names shared and names beyond 255 bytes.
TEST_F(MovieTest, NamesFindTheirFirstSpriteAndTrackAsAWalkDoes) {
  const std::string kLong(300, 'n');
  // The list includes a name of 300 bytes and its first 255 bytes. A track given the long name
  // holds the short one, so both forms must lead the index to the same answers as the walk.
  const std::string names[] = {"a", "b", "", "Movie Variables", kLong, kLong.substr(0, 255)};
  SpriteTrackMedia& sprites = AddSprite(1);
  std::mt19937 random(7);
  // Returns a number from 0 to count - 1. The count must not be 0, since count - 1 would wrap
  // around; the size checks before the removals ensure this.
  auto pick = [&](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
  int32_t nextID = 1;
  for (int step = 0; step < 600; ++step) {
    // One step in three removes, so the lists grow overall while names keep losing their first
    // holder.
    const bool remove = pick(3) == 0;
    if (remove && sprites.SpriteCount() > 0) {
      const auto index = static_cast<int16_t>(pick(static_cast<size_t>(*sprites.SpriteCount())) + 1);
      ASSERT_TRUE(sprites.RemoveSprite(sprites.SpriteIDOfIndex(index)));
    } else if (!remove) {
      SpriteTrackMedia::Sprite sprite;
      sprite.id = nextID++;
      sprite.name = names[pick(std::size(names))];
      ASSERT_TRUE(sprites.AddSprite(sprite));
    }
    if (remove && movie.TrackCount() > 1) {  // any track but the sprites'
      // Adding 2 skips index 1, where the sprite track sits and which the sprites reference
      // depends on. With three tracks the pick is 0 or 1, giving index 2 or 3.
      const auto index = static_cast<int32_t>(pick(static_cast<size_t>(movie.TrackCount()) - 1)) + 2;
      // The other tracks share the IDs 2 to 5, so the one removed is the first with that ID and
      // not necessarily the one at the index drawn.
      ASSERT_TRUE(movie.RemoveTrack(movie.TrackAt(index)->ID()));
    } else if (!remove) {
      movie.AddTrack({static_cast<host::TrackID>(pick(4) + 2), TrackKind::kText, names[pick(std::size(names))], "",
                      std::nullopt});
    }
    for (const std::string& name : names) {
      ASSERT_EQ(sprites.SpriteIDNamed(name), sprites.host::SpriteMedia::SpriteIDNamed(name)) << step << " " << name;
      ASSERT_EQ(movie.TrackNamed(name), movie.host::Movie::TrackNamed(name)) << step << " " << name.size();
    }
  }
  EXPECT_EQ(movie.TrackNamed(kLong), nullptr);  // a name is held to 255 bytes
}

TEST_F(MovieTest, NewTracksTakeTheNextIDUpToTheBound) {
  AddSprite(4);
  AddSprite(2);
  platform::MatrixRecord at;
  at.matrix[2][0] = 10 << 16;
  host::Track* added = movie.NewTrack(platform::FourCC("text"), 100 << 16, 50 << 16, at);
  ASSERT_NE(added, nullptr);
  // The new ID is one above the highest in use. Neither the last track added, 2, nor the number of
  // tracks would give 5.
  EXPECT_EQ(added->ID(), 5);
  EXPECT_EQ(added->GetMedia()->Type(), platform::FourCC("text"));
  EXPECT_EQ(added->GetMedia()->TimeScale(), 600);
  EXPECT_EQ(added->Matrix(), at);
  EXPECT_EQ(added->Dimensions()->first, 100 << 16);
  EXPECT_EQ(movie.TrackAt(3), added);
  // A media type the player has no kind for is still accepted and reported back unchanged.
  EXPECT_EQ(movie.NewTrack(platform::FourCC("zzzz"), 0, 0, {})->GetMedia()->Type(), platform::FourCC("zzzz"));
  // The loop fills the movie up to its bound. A failing assertion returns from the test, so an
  // early refusal cannot make it run forever.
  while (movie.TrackCount() < static_cast<int32_t>(script_limits::kMaxTracksPerMovie))
    ASSERT_NE(movie.NewTrack(platform::FourCC("soun"), 0, 0, {}), nullptr);
  EXPECT_EQ(movie.NewTrack(platform::FourCC("soun"), 0, 0, {}), nullptr);
}

TEST_F(MovieTest, MoviesThatShareATrackCountMakeNoTrackPastTheBoundOfAll) {
  // The count starts with room for three more tracks across all movies that share it. The holder,
  // the child's first track and the child's new track use them up.
  auto count = std::make_shared<size_t>(script_limits::kMaxTracks - 3);
  movie.ShareTrackCount(count);
  PlayerTrack& holder = AddKind(1, TrackKind::kMovie);
  auto child = std::make_unique<PlayerMovie>();
  // The child joins the shared count before it has any tracks, so each of its tracks is counted as
  // it is added.
  child->ShareTrackCount(count);
  child->AddTrack({1, TrackKind::kText, "", "", std::nullopt});
  PlayerMovie& played = *child;
  holder.MovieMedia()->Play(std::move(child), nullptr);
  EXPECT_EQ(*count, script_limits::kMaxTracks - 1);
  ASSERT_NE(played.NewTrack(platform::FourCC("text"), 0, 0, {}), nullptr);
  // This movie has a single track of its own and is refused only because the shared count is full.
  EXPECT_EQ(movie.NewTrack(platform::FourCC("text"), 0, 0, {}), nullptr);
  // The movie track goes with the movie it plays and that movie's tracks.
  ASSERT_TRUE(movie.RemoveTrack(1));
  // Three places come back at once: one for the holder and two for the tracks of the movie it
  // played. From here on the reference to that movie is dangling.
  EXPECT_EQ(*count, script_limits::kMaxTracks - 3);
  EXPECT_NE(movie.NewTrack(platform::FourCC("text"), 0, 0, {}), nullptr);
}

TEST_F(MovieTest, TheBoxAndWindowFollowTheTracksWithoutADescription) {
  TrackStatement video;
  video.id = 1;
  video.kind = TrackKind::kVideo;
  video.width = 100 << 16;
  video.height = 40 << 16;
  // The matrix is optional in the statement, so it has to be given a value before its elements are
  // set through it.
  video.matrix = platform::MatrixRecord{};
  video.matrix->matrix[2][0] = 10 << 16;
  movie.AddTrack(video);
  video.id = 2;
  video.matrix->matrix[2][0] = 0;
  video.matrix->matrix[2][1] = 60 << 16;
  movie.AddTrack(video);
  // The box encloses both tracks, with the sides in the order top, left, bottom, right. The first
  // covers 10 to 110 across and 0 to 40 down, the second 0 to 100 across and 60 to 100 down.
  EXPECT_EQ(movie.NaturalBox(), (platform::Rect{0, 0, 100, 110}));
  // Without a described window, the bounds are the natural box moved down by the height of the
  // menu bar.
  EXPECT_EQ(movie.WindowBounds(), (platform::Rect{kMenuBarHeight, 0, kMenuBarHeight + 100, 110}));
  MovieStatement described;
  described.box = platform::Rect{0, 0, 10, 20};
  // Assigning an empty rectangle states that the movie has no window. Leaving the field alone
  // would instead give the bounds derived from the box, as seen above.
  described.window = std::optional<platform::Rect>();
  movie.Describe(described);
  EXPECT_EQ(movie.NaturalBox(), (platform::Rect{0, 0, 10, 20}));
  EXPECT_EQ(movie.WindowBounds(), std::nullopt);
}

}  // namespace
}  // namespace pelo::player
