// The player's offscreens and ports: their bounds, the lines they print, which track
// draws where, and the component's back-buffer images painted through them into the
// player's VR instance.

#include "player/model/imaging.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "movie/back_buffer.h"
#include "pelo/platform/fourcc.h"
#include "player/model/movie.h"
#include "player/model/properties.h"
#include "player/model/vr_world.h"
#include "player/run/host.h"
#include "player/run/movie_set.h"

namespace pelo::player {
namespace {

using platform::FourCC;
using platform::Rect;

// A track laid out at the origin with a size in whole pixels, lasting a second of its
// movie, drawing with mode 36 and colour 1,2,3. Video is described with depth 16.
TrackStatement PlacedTrack(host::TrackID id, int16_t width, int16_t height, TrackKind kind = TrackKind::kVideo,
                           host::MediaType type = {}) {
  TrackStatement track{id, kind, {}, {}, std::nullopt};
  track.mediaType = type;
  // Sizes are 16.16 fixed point: 64 whole pixels become 0x400000.
  track.width = host::Fixed{width} << 16;
  track.height = host::Fixed{height} << 16;
  track.duration = 600;
  // A kNone track stands for one without media, so it gets no drawing mode or colour.
  if (kind != TrackKind::kNone) {
    track.mode = 36;
    track.color = OpColor{1, 2, 3};
  }
  if (kind == TrackKind::kVideo) track.depth = 16;
  return track;
}

void MoveTo(PlayerTrack& track, int16_t x, int16_t y) {
  // The matrix is copied first so that its other entries survive. The two entries changed are the
  // translation, in the last row and in 16.16 fixed point like the sizes.
  platform::MatrixRecord matrix = *track.Matrix();
  matrix.matrix[2][0] = host::Fixed{x} << 16;
  matrix.matrix[2][1] = host::Fixed{y} << 16;
  track.SetMatrix(matrix);
}

// Told of each drawing; copies the offscreen into the track's own port when asked to.
class RecordingObserver : public host::TrackDrawnObserver {
 public:
  void TrackDrew(host::Track& track, host::Port& port) override {
    drawn.push_back(track.ID());
    // The rectangle is top, left, bottom, right, while the printed line gives left, top, right,
    // bottom, so this one shows up as destination=2,1,4,3.
    if (copyFrom) port.CopyBits(*copyFrom, {1, 2, 3, 4}, {0, 0, 0, 0});
  }
  std::vector<host::TrackID> drawn;
  // Not owned: the test keeps this offscreen alive for as long as the track may draw. Null means
  // that drawings are noted but nothing is copied.
  const host::Offscreen* copyFrom = nullptr;
};

// The order of members matters: the host is built on the stream and the imaging is a reference
// into the host, so both need the members above them. An offscreen held in a test's local variable
// goes before the fixture does, so its disposal line still has a stream to go to.
class ImagingTest : public testing::Test {
 protected:
  // A described track of the movie.
  PlayerTrack& AddTrack(const TrackStatement& description) {
    PlayerTrack& track = movie.AddTrack(description);
    // Ends the description before a test uses the track, so that its 600 units of duration are
    // laid out by then.
    track.EndDescription();
    return track;
  }

  std::ostringstream out;
  PlayerHost host{HostFacts{}, 0, out};
  PlayerImaging& imaging = host.Imaging();
  PlayerMovie movie;

