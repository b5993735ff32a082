// Message output: the buffer's capacity, pieces for the controller, the message track,
// and the text-track and object-text operations.

#include "component/message_output.h"
#include "objects/text_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collections/text.h"
#include "component/instance_globals.h"
#include "component_fixture.h"
#include "objects/message_buffer.h"

namespace pelo::component_testing {
namespace {

// ---- the buffer ----

TEST(MessageBufferTest, TakesTextUpToItsCapacityAndDropsWhatDoesNotFitWhole) {
  // Append takes a text whole or not at all, and its result says which. The steps walk the
  // boundary: with 3 bytes free the 4 bytes of "four" are refused and the length stays put, then
  // "bcd" fills the buffer exactly.
  MessageBuffer buffer;
  EXPECT_TRUE(buffer.Empty());
  EXPECT_TRUE(buffer.Append(std::string(MessageBuffer::kCapacity - 3, 'a')));
  EXPECT_FALSE(buffer.Append("four"));
  EXPECT_EQ(buffer.Length(), MessageBuffer::kCapacity - 3);
  EXPECT_TRUE(buffer.Append("bcd"));
  // Written as a number rather than kCapacity, so a change of the constant fails here. The offset
  // 102397 below is the same capacity less the 3 bytes of "bcd".
  EXPECT_EQ(buffer.Length(), 102400u);
  EXPECT_FALSE(buffer.Append("e"));
  // Empty text needs no room, so even a full buffer accepts it.
  EXPECT_TRUE(buffer.Append(""));
  EXPECT_EQ(buffer.Text().substr(102397), "bcd");
  buffer.Clear();
  EXPECT_TRUE(buffer.Empty());
  // A text longer than the whole buffer is refused too, not cut to fit, and the buffer stays
  // empty.
  EXPECT_FALSE(buffer.Append(std::string(MessageBuffer::kCapacity + 1, 'x')));
  EXPECT_TRUE(buffer.Empty());
}

// ---- pieces ----

// n bytes of 'a' with carriage returns at the given offsets.
std::string TextWithReturns(size_t length, std::vector<size_t> returns) {
  std::string text(length, 'a');
  // The offsets are not checked, so each must be below length.
  for (size_t offset : returns) text[offset] = '\r';
  return text;
}

// While more than 255 bytes remain, a piece ends before the last return found at offsets 1 to 255,
// or after 255 bytes if there is none. With 600 bytes and returns at 100, 300 and 500, the first
// piece is 100 long. The rest then has its returns at 0, 200 and 400, so 200 bytes follow, then
// 200 again, and the last 100 fit in one piece.
TEST(ShowInPiecesTest, CutsAtMost255BytesBeforeTheLastReachableReturn) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> pieces;
  };
  // Offset 0 has to be passed over because a cut there would give an empty piece and no progress.
  // After the cut at 1 the rest of 299 bytes starts with that return, and so splits into 255 and
  // 44.
  const Case cases[] = {
      {"empty", "", {}},
      {"short", TextWithReturns(10, {}), {10}},
      {"exactly 255", TextWithReturns(255, {}), {255}},
      {"256", TextWithReturns(256, {}), {255, 1}},
      {"600 without returns", TextWithReturns(600, {}), {255, 255, 90}},
      {"300 with returns at 100 and 200", TextWithReturns(300, {100, 200}), {200, 100}},
      {"return at 255 is within reach", TextWithReturns(300, {255}), {255, 45}},
      {"return at 256 is out of reach", TextWithReturns(300, {256}), {255, 45}},
      {"a return at offset 0 is never a cut", TextWithReturns(300, {0}), {255, 45}},
      {"return at 1", TextWithReturns(300, {1}), {1, 255, 44}},
      {"returns at 100, 300 and 500", TextWithReturns(600, {100, 300, 500}), {100, 200, 200, 100}},
      {"nothing but returns", std::string(600, '\r'), {255, 255, 90}},
  };
  for (const Case& c : cases) {
    RecordingController controller;
    ShowInPieces(c.text, controller);
    std::vector<size_t> sizes;
    std::string joined;
    for (const std::string& piece : controller.shown) {
      sizes.push_back(piece.size());
      joined += piece;
    }
    // The sizes show where the cuts fall, and the joined text shows that no byte, the returns
    // included, is lost or doubled at a cut.
    EXPECT_EQ(sizes, c.pieces) << c.name;
    EXPECT_EQ(joined, c.text) << c.name;
  }
}

