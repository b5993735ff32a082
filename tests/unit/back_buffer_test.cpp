// The back-buffer image table: slot numbers, the offscreen a track shares among its slots,
// area flags and the installed area of interest, painting the slots into the back
// buffer, the track transfer procedure, offscreens that follow their tracks, and the
// release of everything, the imaging procedure included.

#include "movie/back_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host_doubles.h"
#include "pelo/platform/matrix.h"
#include "player/model/imaging.h"
#include "player/model/movie.h"
#include "player/model/vr_world.h"
#include "player/run/host.h"

namespace pelo {
namespace {

using platform::FourCC;
using platform::Rect;
using player::TrackKind;

host::MatrixRecord Translation(int16_t dx, int16_t dy) {
  host::MatrixRecord matrix;
  // Matrix offsets are 16.16 fixed point, so a move by 10 becomes 10 << 16 = 655360.
  platform::TranslateMatrix(matrix, dx << 16, dy << 16);
  return matrix;
}

player::TrackStatement TrackOf(host::TrackID id, TrackKind kind, int16_t width = 0, int16_t height = 0) {
  player::TrackStatement track{id, kind, {}, {}, std::nullopt};
  // Dimensions are 16.16 fixed point as well. The int16_t is promoted to int before the shift, so
  // 100 becomes 6553600 without losing its upper bits.
  track.width = width << 16;
  track.height = height << 16;
  track.duration = 600;  // pictures at 0 to 599
  return track;
}

std::vector<std::string> LinesOf(std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Emptying the stream makes the next call return just the lines written since this one. Tests
  // rely on that when they call a Take helper and ignore its result.
  out.str({});
  return lines;
}

// The area of interest a VR instance shows, or none.
struct Area {
  float pan, tilt, width, height;
  uint32_t flags;
};
std::optional<Area> AreaOf(const player::PlayerVRInstance& vr) {
  Area area{};
  // The instance reports its area as text. Text that does not give all five numbers counts as no
  // area, and that is how the tests tell that no imaging procedure is installed.
  const std::string shown = *vr.Show("backbuffer.area");
  if (std::sscanf(shown.c_str(), "pan=%f tilt=%f width=%f height=%f flags=%u", &area.pan, &area.tilt, &area.width,
                  &area.height, &area.flags) != 5)
    return std::nullopt;
  return area;
}

// The stage: 2 the movie track of a VR movie, 3 a video track of 100 x 50 at (10, 20)
// with a depth of 16, 4 a text track of 40 x 30, 5 a video track without dimensions, 6 the
// movie track of a second VR movie, 7 a video track that plays no VR movie. The movie
// itself is moved by (1, 2). Tracks last a second.
class BackBufferTest : public ::testing::Test {
 protected:
  // A mode the table treats as blending: with it a slot has area flags 15, where a copying track
  // slot has 11 and a copying picture slot 8.
  static constexpr int32_t kBlend = 32;
  static constexpr host::GraphicsMode kCopy{0, 0, 0, 0};

  // Returns a bool just so that it can run as the initialiser of a member, before the references
  // to tracks 3 and 4 are bound.
  bool DescribeStage() {
    player::MovieStatement moved;
    moved.matrix = Translation(1, 2);
    stage.Describe(moved);
    vr = PlayVRMovie(2, vrController);
    player::TrackStatement video = TrackOf(3, TrackKind::kVideo, 100, 50);
    video.matrix = Translation(10, 20);
    // The depth reappears in the log line of the offscreen made for this track. The text track
    // states none, which gives the tests the other case.
    video.depth = 16;
    stage.AddTrack(video).EndDescription();
    stage.AddTrack(TrackOf(4, TrackKind::kText, 40, 30)).EndDescription();
    player::TrackStatement unsized = TrackOf(5, TrackKind::kVideo);
    // The track declines to give its dimensions, so no window rectangle can be worked out for it
    // and a slot showing it stays without an offscreen.
    unsized.refusals = player::refusal::kDimensions;
    stage.AddTrack(unsized).EndDescription();
    otherVR = PlayVRMovie(6, otherController);
    stage.AddTrack(TrackOf(7, TrackKind::kVideo)).EndDescription();
    // Showing the calls also clears them, so tests start without those made while the stage was
    // set up.
    vr->Show("calls");
    return true;
  }