  // What was printed since the last call.
  std::string Printed() {
    std::string text = out.str();
    // Emptying the stream lets each expectation cover just the lines printed since the one before.
    out.str({});
    return text;
  }
};

// ---- Offscreens -------------------------------------------------------------------------

struct OffscreenCase {
  const char* name;
  Rect bounds;
  int16_t depth;
  bool made;
};

// The limits are tried on both sides. A width of 8192 passes and 8193 fails; 2048 rows of 8192 are
// 2^24 pixels and pass, while one more row fails. The tall case spans 65535 rows, a difference
// that does not fit in the 16 bits of a coordinate.
TEST_F(ImagingTest, OffscreensWithinTheBoundsAreMadeAndOthersRefused) {
  const OffscreenCase cases[] = {
      {"one pixel, one bit", {0, 0, 1, 1}, 1, true},
      {"millions of colours", {-10, -20, 30, 40}, 24, true},
      {"32 bits", {0, 0, 10, 10}, 32, true},
      {"8-bit gray", {0, 0, 10, 10}, 40, true},
      {"the widest", {0, 0, 2048, 8192}, 8, true},  // 2^24 pixels exactly
      {"no depth of the device", {0, 0, 10, 10}, 0, false},
      {"a depth no offscreen has", {0, 0, 10, 10}, 3, false},
      {"1-bit gray", {0, 0, 10, 10}, 33, false},
      {"a negative depth", {0, 0, 10, 10}, -8, false},
      {"empty", {10, 10, 10, 20}, 8, false},
      {"upside down", {20, 0, 10, 10}, 8, false},
      {"too wide", {0, 0, 1, 8193}, 8, false},
      {"too tall", {-32768, 0, 32767, 1}, 8, false},
      {"too many pixels", {0, 0, 2049, 8192}, 8, false},
  };
  for (const OffscreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Printed();  // the former case's offscreen disposed
    // The static check must agree with what NewOffscreen does, and it prints nothing itself: the
    // text compared below holds the one line from making or refusing.
    EXPECT_EQ(PlayerImaging::AcceptsOffscreen(c.bounds, c.depth), c.made);
    std::unique_ptr<host::Offscreen> offscreen = imaging.NewOffscreen(c.bounds, c.depth);
    ASSERT_EQ(offscreen != nullptr, c.made);
    std::string line = Printed();
    if (!offscreen) {
      EXPECT_EQ(line, "imaging offscreen refused bounds=" + FormatRect(c.bounds) + " depth=" + std::to_string(c.depth) +
                          "\n");
      continue;
    }
    EXPECT_EQ(offscreen->Bounds(), c.bounds);
    EXPECT_EQ(offscreen->Depth(), c.depth);
    // The number is read from the offscreen itself, since the table of cases does not carry it.
    // The cast relies on PlayerImaging making PlayerOffscreen objects.
    const int32_t number = static_cast<const PlayerOffscreen&>(*offscreen).Number();
    EXPECT_EQ(line, "imaging offscreen " + std::to_string(number) + " made bounds=" + FormatRect(c.bounds) +
                        " depth=" + std::to_string(c.depth) + "\n");
  }
}

// The limit counts offscreens alive now, not those ever made. The vector has to hold them all,
// since dropping a single one makes room again.
TEST_F(ImagingTest, OnlySoManyOffscreensLiveAtOnce) {
  std::vector<std::unique_ptr<host::Offscreen>> offscreens;
  for (size_t i = 0; i < PlayerImaging::kMaxOffscreens; ++i) {
    offscreens.push_back(imaging.NewOffscreen({0, 0, 4, 4}, 8));
    ASSERT_TRUE(offscreens.back());
  }
  EXPECT_EQ(imaging.NewOffscreen({0, 0, 4, 4}, 8), nullptr);
  offscreens.pop_back();
  EXPECT_NE(imaging.NewOffscreen({0, 0, 4, 4}, 8), nullptr);
}

TEST_F(ImagingTest, OffscreensAreNumberedMovedAndDisposedAloud) {
  std::unique_ptr<host::Offscreen> first = imaging.NewOffscreen({0, 0, 10, 20}, 8);
  std::unique_ptr<host::Offscreen> second = imaging.NewOffscreen({0, 0, 10, 20}, 8);
  // MoveTo takes x before y, while Rect starts with top, so x=100 and y=-5 give top -5 and left
  // 100. The size of 20 by 10 is kept.
  first->MoveTo(100, -5);
  EXPECT_EQ(first->Bounds(), (Rect{-5, 100, 5, 120}));
  // Unclamped, the far corner would be at 32780, 32775, beyond the 16-bit maximum of 32767.
  // Clamping it shrinks this offscreen to 7 by 2 pixels, since the near corner goes where it was
  // asked to.
  second->MoveTo(32760, 32765);  // the far corner stops at the edge of the plane
  EXPECT_EQ(second->Bounds(), (Rect{32765, 32760, 32767, 32767}));
  first.reset();
  EXPECT_EQ(Printed(),
            "imaging offscreen 1 made bounds=0,0,20,10 depth=8\n"
            "imaging offscreen 2 made bounds=0,0,20,10 depth=8\n"
            "imaging offscreen 1 moved bounds=100,-5,120,5\n"
            "imaging offscreen 2 moved bounds=32760,32765,32767,32767\n"
            "imaging offscreen 1 disposed\n");

  // An offscreen may outlive the imaging that made it: it then prints nothing.
  auto other = std::make_unique<PlayerImaging>(out);
  std::unique_ptr<host::Offscreen> orphan = other->NewOffscreen({0, 0, 1, 1}, 1);
  other.reset();
  // Throws away the line printed when the orphan was made, so that the empty text expected below
  // speaks for the move and the disposal alone.
  Printed();
  orphan->MoveTo(1, 1);
  orphan.reset();
  EXPECT_EQ(Printed(), "");
}

TEST_F(ImagingTest, ACopyIsOneLineWithTheSourceTheDestinationAndTheMode) {
  std::unique_ptr<host::Offscreen> offscreen = imaging.NewOffscreen({5, 6, 15, 26}, 32);
  PlayerPort port(out, "backbuffer");
  Printed();
  // The source is 20 by 10 and the destination 42 by 31, and the copy is still accepted as given.
  // The colour 65535 has to print as an unsigned 16-bit value, not as -1.
  port.CopyBits(*offscreen, {-1, -2, 30, 40}, {64, 65535, 0, 7});
  EXPECT_EQ(Printed(),
            "imaging copy offscreen=1 source=6,5,26,15 depth=32 port=backbuffer destination=-2,-1,40,30 mode=64 "
            "color=65535,0,7\n");
  EXPECT_EQ(port.Origin(), (platform::Point{0, 0}));
}

// ---- Tracks drawing ---------------------------------------------------------------------

TEST_F(ImagingTest, ATrackDrawsIntoOneOffscreenUntilItStops) {
  PlayerTrack& track = AddTrack(PlacedTrack(4, 10, 10));
  RecordingObserver observer;
  std::unique_ptr<host::Offscreen> first = imaging.NewOffscreen({0, 0, 10, 10}, 16);
  std::unique_ptr<host::Offscreen> second = imaging.NewOffscreen({0, 0, 10, 10}, 16);
  observer.copyFrom = second.get();
  // The result tells whether the track drew into an offscreen. With none assigned it draws on
  // screen and returns false, and no observer hears of it.
  EXPECT_FALSE(imaging.DrawTrack(track));
  EXPECT_TRUE(imaging.DrawTrackInto(track, *first, &observer));
  // The new assignment replaces the old one without a line saying that the track stops drawing
  // into offscreen 1.
  EXPECT_TRUE(imaging.DrawTrackInto(track, *second, &observer));  // takes the first's place
  EXPECT_EQ(imaging.DrawingOffscreenOf(track), 2);
  // The observer is called after the drawing, so its copy is printed after the line for the track,
  // and the port it receives is the track's own, named window.
  EXPECT_TRUE(imaging.DrawTrack(track));
  imaging.StopDrawingTrackOffscreen(track);
  imaging.StopDrawingTrackOffscreen(track);  // already stopped: nothing
  EXPECT_FALSE(imaging.DrawTrack(track));
  // Of the three DrawTrack calls, the observer hears of just the middle one, made while an
  // offscreen was assigned.
  EXPECT_EQ(observer.drawn, std::vector<host::TrackID>{4});
  EXPECT_EQ(Printed(),
            "imaging offscreen 1 made bounds=0,0,10,10 depth=16\n"
            "imaging offscreen 2 made bounds=0,0,10,10 depth=16\n"
            "imaging track 4 drew on screen\n"
            "imaging track 4 draws into offscreen 1\n"
            "imaging track 4 draws into offscreen 2\n"
            "imaging track 4 drew into offscreen 2\n"
            "imaging copy offscreen=2 source=0,0,10,10 depth=16 port=window destination=2,1,4,3 mode=0 color=0,0,0\n"
            "imaging track 4 stops drawing into offscreen 2\n"
            "imaging track 4 drew on screen\n");
}

// An observer that stops the drawing it is told of, as a slot removed from inside the
// transfer procedure would.
class StoppingObserver : public host::TrackDrawnObserver {
 public:
  explicit StoppingObserver(PlayerImaging& imaging) : imaging_(imaging) {}
  // Runs inside DrawTrack, so the assignment being served is gone when this returns. DrawTrack
  // must not rely on it after telling the observer.
  void TrackDrew(host::Track& track, host::Port&) override { imaging_.StopDrawingTrackOffscreen(track); }