TEST(ShowInPiecesTest, TheReturnACutIsMadeAtStartsTheNextPiece) {
  RecordingController controller;
  ShowInPieces(TextWithReturns(300, {100, 200}), controller);
  ASSERT_EQ(controller.shown.size(), 2u);
  // The return at 100 stays inside the first piece, because the cut is made at the last return
  // within reach and not at the first.
  EXPECT_EQ(controller.shown[0][100], '\r');
  EXPECT_EQ(controller.shown[1][0], '\r');
  EXPECT_EQ(controller.shown[1].find('\r', 1), std::string::npos);
}

// ---- flushing ----

class FlushTest : public ::testing::Test {
 protected:
  // FlushMessages reads the message settings and the buffer through globals.context, so the
  // context must exist before a test touches either. The target record only points at the movie,
  // the controller and sprite track 1, which belong to the fixture.
  FlushTest() {
    globals.context = std::make_unique<ObjectContext>();
    movie.AddSpriteTrack(1);
    target = {&movie, &controller, movie.TrackByID(1)};
  }

  // Adds a text track and makes it the message track. A test that skips this call keeps the
  // context's initial settings, under which messages go to the controller.
  player::TextTrackMedia& MessageTrack(host::TrackID id, std::string text, int32_t lineCount) {
    movie.AddTextTrack(id, std::move(text));
    globals.context->messageTrackID = id;
    globals.context->messageLineCount = lineCount;
    return movie.Text(id);
  }
  // Text is added to the buffer first, since FlushMessages takes nothing but what the buffer
  // holds.
  void Flush(std::string_view text) {
    globals.context->messages.Append(text);
    FlushMessages(globals, target);
  }

  TestMovie movie;
  RecordingController controller;
  host::TargetRecord target;
  PeloGlobals globals;
};

TEST_F(FlushTest, AnEmptyBufferShowsAndWritesNothing) {
  // The first flush has a message track and the second, with the ID set to 0, does not, so both
  // ways out are tried with an empty buffer. The replacement count shows that the track was not
  // even rewritten with its own text.
  player::TextTrackMedia& track = MessageTrack(7, "kept", 0);
  FlushMessages(globals, target);
  globals.context->messageTrackID = 0;
  FlushMessages(globals, target);
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_EQ(track.ReplacementCount(), 0);
}

TEST_F(FlushTest, WithoutMessageTrackThePiecesGoToTheController) {
  // 600 bytes without a return make pieces of 255, 255 and 90.
  Flush(TextWithReturns(600, {}));
  EXPECT_EQ(controller.shown.size(), 3u);
  EXPECT_TRUE(globals.context->messages.Empty());
}

TEST_F(FlushTest, TheMessageTrackKeepsItsLastLines) {
  // The new text is added before the track is trimmed: "a\rb\rc\rd\r" has its third return from
  // the end after "b", and what follows it stays. The empty line after the final return counts as
  // one of the three, so two visible lines remain.
  player::TextTrackMedia& track = MessageTrack(7, "a\rb\r", 3);
  Flush("c\rd\r");
  EXPECT_EQ(track.TextAt(0), "c\rd\r");
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_TRUE(globals.context->messages.Empty());
}

TEST_F(FlushTest, LineCountZeroKeepsEverything) {
  // A line count of 0 means no limit, so the text of each flush piles up behind the earlier ones.
  player::TextTrackMedia& track = MessageTrack(7, "a\r", 0);
  Flush("b\r");
  Flush("c\r");
  EXPECT_EQ(track.TextAt(0), "a\rb\rc\r");
}

TEST_F(FlushTest, AMessageTrackTheMovieDoesNotHaveLosesTheMessages) {
  MessageTrack(7, "a\r", 0);
  // Track 7 exists but the ID now names a missing track. The messages do not fall back to the
  // controller, and the buffer is emptied all the same, so they cannot turn up in a later flush.
  globals.context->messageTrackID = 8;
  Flush("lost\r");
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_TRUE(globals.context->messages.Empty());
  EXPECT_EQ(movie.Text(7).TextAt(0), "a\r");
}