  // The movie track plays a movie whose only track is a VR track of one node.
  player::PlayerVRInstance* PlayVRMovie(host::TrackID id, player::PlayerController& controller) {
    player::PlayerTrack& movieTrack = stage.AddTrack(TrackOf(id, TrackKind::kMovie));
    auto child = std::make_unique<player::PlayerMovie>();
    player::VRTrackMedia& world = *child->AddTrack(TrackOf(1, TrackKind::kVR)).VR();
    world.AddNode({1, 1, "", "", true});
    child->EndDescription(vrOut);
    // The controller needs the child's address, so it is attached while the pointer is still held
    // here. The later move hands over the pointer and leaves the movie where it is, which keeps
    // the instance pointer valid too.
    controller.Attach(child.get(), nullptr);
    player::PlayerVRInstance* instance = world.Instance();
    movieTrack.MovieMedia()->Play(std::move(child), &controller);
    return instance;
  }

  host::Track* VRTrack() { return stage.FindTrack(2); }
  // Names the first VR movie's track on every call. Tests that need another VR movie, or none,
  // call the table directly.
  void Track(int32_t slot, host::Track& track, const Rect& destination, host::GraphicsMode mode = kCopy,
             uint32_t flags = 0) {
    images->SetTrack(slot, VRTrack(), stage, track, destination, mode, flags);
  }
  void Picture(int32_t slot, host::Track& track, const Rect& destination, int32_t time,
               host::GraphicsMode mode = kCopy) {
    // The table takes the mode before the time, the reverse of this helper, which puts the mode
    // last so that it can default to copying.
    images->SetPicture(slot, VRTrack(), stage, track, destination, mode, time);
  }
  // The table paints as the VR instance has it paint, into the back buffer.
  uint32_t Paint(uint32_t flagsIn) {
    // A failed expectation does not end the test, so the next line checks again and returns 0
    // instead of painting without a procedure.
    EXPECT_TRUE(Installed(*vr)) << "no imaging procedure installed";
    return Installed(*vr) ? images->PaintBackBuffer(flagsIn, backBuffer) : 0;
  }
  static bool Installed(const player::PlayerVRInstance& instance) { return AreaOf(instance).has_value(); }
  std::vector<std::string> TakeCopies() { return LinesOf(copies); }
  // What the imaging did since the last look.
  std::vector<std::string> TakeImaging() { return LinesOf(printed); }
  player::PlayerImaging& Imaging() { return host.imaging; }
  // The number of the offscreen the track draws into, or of the offscreen; 0 for none.
  int32_t DrawnInto(const host::Track& track) { return Imaging().DrawingOffscreenOf(track).value_or(0); }
  static int32_t NumberOf(const std::shared_ptr<host::Offscreen>& offscreen) {
    // The downcast holds because the offscreens here come from the player's own imaging. Null
    // gives 0, the same number DrawnInto gives for a track that draws into none.
    return offscreen ? static_cast<const player::PlayerOffscreen&>(*offscreen).Number() : 0;
  }
  player::PlayerTrack& Find(host::TrackID id) { return *stage.FindTrack(id); }