 private:
  PlayerImaging& imaging_;
};

TEST_F(ImagingTest, DrawingsEndWithTheirOffscreenOrTrackAndForeignOffscreensAreRefused) {
  PlayerTrack& track = AddTrack(PlacedTrack(4, 10, 10));
  std::unique_ptr<host::Offscreen> offscreen = imaging.NewOffscreen({0, 0, 10, 10}, 16);
  ASSERT_TRUE(imaging.DrawTrackInto(track, *offscreen, nullptr));
  EXPECT_TRUE(imaging.DrawTrack(track));  // no observer to tell
  // Destroying the offscreen ends the assignment by itself, without a call to
  // StopDrawingTrackOffscreen, so the next drawing goes to the screen and returns false.
  offscreen.reset();
  EXPECT_EQ(imaging.DrawingOffscreenOf(track), std::nullopt);
  EXPECT_FALSE(imaging.DrawTrack(track));

  std::ostringstream elsewhere;
  PlayerImaging other(elsewhere);
  // Made by another PlayerImaging, so the imaging under test must refuse it even though it is
  // alive and its bounds and depth are valid.
  std::unique_ptr<host::Offscreen> foreign = other.NewOffscreen({0, 0, 10, 10}, 16);
  EXPECT_FALSE(imaging.DrawTrackInto(track, *foreign, nullptr));

  offscreen = imaging.NewOffscreen({0, 0, 10, 10}, 16);
  StoppingObserver stopping(imaging);
  ASSERT_TRUE(imaging.DrawTrackInto(track, *offscreen, &stopping));
  // Still true, because the track did draw into the offscreen before the observer stopped it.
  EXPECT_TRUE(imaging.DrawTrack(track));
  EXPECT_EQ(imaging.DrawingOffscreenOf(track), std::nullopt);

  // A track the host disposed of is forgotten without being touched.
  ASSERT_TRUE(imaging.DrawTrackInto(AddTrack(PlacedTrack(5, 10, 10)), *offscreen, nullptr));
  ASSERT_TRUE(movie.RemoveTrack(5));
  // Track 5 was destroyed without the imaging being told, while assigned to this same offscreen.
  // Assigning track 4 now must work without following the old track's pointer.
  EXPECT_TRUE(imaging.DrawTrackInto(track, *offscreen, nullptr));
  EXPECT_EQ(imaging.DrawingOffscreenOf(track), static_cast<const PlayerOffscreen&>(*offscreen).Number());
}

struct PictureCase {
  const char* name;
  bool hasMedia;
  host::TimeValue time;
  Rect bounds;
  bool made;
};

// The track covers times 0 to 599: its duration of 600 is the first time outside it. The last case
// has a valid time, so there it is the offscreen that is refused for its empty bounds.
TEST_F(ImagingTest, ATrackHasAPictureAtTheTimesItCovers) {
  const PictureCase cases[] = {
      {"its start", true, 0, {0, 0, 10, 20}, true},
      {"its last time", true, 599, {0, 0, 10, 20}, true},
      {"its end", true, 600, {0, 0, 10, 20}, false},
      {"before it", true, -1, {0, 0, 10, 20}, false},
      {"no media", false, 0, {0, 0, 10, 20}, false},
      {"an empty picture", true, 0, {0, 0, 0, 20}, false},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Printed();
    PlayerTrack& track = AddTrack(PlacedTrack(8, 20, 10, c.hasMedia ? TrackKind::kVideo : TrackKind::kNone));
    std::unique_ptr<host::Offscreen> picture = imaging.TrackPicture(track, c.time, c.bounds, 24);
    // The track goes before the picture is examined, which shows that a picture does not need its
    // track once made. It also frees id 8 for the next case.
    movie.RemoveTrack(8);
    EXPECT_EQ(picture != nullptr, c.made);
    std::string line = Printed();
    if (picture) {
      EXPECT_EQ(picture->Bounds(), c.bounds);
      // The text is compared from the word picture onwards, which skips the offscreen's number, as
      // that depends on how many the earlier cases made.
      EXPECT_EQ(line.substr(line.find(" picture")), " picture track=8 time=" + std::to_string(c.time) +
                                                        " bounds=" + FormatRect(c.bounds) + " depth=24\n");
    } else if (c.bounds.bottom > c.bounds.top) {
      EXPECT_EQ(line, "imaging track 8 has no picture at " + std::to_string(c.time) + "\n");
    } else {
      // The first 25 characters are exactly the words compared; the bounds and depth that follow
      // are left out.
      EXPECT_EQ(line.substr(0, 25), "imaging offscreen refused");
    }
  }
}

// ---- The component's back buffer through the player -------------------------------------

// Track 2 of the root movie plays a VR movie, whose only track is its VR track; the
// root's track 10 is video at (30, 40) and track 11 a picture.
class PlayerBackBufferTest : public ImagingTest {
 protected:
  PlayerBackBufferTest() {
    // Runs after the members below are initialised, so the track is already found and described.
    // The lines printed by the setup are then dropped.
    MoveTo(track, 30, 40);
    Printed();
  }