TEST_F(FlushTest, AMessageTrackWithoutTextMediaLosesTheMessages) {
  // Here the track is found but holds sprites, and the outcome is the same as for a missing track.
  globals.context->messageTrackID = 1;  // the sprite track
  Flush("lost\r");
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_TRUE(globals.context->messages.Empty());
}

TEST_F(FlushTest, WithoutControllerTheBufferIsStillEmptied) {
  // No message track is set in this test, so the flush heads for the controller and has to cope
  // with a null one.
  target.controller = nullptr;
  Flush("unseen");
  EXPECT_TRUE(globals.context->messages.Empty());
}

// ---- text tracks ----

TEST(KeepLastLinesTest, CutsAfterTheReturnThatCompletesTheCount) {
  struct Case {
    const char* text;
    int32_t lineCount;
    const char* kept;
  };
  // Returns are counted from the end, and the text is cut after the one that reaches lineCount. In
  // "a\rb\rc\rd\r" the second return from the end follows "c", so 2 keeps "d\r", while 1 stops at
  // the final return and keeps nothing. With fewer returns than the count, the text stays whole.
  const Case cases[] = {
      {"a\rb\rc\rd\r", 3, "c\rd\r"},
      {"a\rb\rc\rd\r", 2, "d\r"},
      {"a\rb\rc\rd\r", 1, ""},
      {"a\rb\rc\rd\r", 4, "b\rc\rd\r"},
      {"a\rb\rc\rd\r", 5, "a\rb\rc\rd\r"},  // fewer lines than asked
      {"a\rb\rc\rd\r", 0, "a\rb\rc\rd\r"},
      {"a\rb", 1, "b"},
      {"a\r\nb\r\nc\r\n", 2, "c\r\n"},  // one line feed after the cut goes too
      {"a\r\n\nb\r", 2, "\nb\r"},      // only one
      {"\rb\r", 2, "\rb\r"},            // offset 0 is never looked at
      {"abc", 2, "abc"},
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    TestMovie movie;
    player::PlayerTrack& track = movie.AddTextTrack(7, c.text);
    KeepLastLines(&movie, &track, c.lineCount);
    EXPECT_EQ(track.Text()->TextAt(0), c.kept) << c.text << " keeping " << c.lineCount;
  }
}

// Four samples lie on the media's time line, and a sample's end is not part of it: "first" covers
// 0 to 999, "second" 1000 to 2999 and "third" 3000 to 3999.
class TrackTextTest : public ::testing::Test {
 protected:
  // Media on a scale of 1000 while the movie runs at 600: time 1200 is media time 2000.
  TrackTextTest() {
    movie.SetClock(600, 1200);
    player::TextTrackMedia& media = *movie.AddTextTrack(7, "", "", 1000).Text();
    // Starts at the lowest time and ends at -1, so that a time wrapped far below 0 still finds a
    // text that can be recognised.
    media.AddSample(INT32_MIN, INT32_MAX, "before");
    media.AddSample(0, 1000, "first");
    media.AddSample(1000, 2000, "second");
    media.AddSample(3000, 1000, "third");
    track = movie.TrackByID(7);
  }
  // SampleText counts from 1 and this helper from 0, which makes Sample(0) "before" and Sample(2)
  // "second".
  std::string Sample(size_t index) { return *movie.Text(7).SampleText(static_cast<int32_t>(index) + 1); }

  TestMovie movie;
  host::Track* track;
};

TEST_F(TrackTextTest, OperationsWorkOnTheSampleAtTheCurrentMediaTime) {
  EXPECT_EQ(GetTrackText(&movie, track), "second");
  AppendTextToTrack(&movie, track, " more");
  EXPECT_EQ(Sample(2), "second more");
  SetTrackText(&movie, track, "replaced");
  EXPECT_EQ(Sample(2), "replaced");
  // Setting empty text empties the sample but does not remove it, so its neighbours keep their
  // places and their texts.
  SetTrackText(&movie, track, "");
  EXPECT_EQ(Sample(2), "");
  EXPECT_EQ(Sample(1), "first");
  EXPECT_EQ(Sample(3), "third");
}