  // Declared ahead of the controllers, which are constructed with a reference to it.
  std::ostringstream vrOut;
  host_doubles::VRAnsweringController vrController{vrOut};
  host_doubles::VRAnsweringController otherController{vrOut};
  player::PlayerMovie stage;
  // Both instance pointers must be declared before the member that runs DescribeStage. Placed
  // after it, their null initialisers would wipe out what it stored.
  player::PlayerVRInstance* vr = nullptr;
  player::PlayerVRInstance* otherVR = nullptr;
  // Runs the stage setup at this point of the construction: after the movie and controllers it
  // uses, and before the track references below, which look up tracks it adds.
  bool described = DescribeStage();
  // A reference into the stage, so it must not be used once a test has removed track 3. The same
  // goes for the text track.
  player::PlayerTrack& video = Find(3);
  player::PlayerTrack& text = Find(4);
  std::ostringstream printed;
  // Besides logging, this host records the tracks it was told to stop drawing offscreen, which the
  // test on disposed tracks searches.
  host_doubles::HostKeepingStops host{printed};
  std::ostringstream copies;
  host_doubles::PortAt backBuffer{copies, "backbuffer", {5, 7}};  // its top-left corner is (h 7, v 5)
  // Declared last and so destroyed first: the table releases its slots while the host, the tracks
  // and the VR instances still exist.
  std::unique_ptr<BackBufferImages> images = std::make_unique<BackBufferImages>(host);
};

// ---- slots ----

TEST_F(BackBufferTest, SlotsRunFrom0To255) {
  struct Case {
    int32_t slot;
    bool accepted;
  };
  const Case cases[] = {{0, true}, {255, true}, {256, false}, {-1, false}, {std::numeric_limits<int32_t>::max(), false},
                        {std::numeric_limits<int32_t>::min(), false}};
  for (const Case& c : cases) {
    // A fresh table for each case, so that Initialised() starts out false and a refused slot can
    // be seen to leave it so.
    images = std::make_unique<BackBufferImages>(host);
    Picture(c.slot, text, {0, 0, 10, 10}, 0);
    EXPECT_EQ(images->Initialised(), c.accepted) << c.slot;
    EXPECT_EQ(Installed(*vr), c.accepted) << c.slot;
    if (c.accepted) {
      EXPECT_TRUE(images->At(c.slot).inUse) << c.slot;
    }
    // Runs for the refused numbers as well: removing slot -1 or 256 must do no harm.
    images->Remove(c.slot, VRTrack());
    EXPECT_FALSE(Installed(*vr)) << c.slot;
    TakeImaging();
    Track(c.slot, video, {0, 0, 10, 10});
    // An accepted track slot logs the making of its offscreen, while a refused number must leave
    // the log empty.
    EXPECT_EQ(TakeImaging().empty(), !c.accepted) << c.slot;
    images->ReleaseAll();
    TakeImaging();
  }
}

TEST_F(BackBufferTest, NothingHappensWithoutAVRMovie) {
  // A video track, a track that plays no VR movie, and none.
  for (host::Track* notVR : std::vector<host::Track*>{stage.FindTrack(3), stage.FindTrack(7), nullptr}) {
    images->SetTrack(0, notVR, stage, video, {0, 0, 10, 10}, kCopy, 1);
    images->SetPicture(1, notVR, stage, text, {0, 0, 10, 10}, kCopy, 0);
  }
  EXPECT_FALSE(images->Initialised());
  EXPECT_TRUE(TakeImaging().empty());
  // The VR movie is on the same stage, but the table must reach it through the track it was given
  // and not search for one.
  EXPECT_EQ(vr->Show("calls"), "none");
}

TEST_F(BackBufferTest, ATrackSlotDrawsItsTrackIntoAnOffscreenOfTheTracksWindowRectangle) {
  const host::GraphicsMode mode{kBlend, 1, 2, 3};
  // Flags 3 set bits 0 and 1. Together with the flags 2 used for slot 5 below, this shows that bit
  // 0 alone decides whether the track is shown.
  Track(4, video, {0, 0, 50, 100}, mode, 3);
  const BackBufferImages::Slot& slot = images->At(4);
  EXPECT_TRUE(slot.inUse);
  EXPECT_FALSE(slot.dirty);
  EXPECT_TRUE(slot.showTrack) << "bit 0 of the flags";
  EXPECT_EQ(slot.pictureTime, -1);
  EXPECT_EQ(slot.mode, mode);
  EXPECT_EQ(slot.destination, (Rect{0, 0, 50, 100}));
  // 100 x 50 moved by the track's (10, 20) and the movie's (1, 2); the video's depth.
  EXPECT_EQ(slot.trackBounds, (Rect{22, 11, 72, 111}));
  // A Rect lists top, left, bottom, right, while the log prints left, top, right, bottom, so {22,
  // 11, 72, 111} appears as 11,22,111,72.
  EXPECT_EQ(TakeImaging(), (std::vector<std::string>{"imaging offscreen 1 made bounds=11,22,111,72 depth=16",
                                                     "imaging track 3 draws into offscreen 1"}));
  // Without this check the next comparison could pass with 0 on both sides, when neither the track
  // nor the slot has an offscreen.
  ASSERT_NE(DrawnInto(video), 0);
  EXPECT_EQ(DrawnInto(video), NumberOf(slot.trackOffscreen));

  // Without a video depth the offscreen is 24 bits deep; the show flag is bit 0 only.
  Track(5, text, {0, 0, 30, 40}, kCopy, 2);
  EXPECT_FALSE(images->At(5).showTrack);
  EXPECT_EQ(TakeImaging().at(0), "imaging offscreen 2 made bounds=1,2,41,32 depth=24");
}

TEST_F(BackBufferTest, ATracksWindowRectangleRoundsItsDimensionsAndTakesBothMatrices) {
  // Rounded, the size is 101 x 49, which at (10, 20) reaches (111, 69). Doubling then gives left
  // 20, top 40, right 222 and bottom 138.
  video.SetDimensions((100 << 16) + 0xC000, (49 << 16) + 0x4000);  // 100.75 x 49.25
  host::MatrixRecord doubled;
  platform::ScaleMatrix(doubled, 2 << 16, 2 << 16, 0, 0);
  player::MovieStatement scaled;
  scaled.matrix = doubled;
  // Describing the movie again replaces its matrix, so the fixture's move by (1, 2) plays no part
  // in the result.
  stage.Describe(scaled);
  // Scaled by the movie after the track's (10, 20).
  EXPECT_EQ(BackBufferImages::TrackWindowRect(stage, video), (Rect{40, 20, 138, 222}));
  EXPECT_FALSE(BackBufferImages::TrackWindowRect(stage, Find(5))) << "a track without dimensions";
}

TEST_F(BackBufferTest, ATrackThatCannotBeDrawnOffscreenLeavesTheSlotWithoutOne) {
  // A track without dimensions gets no offscreen at all.
  Track(0, Find(5), {0, 0, 10, 10});
  // The slot counts as in use even without an offscreen, so a caller must check trackOffscreen for
  // null and not infer it from inUse.
  EXPECT_TRUE(images->At(0).inUse);
  EXPECT_EQ(images->At(0).trackOffscreen, nullptr);
  EXPECT_TRUE(TakeImaging().empty());

  // Here the offscreen can be made but the track refuses to draw into it, so the table has to let
  // go of what it just made.
  Imaging().SetRefusals(player::refusal::kTrackDrawing);
  Track(1, video, {0, 0, 10, 10});
  EXPECT_EQ(images->At(1).trackOffscreen, nullptr);
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u) << "the offscreen the track would not draw into is not kept";