  // Returns a value so that it can initialise the member described. That makes it run after movies
  // and root exist and before the references that look up the tracks it adds.
  bool DescribeMovies() {
    PlayerTrack& movieTrack = root.AddTrack({2, TrackKind::kMovie, {}, {}, std::nullopt});
    movies.AddPlayed(movieTrack)->AddTrack({1, TrackKind::kVR, "panorama", {}, std::nullopt});
    root.AddTrack(PlacedTrack(10, 64, 48));
    root.AddTrack(PlacedTrack(11, 32, 32, TrackKind::kOther, FourCC("pict")));
    movies.EndDescription();
    return true;
  }

  MovieSet movies{out, nullptr};
  PlayerMovie& root = movies.Root();
  bool described = DescribeMovies();
  PlayerTrack& vrTrack = *root.FindTrack(2);
  PlayerTrack& track = *root.FindTrack(10);
  PlayerTrack& pictureTrack = *root.FindTrack(11);
  // The path 2, 1 leads through track 2 of the root movie to track 1 of the movie it plays.
  PlayerVRInstance& vr = *movies.FindTrack({std::nullopt, {2, 1}})->VR()->Instance();
  // The last member is destroyed first, so the slots are let go while the tracks, the VR instance
  // and the host still exist.
  BackBufferImages images{host};
};

TEST_F(PlayerBackBufferTest, TwoSlotsOfOneTrackShareItsOffscreenAndPaintTogether) {
  images.SetTrack(0, &vrTrack, root, track, {100, 200, 150, 270}, {0, 0, 0, 0}, 1);
  // The slot is 70 by 50 pixels and the area 7 by 5, so ten pixels make one unit here.
  EXPECT_EQ(vr.Show("backbuffer.area"), "pan=340 tilt=80 width=7 height=5 flags=11");
  images.SetTrack(1, &vrTrack, root, track, {300, 500, 350, 570}, {36, 100, 200, 300}, 0);
  // There is one area around both slots. From left 200 to right 570 and top 100 to bottom 350 it
  // is 370 by 250 pixels, hence 37 by 25. Pan and tilt stay put because slot 0 still supplies the
  // left and top edges.
  EXPECT_EQ(vr.Show("backbuffer.area"), "pan=340 tilt=80 width=37 height=25 flags=15");
  // Both slots copy from offscreen 1, each with its own mode and colour, whereas the copy to the
  // window after DrawTrack uses the track's mode 36 and colour 1,2,3. The source spans 30 to 94
  // and 40 to 88: the position plus 64 by 48.
  vr.PaintBackBuffer(true, false);
  imaging.DrawTrack(track);  // slot 0 shows the track in its own place too
  EXPECT_EQ(Printed(),
            "imaging offscreen 1 made bounds=30,40,94,88 depth=16\n"
            "imaging track 10 draws into offscreen 1\n"
            "imaging copy offscreen=1 source=30,40,94,88 depth=16 port=backbuffer destination=200,100,270,150 "
            "mode=0 color=0,0,0\n"
            "imaging copy offscreen=1 source=30,40,94,88 depth=16 port=backbuffer destination=500,300,570,350 "
            "mode=36 color=100,200,300\n"
            "vr backbuffer paint in=1 out=1\n"
            "imaging track 10 drew into offscreen 1\n"
            "imaging copy offscreen=1 source=30,40,94,88 depth=16 port=window destination=30,40,94,88 mode=36 "
            "color=1,2,3\n");

  images.Remove(0, &vrTrack);  // the other slot keeps the offscreen
  EXPECT_EQ(Printed(), "");
  // With its last slot gone the track stops drawing first, and the offscreen is disposed after
  // that.
  images.Remove(1, &vrTrack);
  EXPECT_EQ(Printed(),
            "imaging track 10 stops drawing into offscreen 1\n"
            "imaging offscreen 1 disposed\n");
  EXPECT_EQ(vr.Show("backbuffer.area"), "none");
  vr.PaintBackBuffer(true, true);
  EXPECT_EQ(Printed(), "vr backbuffer paint in=3: none installed\n");
}

TEST_F(PlayerBackBufferTest, TrackOffscreensFollowTheirTrackAndPicturesAreMadeOnce) {
  images.SetTrack(0, &vrTrack, root, track, {0, 0, 48, 64}, {0, 0, 0, 0}, 0);
  // Setting a picture does not draw it yet: offscreen 3 appears at the first visible paint, and
  // the second paint copies it again without making another.
  images.SetPicture(1, &vrTrack, root, pictureTrack, {0, 100, 32, 132}, {64, 0, 0, 0}, 30);
  Printed();
  MoveTo(track, 50, 60);
  vr.PaintBackBuffer(false, false);  // not visible: offscreens follow, nothing is copied
  // A move keeps the offscreen, but a new size needs a new one. Offscreen 2 is made and takes over
  // the track's drawing before offscreen 1 is disposed. The slot's destination stays 64 by 48
  // although the source is now 10 by 10.
  track.SetDimensions(10 << 16, 10 << 16);
  vr.PaintBackBuffer(true, false);
  vr.PaintBackBuffer(true, false);
  EXPECT_EQ(Printed(),
            "imaging offscreen 1 moved bounds=50,60,114,108\n"
            "vr backbuffer paint in=0 out=0\n"
            "imaging offscreen 2 made bounds=50,60,60,70 depth=16\n"
            "imaging track 10 draws into offscreen 2\n"
            "imaging offscreen 1 disposed\n"
            "imaging copy offscreen=2 source=50,60,60,70 depth=16 port=backbuffer destination=0,0,64,48 mode=0 "
            "color=0,0,0\n"
            "imaging offscreen 3 picture track=11 time=30 bounds=0,0,32,32 depth=24\n"
            "imaging copy offscreen=3 source=0,0,32,32 depth=24 port=backbuffer destination=100,0,132,32 mode=64 "
            "color=0,0,0\n"
            "vr backbuffer paint in=1 out=1\n"
            "imaging copy offscreen=2 source=50,60,60,70 depth=16 port=backbuffer destination=0,0,64,48 mode=0 "
            "color=0,0,0\n"
            "imaging copy offscreen=3 source=0,0,32,32 depth=24 port=backbuffer destination=100,0,132,32 mode=64 "
            "color=0,0,0\n"
            "vr backbuffer paint in=1 out=1\n");
  // Slot 0 has to stop its track before its offscreen goes; the picture in slot 1 has no such
  // assignment and is just disposed.
  images.ReleaseAll();
  EXPECT_EQ(Printed(),
            "imaging track 10 stops drawing into offscreen 2\n"
            "imaging offscreen 2 disposed\n"
            "imaging offscreen 3 disposed\n");
}

}  // namespace
}  // namespace pelo::player