TEST_F(TrackTextTest, TheMediaTimeIsComputedIn32BitSignedArithmetic) {
  // The wrapped product divided by 600 gives -2158278, inside "before". Without the wrap the media
  // time would be 5000000, past the last sample, and there would be no text.
  movie.SetClock(600, 3000000);  // times 1000 wraps to -1294967296, which is before 0
  EXPECT_EQ(GetTrackText(&movie, track), "before");
}

// The player adds text to its own track in one call; a host that does not takes the
// interface's steps. Both add to the sample at the same media time, on the media's own
// time scale or the movie's, where the product wraps too, and answer alike.
TEST(TrackAppendTest, TheTracksOwnCallAddsWhereTheInterfacesStepsDo) {
  struct Case {
    const char* what;
    int32_t movieScale;
    int32_t movieTime;
    std::optional<int32_t> mediaScale;  // none: the movie's
  };
  // Traced through: time 2400 gives media time 4000, beyond the end at 3000, so both ways must
  // refuse. Time 4000000 on the movie's scale wraps to -3158278 and lands in "before", as does -5.
  const Case cases[] = {
      {"a scale of its own", 600, 1200, 1000},
      {"the movie's scale", 600, 1200, std::nullopt},
      {"the same scale given", 600, 1200, 600},
      {"its own scale, wrapping", 600, 3000000, 1000},
      {"the movie's scale, wrapping", 600, 4000000, std::nullopt},
      {"past the last sample", 600, 2400, 1000},
      {"before the first sample", 600, -5, std::nullopt},
  };
  for (const Case& c : cases) {
    TestMovie movie;
    movie.SetClock(c.movieScale, c.movieTime);
    player::PlayerTrack* tracks[2];
    // Two tracks with the same samples, one for each way of appending, so that neither sees the
    // other's additions.
    for (int k = 0; k < 2; ++k) {
      tracks[k] = &movie.AddTextTrack(7 + k, "", "", c.mediaScale);
      player::TextTrackMedia& media = *tracks[k]->Text();
      media.AddSample(INT32_MIN, INT32_MAX, "before");
      media.AddSample(0, 1000, "first");
      media.AddSample(1000, 2000, "second");
    }
    // Read before anything is appended, as it is the text that the result is measured against. An
    // append must succeed exactly where a text was found.
    const std::optional<std::string> shown = GetTrackText(&movie, tracks[0]);
    const bool own = tracks[0]->AppendTextNow(movie, "+");
    // The qualified name bypasses the override in PlayerTrack and runs the steps of host::Track
    // itself.
    const bool steps = tracks[1]->host::Track::AppendTextNow(movie, "+");
    EXPECT_EQ(own, steps) << c.what;
    EXPECT_EQ(own, shown.has_value()) << c.what;
    if (shown) {
      EXPECT_EQ(GetTrackText(&movie, tracks[0]), *shown + "+") << c.what;
    }
    // Comparing all three samples also catches an addition that went to the wrong one.
    for (int32_t sample = 1; sample <= 3; ++sample)
      EXPECT_EQ(tracks[0]->Text()->SampleText(sample), tracks[1]->Text()->SampleText(sample)) << c.what;
  }
}