  Imaging().SetRefusals(player::refusal::kOffscreens);
  Track(2, text, {0, 0, 10, 10});
  EXPECT_EQ(images->At(2).trackOffscreen, nullptr);
  EXPECT_EQ(DrawnInto(text), 0);
}

TEST_F(BackBufferTest, APictureSlotMakesNoOffscreenUntilItPaints) {
  Picture(9, text, {0, 0, 30, 40}, 300);
  const BackBufferImages::Slot& slot = images->At(9);
  EXPECT_TRUE(slot.inUse);
  // A picture slot starts dirty because its picture has not been painted yet. A track slot starts
  // clean and waits for its track to draw.
  EXPECT_TRUE(slot.dirty);
  EXPECT_FALSE(slot.showTrack);
  EXPECT_EQ(slot.pictureTime, 300);
  EXPECT_EQ(slot.trackOffscreen, nullptr);
  EXPECT_TRUE(TakeImaging().empty());
}

TEST_F(BackBufferTest, AreaFlagsFollowTheKindOfSlotAndWhetherTheModeBlends) {
  struct Case {
    bool track;
    int32_t mode;
    uint32_t flags;
  };
  // Track slots have 11 and picture slots 8 when copying, and both have 15 when blending. Modes 0
  // and 64 count as copying, the others listed here as blending. The loop reuses slot 0, so each
  // case also replaces the slot before it.
  const Case cases[] = {{true, 0, 11},  {true, 64, 11},  {true, 1, 15},   {true, kBlend, 15},
                        {false, 0, 8},  {false, 64, 8},  {false, 36, 15}, {false, 100, 15}};
  for (const Case& c : cases) {
    const host::GraphicsMode mode{c.mode, 0, 0, 0};
    if (c.track) {
      Track(0, video, {0, 0, 10, 10}, mode);
    } else {
      Picture(0, text, {0, 0, 10, 10}, 0, mode);
    }
    EXPECT_EQ(images->At(0).areaFlags, c.flags) << (c.track ? "track " : "picture ") << c.mode;
    ASSERT_TRUE(AreaOf(*vr));
    EXPECT_EQ(AreaOf(*vr)->flags, c.flags) << "one slot alone is not always refreshed";
  }
}

// ---- the area of interest ----

TEST_F(BackBufferTest, TheAreaIsTheUnionOfTheDestinationsInAngles) {
  Picture(0, text, {10, 20, 60, 120}, 0);
  // Drops the calls made for the first slot, leaving those caused by the second: the old procedure
  // comes off, the back buffer is refreshed, and the larger area goes in.
  vr->Show("calls");
  Track(5, video, {40, 100, 90, 300});
  // The union (10, 20, 90, 300): its corners (20, 10) and (300, 90) are the panorama's
  // angles (2, 89) and (30, 81).
  EXPECT_EQ(vr->Show("calls"),
            "RemoveBackBufferImaging(), RefreshBackBuffer(), InstallBackBufferImaging(358, 89, 28, 8, 15)");
  // The installed pan is 360 - 2 = 358 and the tilt is the upper edge, 89. The width is 30 - 2 =
  // 28 and the height 89 - 81 = 8.
  const std::optional<Area> area = AreaOf(*vr);
  ASSERT_TRUE(area);
  EXPECT_FLOAT_EQ(area->pan, 358);
  EXPECT_FLOAT_EQ(area->tilt, 89);
  EXPECT_FLOAT_EQ(area->width, 28);
  EXPECT_FLOAT_EQ(area->height, 8);
  EXPECT_EQ(area->flags, 8u | 11u | 4u) << "two slots, one with a track offscreen: always refresh";
  EXPECT_EQ(images->InstalledArea()->flags, area->flags);
}

TEST_F(BackBufferTest, OnlyTrackOffscreensAmongSeveralSlotsAskForAlwaysRefresh) {
  Picture(0, text, {0, 0, 10, 10}, 0);
  Picture(1, video, {0, 0, 10, 10}, 0);
  // Two copying picture slots leave the flags at 8: several slots alone do not set bit 4, the
  // always-refresh bit.
  EXPECT_EQ(AreaOf(*vr)->flags, 8u);
  images->Remove(1, VRTrack());
  Track(1, Find(5), {0, 0, 10, 10});  // a track slot that has no offscreen
  // The slot's own flags are merged in even though it has no offscreen. Bit 4 joins them below,
  // once a slot with a track offscreen is added.
  EXPECT_EQ(AreaOf(*vr)->flags, 8u | 11u);
  Track(2, video, {0, 0, 10, 10});
  EXPECT_EQ(AreaOf(*vr)->flags, 8u | 11u | 4u);
}

TEST_F(BackBufferTest, TheLastRemovalLeavesNoProcedureInstalled) {
  Picture(3, text, {0, 0, 10, 10}, 0);
  Picture(4, text, {0, 0, 20, 20}, 0);
  images->Remove(3, VRTrack());
  EXPECT_TRUE(Installed(*vr));
  images->Remove(3, VRTrack());  // no longer in use: nothing happens
  images->Remove(4, VRTrack());
  EXPECT_FALSE(Installed(*vr));
  EXPECT_FALSE(images->InstalledArea());
}

TEST_F(BackBufferTest, AnInstanceThatCannotConvertGetsNoArea) {
  host_doubles::VRInstanceWithoutCoordinates withoutCoordinates({{1, "", "", true}}, {}, vrOut);
  // The controller now answers with this instance in place of the movie's own, so the table meets
  // it by the usual way through track 2.
  vrController.instead = &withoutCoordinates;
  Picture(0, text, {0, 0, 10, 10}, 0);
  // The slot is filled all the same. Just the area is missing, since its angles cannot be worked
  // out.
  EXPECT_TRUE(images->At(0).inUse);
  EXPECT_FALSE(Installed(withoutCoordinates));
  EXPECT_FALSE(images->InstalledArea());
  images.reset();  // before the instance goes
}

TEST_F(BackBufferTest, TheProcedureMovesToTheVRMovieOfTheLastOperation) {
  Picture(0, text, {0, 0, 10, 10}, 0);
  images->SetPicture(1, stage.FindTrack(6), stage, text, {0, 0, 20, 20}, kCopy, 0);
  EXPECT_FALSE(Installed(*vr)) << "one procedure, on one VR movie";
  EXPECT_TRUE(Installed(*otherVR));
  // Removing a slot without a VR movie leaves the procedure where it is.
  images->Remove(1, nullptr);
  // Slot 0 is still in use, so the procedure has a reason to stay installed.
  EXPECT_FALSE(images->At(1).inUse);
  EXPECT_TRUE(Installed(*otherVR));
}

// ---- shared offscreens ----

TEST_F(BackBufferTest, SlotsOfOneTrackShareItsOffscreenUntilTheLastGoes) {
  Track(1, video, {0, 0, 10, 10});
  Track(2, video, {20, 20, 30, 30});
  EXPECT_EQ(images->At(1).trackOffscreen, images->At(2).trackOffscreen);
  EXPECT_EQ(Imaging().LiveOffscreens(), 1u);
  // The second slot adds no line to the log, because it finds the offscreen already made for the
  // track.
  EXPECT_EQ(TakeImaging().size(), 2u) << "one offscreen made and given to the track";

  vr->Show("calls");
  images->Remove(1, VRTrack());
  EXPECT_EQ(Imaging().LiveOffscreens(), 1u);
  EXPECT_EQ(DrawnInto(video), NumberOf(images->At(2).trackOffscreen));
  EXPECT_EQ(vr->Show("calls"), "none") << "a removal whose offscreen lives on ends there";

  images->Remove(2, VRTrack());
  // The order matters: the track must stop drawing into the offscreen before that is disposed, or
  // it would be left drawing into something that no longer exists.
  EXPECT_EQ(TakeImaging(), (std::vector<std::string>{"imaging track 3 stops drawing into offscreen 1",
                                                     "imaging offscreen 1 disposed"}));
  EXPECT_EQ(DrawnInto(video), 0);
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u);
}