// Additions one after another at changing times, with samples added between them, go to
// the sample each time falls in, as the interface's steps find it, and refuse where none
// lies: the sample the last one went to is no shortcut to the wrong one.
TEST(TrackAppendTest, AdditionsInTurnGoToTheSampleOfTheirTime) {
  TestMovie movie;
  player::PlayerTrack* tracks[2];
  for (int k = 0; k < 2; ++k) {
    tracks[k] = &movie.AddTextTrack(7 + k, "", "", std::nullopt);
    tracks[k]->Text()->AddSample(0, 100, "a");
    tracks[k]->Text()->AddSample(100, 100, "b");
  }
  struct Step {
    int32_t time;
    bool addSample;  // a sample from 300 to 400 first
  };
  // The times jump back and forth over the border at 100, and 250 and 400 lie in no sample. Time
  // 350 comes twice, first without a sample and then right after one is added there, so a
  // remembered miss would show as well.
  const Step steps[] = {{10, false},  {50, false},  {150, false}, {99, false}, {100, false}, {250, false},
                        {350, false}, {350, true},  {399, false}, {400, false}, {0, false},  {199, false}};
  for (const Step& step : steps) {
    if (step.addSample)
      for (player::PlayerTrack* track : tracks) track->Text()->AddSample(300, 100, "c");
    movie.SetClock(600, step.time);
    const bool own = tracks[0]->AppendTextNow(movie, "+");
    const bool interface = tracks[1]->host::Track::AppendTextNow(movie, "+");
    EXPECT_EQ(own, interface) << step.time;
    // Stops the test on unequal counts, because the loop below uses the first track's count for
    // both tracks.
    ASSERT_EQ(tracks[0]->Text()->SampleCount(), tracks[1]->Text()->SampleCount());
    for (int32_t sample = 1; sample <= tracks[0]->Text()->SampleCount(); ++sample)
      EXPECT_EQ(tracks[0]->Text()->SampleText(sample), tracks[1]->Text()->SampleText(sample)) << step.time;
  }
  // Sample 1 got the additions at 10, 50, 99 and 0, and sample 3 those at 350 and 399. The 350
  // before "c" existed left no trace.
  EXPECT_EQ(tracks[0]->Text()->SampleText(1), "a++++");
  EXPECT_EQ(tracks[0]->Text()->SampleText(3), "c++");
}

// The media time of a movie time, with and without the shortcut for equal scales.
TEST(TrackAppendTest, AMediaTimeIsTheMovieTimeOnlyWhereTheProductDoesNotWrap) {
  struct Case {
    int32_t movieTime, movieScale, mediaScale, mediaTime;
  };
  // The result is time times media scale, wrapped to 32 bits, over the movie scale. 3579139 times
  // 600 is 2147483400 and fits. One more gives 2147484000, which wraps to -2147483296, so the
  // equal scales no longer cancel out. A movie scale of 0 gives 0 instead of a division by zero.
  const Case cases[] = {
      {1200, 600, 1000, 2000},      {1200, 600, 600, 1200},    {-1200, 600, 600, -1200},
      {3579139, 600, 600, 3579139},  // 600 times that still fits
      {3579140, 600, 600, -3579138},  // one more wraps
      {4000000, 600, 600, -3158278}, {5, 0, 600, 0},           {5, 600, 0, 0},
      {INT32_MAX, 1, 1, INT32_MAX},  {INT32_MIN, 1, 1, INT32_MIN},
      {INT32_MIN, -1, -1, INT32_MIN},  // a quotient past 32 bits wraps as the product does, no trap
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::MediaTimeOfMovieTime(c.movieTime, c.movieScale, c.mediaScale), c.mediaTime)
        << c.movieTime << " at " << c.movieScale << " on " << c.mediaScale;
}

TEST_F(TrackTextTest, NoSampleAtTheTimeMeansNoText) {
  // "third" ends at 4000, and that end is already outside it. A missing sample must also stop the
  // writing calls, which the replacement count of 0 confirms.
  movie.SetClock(600, 2400);  // media time 4000: past the last sample
  EXPECT_EQ(GetTrackText(&movie, track), std::nullopt);
  AppendTextToTrack(&movie, track, "x");
  SetTrackText(&movie, track, "x");
  KeepLastLines(&movie, track, 1);
  EXPECT_EQ(movie.Text(7).ReplacementCount(), 0);
}

TEST_F(TrackTextTest, MissingMovieTrackOrTextMediaDoNothing) {
  player::PlayerTrack& sprite = movie.AddSpriteTrack(8);
  player::PlayerTrack& bare = movie.AddTrackWithoutMedia(9);
  // The casts give both pointers the one type that the braced list needs.
  for (host::Track* other : {static_cast<host::Track*>(&sprite), static_cast<host::Track*>(&bare)}) {
    EXPECT_EQ(GetTrackText(&movie, other), std::nullopt);
    AppendTextToTrack(&movie, other, "x");
    SetTrackText(&movie, other, "x");
    KeepLastLines(&movie, other, 1);
  }
  // From here the movie or the track itself is null. Track 7 is the valid partner in these calls,
  // so its replacement count shows that nothing was written to it.
  EXPECT_EQ(GetTrackText(nullptr, track), std::nullopt);
  EXPECT_EQ(GetTrackText(&movie, nullptr), std::nullopt);
  AppendTextToTrack(nullptr, track, "x");
  SetTrackText(nullptr, track, "x");
  KeepLastLines(nullptr, track, 1);
  EXPECT_EQ(movie.Text(7).ReplacementCount(), 0);
}