TEST_F(BackBufferTest, ATrackSlotAfterAPictureSlotOfTheSameTrackStillGetsAnOffscreen) {
  // The picture slot names the same track but has no track offscreen. A search for one to share
  // must pass over it and not take its null pointer as the answer.
  Picture(0, video, {0, 0, 10, 10}, 60);
  Track(1, video, {0, 0, 10, 10});
  ASSERT_NE(images->At(1).trackOffscreen, nullptr);
  EXPECT_EQ(DrawnInto(video), NumberOf(images->At(1).trackOffscreen));
  Track(2, video, {0, 0, 10, 10});
  EXPECT_EQ(images->At(2).trackOffscreen, images->At(1).trackOffscreen);
}

TEST_F(BackBufferTest, SettingAnInUseSlotRemovesItFirst) {
  Track(1, video, {0, 0, 10, 10});
  Track(1, text, {0, 0, 10, 10});
  EXPECT_EQ(DrawnInto(video), 0);
  EXPECT_EQ(Imaging().LiveOffscreens(), 1u);
  EXPECT_EQ(images->At(1).track.get(), &text);
  Picture(1, video, {0, 0, 10, 10}, 0);
  EXPECT_EQ(DrawnInto(text), 0);
  // The text track's offscreen went with the old slot contents, and the picture slot makes its own
  // no earlier than its first painting.
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u);
}