// ---- object text ----

class ObjectTextTest : public ::testing::Test {
 protected:
  ObjectTextTest() {
    movie.AddTextTrack(7, "track");
    // Both probes are of one C++ class and differ in their code and in the track that only this
    // one resolves to. It therefore stands in for a Target, while "other" is neither Text nor
    // Target.
    targetProbe = ObjectRef(new Probe(&context, FourCC("Wtrg"), "target"));
    static_cast<Probe&>(*targetProbe).ResolveTo(movie.TrackByID(7));
    targetProbe->SetMovie(&movie);
    text = ObjectRef(new PeloText(&context));
    As<PeloText>(text.get())->AppendText("text");
    empty = ObjectRef(new PeloText(&context));
    other = ObjectRef(new Probe(&context, FourCC("Wpnt"), "point"));
  }
  std::string Track() { return *movie.Text(7).TextAt(0); }
  std::string Text(ObjectRef& object) { return std::string(As<PeloText>(object.get())->Bytes()); }

  // The context and the movie are declared ahead of the references, so they are destroyed after
  // the objects that point to them.
  ObjectContext context;
  TestMovie movie;
  ObjectRef targetProbe, text, empty, other;
};

TEST_F(ObjectTextTest, TheTextOfAnObject) {
  EXPECT_EQ(GetObjectText(text.get()), "text");
  // A Text that was never filled answers "no text", which is not the same as an empty string. The
  // difference decides what the object-to-object calls below do.
  EXPECT_EQ(GetObjectText(empty.get()), std::nullopt);
  EXPECT_EQ(GetObjectText(targetProbe.get()), "track");
  EXPECT_EQ(GetObjectText(other.get()), std::nullopt);
  EXPECT_EQ(GetObjectText(nullptr), std::nullopt);
}

TEST_F(ObjectTextTest, StringsGoIntoTextsAndTargetTracks) {
  AppendTextToObject(" +", text.get());
  AppendTextToObject(" +", targetProbe.get());
  // An object of another class and a null object are passed over without an effect on the two that
  // do take text.
  AppendTextToObject(" +", other.get());
  AppendTextToObject(" +", nullptr);
  EXPECT_EQ(Text(text), "text +");
  EXPECT_EQ(Track(), "track +");
  SetObjectTextFromString("new", text.get());
  SetObjectTextFromString("new", targetProbe.get());
  EXPECT_EQ(Text(text), "new");
  EXPECT_EQ(Track(), "new");
}

TEST_F(ObjectTextTest, ObjectTextGoesIntoTextsAndTargetTracks) {
  // Each step builds on the one before: the track becomes "tracktext", and appending that to
  // "text" gives "texttracktext".
  AppendObjectTextToObject(text.get(), targetProbe.get());
  EXPECT_EQ(Track(), "tracktext");
  AppendObjectTextToObject(targetProbe.get(), text.get());
  EXPECT_EQ(Text(text), "texttracktext");
  AppendObjectTextToObject(other.get(), targetProbe.get());  // no text: appends nothing
  EXPECT_EQ(Track(), "tracktext");
  // A source without text clears the destination when setting, though it leaves it alone when
  // appending.
  SetObjectTextFromObject(empty.get(), targetProbe.get());  // no text: the empty text
  EXPECT_EQ(Track(), "");
  SetObjectTextFromObject(text.get(), targetProbe.get());
  EXPECT_EQ(Track(), "texttracktext");
  SetObjectTextFromObject(targetProbe.get(), empty.get());
  EXPECT_EQ(Text(empty), "texttracktext");
  SetObjectTextFromObject(text.get(), other.get());  // neither a Text nor a Target
  // The storage form shows that the object was not altered.
  EXPECT_EQ(other->GetStorageText(), "<Probe><Label>point</Label></Probe>");
}

}  // namespace
}  // namespace pelo::component_testing