// ---- painting ----

TEST_F(BackBufferTest, PaintingCopiesEverySlotInOrderAtItsDestinationInTheBackBuffer) {
  Picture(0, text, {60, 0, 90, 40}, 300, {kBlend, 10, 20, 30});
  Track(1, video, {0, 0, 50, 100}, {36, 1, 2, 3});
  EXPECT_EQ(Paint(0), 0u) << "an area that is not visible";
  EXPECT_TRUE(TakeCopies().empty());

  TakeImaging();
  // Bit 0 of the flags says the area is visible. The picture in slot 0 gets offscreen 2 although
  // it paints first, because the video's was made when slot 1 was set.
  EXPECT_EQ(Paint(1), 1u);
  // Destinations move by the back buffer's top-left corner (h 7, v 5).
  EXPECT_EQ(TakeCopies(),
            (std::vector<std::string>{"imaging copy offscreen=2 source=0,0,40,30 depth=24 port=backbuffer "
                                      "destination=7,65,47,95 mode=32 color=10,20,30",
                                      "imaging copy offscreen=1 source=11,22,111,72 depth=16 port=backbuffer "
                                      "destination=7,5,107,55 mode=36 color=1,2,3"}));
  EXPECT_EQ(TakeImaging(),
            std::vector<std::string>{"imaging offscreen 2 picture track=4 time=300 bounds=0,0,40,30 depth=24"});

  // With two slots in use every slot paints every time; the picture is made once.
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u);
  // An empty log means the picture offscreen made by the first painting was used again.
  EXPECT_TRUE(TakeImaging().empty());
}

TEST_F(BackBufferTest, ALoneTrackSlotPaintsWhenItsTrackDrewOrTheBackBufferWasRefreshed) {
  Track(0, video, {0, 0, 50, 100});
  Paint(1);
  EXPECT_TRUE(TakeCopies().empty()) << "nothing new to paint";
  // Bit 1 says the back buffer was refreshed, which wiped out the earlier painting, so even a
  // clean slot must be copied again.
  Paint(1 | 2);
  EXPECT_EQ(TakeCopies().size(), 1u);

  // Drawing the track runs its transfer procedure, which marks the slot dirty. The next painting
  // copies it and clears the mark.
  ASSERT_TRUE(Imaging().DrawTrack(video));
  EXPECT_TRUE(images->At(0).dirty);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 1u);
  EXPECT_FALSE(images->At(0).dirty);
  Paint(1);
  EXPECT_TRUE(TakeCopies().empty());
}

TEST_F(BackBufferTest, ALonePictureSlotPaintsOnceUnlessItAlwaysRefreshes) {
  Picture(0, text, {0, 0, 30, 40}, 0);
  Paint(1);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 1u);
  EXPECT_FALSE(images->At(0).dirty);

  Picture(0, text, {0, 0, 30, 40}, 0, {kBlend, 0, 0, 0});  // area flags 15: always refresh
  Paint(1);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u);
  // With always refresh the slot stays dirty after painting, so the following call paints it
  // again.
  EXPECT_TRUE(images->At(0).dirty);
}

TEST_F(BackBufferTest, APictureThatIsNotThereIsSkippedAndAskedForAgain) {
  Picture(0, text, {0, 0, 30, 40}, 900);  // the track lasts 600
  TakeImaging();
  // The result is 1 even though nothing was copied, so a caller cannot take it as proof that a
  // slot painted.
  EXPECT_EQ(Paint(1), 1u);
  EXPECT_EQ(Paint(1), 1u);
  EXPECT_TRUE(TakeCopies().empty());
  EXPECT_EQ(TakeImaging(), (std::vector<std::string>{"imaging track 4 has no picture at 900",
                                                     "imaging track 4 has no picture at 900"}));
  EXPECT_TRUE(images->At(0).dirty);
}

// ---- offscreens follow their tracks ----

TEST_F(BackBufferTest, AnOffscreenMovesWithItsTrackAndIsMadeAnewWhenTheTrackResizes) {
  Track(0, video, {0, 0, 50, 100});
  Track(1, video, {0, 0, 50, 100});
  // Kept as a plain pointer for comparing identity. A shared one would keep the old offscreen
  // alive and spoil the count at the end of the test.
  const host::Offscreen* first = images->At(0).trackOffscreen.get();

  video.SetMatrix(Translation(30, 40));
  // Offscreens are brought up to date even when the flags say the area is not visible. The new
  // place is 30 + 1 = 31 across and 40 + 2 = 42 down.
  Paint(0);
  EXPECT_EQ(images->At(0).trackOffscreen.get(), first);
  EXPECT_EQ(first->Bounds(), (Rect{42, 31, 92, 131}));
  EXPECT_EQ(images->At(0).trackBounds, (Rect{42, 31, 92, 131}));
  EXPECT_EQ(images->At(1).trackBounds, (Rect{42, 31, 92, 131}));

  video.SetDimensions(60 << 16, 20 << 16);
  Paint(0);
  const host::Offscreen* remade = images->At(0).trackOffscreen.get();
  ASSERT_NE(remade, first);
  EXPECT_EQ(remade->Bounds(), (Rect{42, 31, 62, 91}));
  // Slots that shared the old offscreen must all change to the new one, or one of them would go on
  // painting an offscreen its track no longer draws into.
  EXPECT_EQ(images->At(1).trackOffscreen.get(), remade);
  EXPECT_EQ(images->At(1).trackBounds, (Rect{42, 31, 62, 91}));
  EXPECT_EQ(DrawnInto(video), NumberOf(images->At(0).trackOffscreen));
  EXPECT_EQ(Imaging().LiveOffscreens(), 1u) << "the former offscreen is disposed";
}

// ---- the track transfer procedure ----

TEST_F(BackBufferTest, ADrawnTrackStaysVisibleInItsOwnPlaceWhenItsSlotSaysSo) {
  // Differs from the slots' copying mode, so the copy to the window reveals which of the two modes
  // was used.
  ASSERT_TRUE(video.GetMedia()->SetGraphicsMode(host::GraphicsMode{kBlend, 4, 5, 6}));
  Picture(0, video, {0, 0, 10, 10}, 0);
  Track(1, video, {0, 0, 10, 10}, kCopy, 0);
  Track(2, video, {0, 0, 10, 10}, kCopy, 1);
  Track(3, video, {0, 0, 10, 10}, kCopy, 1);
  Paint(1);
  // Painting has cleaned every slot, so the dirty marks checked further down can come just from
  // the track's drawing.
  for (int32_t slot : {0, 1, 2, 3}) EXPECT_FALSE(images->At(slot).dirty) << slot;

  TakeImaging();
  Imaging().DrawTrack(video);
  EXPECT_EQ(TakeImaging(), (std::vector<std::string>{"imaging track 3 drew into offscreen 1",
                                                     "imaging copy offscreen=1 source=11,22,111,72 depth=16 "
                                                     "port=window destination=11,22,111,72 mode=32 color=4,5,6"}))
      << "once, to the track's window rectangle, in its media's graphics mode";
  // Drawing marks all slots of the track, the picture slot and the one that does not show the
  // track included.
  for (int32_t slot : {0, 1, 2, 3}) EXPECT_TRUE(images->At(slot).dirty) << slot;

  // Slot 1 still holds the offscreen, so the track keeps drawing into it, but the copy to the
  // window ends with the last slot that asked for it.
  images->Remove(2, VRTrack());
  images->Remove(3, VRTrack());
  TakeImaging();
  Imaging().DrawTrack(video);
  EXPECT_EQ(TakeImaging(), std::vector<std::string>{"imaging track 3 drew into offscreen 1"})
      << "no slot left shows the track";
}

// ---- release ----

TEST_F(BackBufferTest, ReleasingStopsEveryTrackDisposesEveryOffscreenAndTakesTheProcedureOff) {
  Track(0, video, {0, 0, 10, 10});
  Track(7, video, {0, 0, 10, 10});
  Track(8, text, {0, 0, 10, 10});
  Picture(255, text, {0, 0, 10, 10}, 0);
  Paint(1);  // makes the picture offscreen
  // One shared by the two video slots, one for the text track, and one for the picture of slot
  // 255.
  EXPECT_EQ(Imaging().LiveOffscreens(), 3u);

  images->ReleaseAll();
  EXPECT_FALSE(images->Initialised());
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u);
  EXPECT_EQ(DrawnInto(video), 0);
  EXPECT_EQ(DrawnInto(text), 0);
  EXPECT_FALSE(Installed(*vr));
  for (int32_t slot : {0, 7, 8, 255}) EXPECT_FALSE(images->At(slot).inUse) << slot;

  // The table can be used again afterwards.
  Track(3, video, {0, 0, 10, 10});
  EXPECT_TRUE(images->Initialised());
  EXPECT_TRUE(Installed(*vr));
}

TEST_F(BackBufferTest, TheTableReleasesEverythingWhenItGoes) {
  Track(0, video, {0, 0, 10, 10});
  Picture(1, text, {0, 0, 10, 10}, 0);
  Paint(1);
  images.reset();
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u);
  EXPECT_EQ(DrawnInto(video), 0);
  EXPECT_EQ(DrawnInto(text), 0);
  EXPECT_FALSE(Installed(*vr)) << "no VR movie paints through a table that is gone";
}

TEST_F(BackBufferTest, DisposedTracksAreLeftAlone) {
  Track(0, video, {0, 0, 10, 10});
  Picture(1, text, {0, 0, 10, 10}, 0);
  // The host disposes of the video track, which then draws nowhere.
  const host::Track* disposed = &video;
  // The address was taken beforehand and is used below for comparison alone, since the track may
  // not be touched after this.
  stage.RemoveTrack(3);
  // This painting also makes the text picture, which has to happen while track 4 still exists.
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u) << "what the offscreen last held still paints";
  stage.RemoveTrack(4);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u) << "the picture was made before its track went";
  // And the VR movie's own track goes: release reaches no VR instance.
  stage.RemoveTrack(2);
  images->ReleaseAll();
  EXPECT_EQ(Imaging().LiveOffscreens(), 0u);
  // Release must not ask a disposed track to stop drawing, so its address may not appear among the
  // recorded stops.
  EXPECT_EQ(std::count(host.imaging.stopped.begin(), host.imaging.stopped.end(), disposed), 0);
}

}  // namespace
}  // namespace pelo
