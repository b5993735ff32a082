// The back-buffer image table: slot numbers, the offscreen a track shares among its slots,
// area flags and the installed area of interest, painting the slots into the back
// buffer, the track transfer procedure, offscreens that follow their tracks, and the
// release of everything, the imaging procedure included.

#include "movie/back_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/matrix.h"
#include "player/host.h"
#include "vr_fakes.h"

namespace pelo {
namespace {

using platform::FourCC;
using platform::Rect;
using vr_fakes::RecordingImaging;
using vr_fakes::RecordingPort;

class ImagingHost : public player::PlayerHost {
 public:
  explicit ImagingHost(std::ostream& out) : PlayerHost(player::HostFacts{}, 0, out) {}
  host::Imaging& GetImaging() override { return imaging; }
  RecordingImaging imaging;
};

host::MatrixRecord Translation(int16_t dx, int16_t dy) {
  host::MatrixRecord matrix;
  platform::TranslateMatrix(matrix, dx << 16, dy << 16);
  return matrix;
}

// The stage: 2 the movie track of a VR movie, 3 a video track of 100 x 50 at (10, 20)
// with a depth of 16, 4 a text track of 40 x 30, 5 a video track without dimensions, 6 the
// movie track of a second VR movie, 7 a video track that plays no VR movie. The movie
// itself is moved by (1, 2).
class BackBufferTest : public ::testing::Test {
 protected:
  static constexpr int32_t kBlend = 32;
  static constexpr host::GraphicsMode kCopy{0, 0, 0, 0};

  BackBufferTest() {
    stage.matrix = Translation(1, 2);
    stage.AddMovieTrack(2, &vrMovie.child, &vrMovie.controller);
    video = &stage.Add(3);
    video->GiveVideo(600).depth = 16;
    video->SetSize(100, 50);
    video->matrix = Translation(10, 20);
    text = &stage.Add(4);
    text->GiveMedia(FourCC("text"), 600);
    text->SetSize(40, 30);
    stage.Add(5).GiveVideo(600);
    stage.AddMovieTrack(6, &otherVRMovie.child, &otherVRMovie.controller);
    stage.Add(7).GiveVideo(600);
  }

  host::Track* VRTrack() { return stage.Find(2); }
  void Track(int32_t slot, host::Track& track, const Rect& destination, host::GraphicsMode mode = kCopy,
             uint32_t flags = 0) {
    images->SetTrack(slot, VRTrack(), stage, track, destination, mode, flags);
  }
  void Picture(int32_t slot, host::Track& track, const Rect& destination, int32_t time,
               host::GraphicsMode mode = kCopy) {
    images->SetPicture(slot, VRTrack(), stage, track, destination, mode, time);
  }
  uint32_t Paint(uint32_t flagsIn) {
    EXPECT_NE(vr.painter, nullptr) << "no imaging procedure installed";
    return vr.painter ? vr.painter->PaintBackBuffer(flagsIn, backBuffer) : 0;
  }
  std::vector<std::string> TakeCopies() { return std::exchange(backBuffer.copies, {}); }
  RecordingImaging& Imaging() { return host.imaging; }

  vr_fakes::StageMovie stage;
  vr_fakes::VRMovie vrMovie;
  vr_fakes::VRMovie otherVRMovie;
  vr_fakes::RecordingVR& vr = vrMovie.vr;
  vr_fakes::StageTrack* video = nullptr;
  vr_fakes::StageTrack* text = nullptr;
  std::ostringstream printed;
  ImagingHost host{printed};
  RecordingPort backBuffer{{5, 7}};  // its top-left corner is (h 7, v 5)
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
    images = std::make_unique<BackBufferImages>(host);
    vr.calls.clear();
    Picture(c.slot, *text, {0, 0, 10, 10}, 0);
    EXPECT_EQ(images->Initialised(), c.accepted) << c.slot;
    EXPECT_EQ(vr.painter != nullptr, c.accepted) << c.slot;
    if (c.accepted) {
      EXPECT_TRUE(images->At(c.slot).inUse) << c.slot;
    }
    images->Remove(c.slot, VRTrack());
    EXPECT_EQ(vr.painter, nullptr) << c.slot;
    Track(c.slot, *video, {0, 0, 10, 10});
    EXPECT_EQ(Imaging().calls.empty(), !c.accepted) << c.slot;
    images->ReleaseAll();
    Imaging().calls.clear();
  }
}

TEST_F(BackBufferTest, NothingHappensWithoutAVRMovie) {
  // A video track, a track that plays no VR movie, and none.
  for (host::Track* notVR : std::vector<host::Track*>{stage.Find(3), stage.Find(7), nullptr}) {
    images->SetTrack(0, notVR, stage, *video, {0, 0, 10, 10}, kCopy, 1);
    images->SetPicture(1, notVR, stage, *text, {0, 0, 10, 10}, kCopy, 0);
  }
  EXPECT_FALSE(images->Initialised());
  EXPECT_TRUE(Imaging().calls.empty());
  EXPECT_TRUE(vr.calls.empty());
}

TEST_F(BackBufferTest, ATrackSlotDrawsItsTrackIntoAnOffscreenOfTheTracksWindowRectangle) {
  const host::GraphicsMode mode{kBlend, 1, 2, 3};
  Track(4, *video, {0, 0, 50, 100}, mode, 3);
  const BackBufferImages::Slot& slot = images->At(4);
  EXPECT_TRUE(slot.inUse);
  EXPECT_FALSE(slot.dirty);
  EXPECT_TRUE(slot.showTrack) << "bit 0 of the flags";
  EXPECT_EQ(slot.pictureTime, -1);
  EXPECT_EQ(slot.mode, mode);
  EXPECT_EQ(slot.destination, (Rect{0, 0, 50, 100}));
  // 100 x 50 moved by the track's (10, 20) and the movie's (1, 2); the video's depth.
  EXPECT_EQ(slot.trackBounds, (Rect{22, 11, 72, 111}));
  EXPECT_EQ(Imaging().calls,
            (std::vector<std::string>{"NewOffscreen (22,11,72,111) 16", "DrawTrackInto 3 offscreen 1"}));
  ASSERT_NE(Imaging().DrawnInto(*video), nullptr);
  EXPECT_EQ(Imaging().DrawnInto(*video), slot.trackOffscreen.get());

  // Without a video depth the offscreen is 24 bits deep; the show flag is bit 0 only.
  Track(5, *text, {0, 0, 30, 40}, kCopy, 2);
  EXPECT_FALSE(images->At(5).showTrack);
  EXPECT_EQ(Imaging().calls.at(2), "NewOffscreen (2,1,32,41) 24");
}

TEST_F(BackBufferTest, ATracksWindowRectangleRoundsItsDimensionsAndTakesBothMatrices) {
  video->dimensions = {{(100 << 16) + 0xC000, (49 << 16) + 0x4000}};  // 100.75 x 49.25
  host::MatrixRecord doubled;
  platform::ScaleMatrix(doubled, 2 << 16, 2 << 16, 0, 0);
  stage.matrix = doubled;
  // Scaled by the movie after the track's (10, 20).
  EXPECT_EQ(BackBufferImages::TrackWindowRect(stage, *video), (Rect{40, 20, 138, 222}));
  EXPECT_FALSE(BackBufferImages::TrackWindowRect(stage, *stage.Find(5))) << "a track without dimensions";
}

TEST_F(BackBufferTest, ATrackThatCannotBeDrawnOffscreenLeavesTheSlotWithoutOne) {
  // A track without dimensions gets no offscreen at all.
  Track(0, *stage.Find(5), {0, 0, 10, 10});
  EXPECT_TRUE(images->At(0).inUse);
  EXPECT_EQ(images->At(0).trackOffscreen, nullptr);
  EXPECT_TRUE(Imaging().calls.empty());

  Imaging().drawsTracks = false;
  Track(1, *video, {0, 0, 10, 10});
  EXPECT_EQ(images->At(1).trackOffscreen, nullptr);
  EXPECT_TRUE(Imaging().alive.empty()) << "the offscreen the track would not draw into is not kept";

  Imaging().makesOffscreens = false;
  Imaging().drawsTracks = true;
  Track(2, *text, {0, 0, 10, 10});
  EXPECT_EQ(images->At(2).trackOffscreen, nullptr);
  EXPECT_EQ(Imaging().DrawnInto(*text), nullptr);
}

TEST_F(BackBufferTest, APictureSlotMakesNoOffscreenUntilItPaints) {
  Picture(9, *text, {0, 0, 30, 40}, 300);
  const BackBufferImages::Slot& slot = images->At(9);
  EXPECT_TRUE(slot.inUse);
  EXPECT_TRUE(slot.dirty);
  EXPECT_FALSE(slot.showTrack);
  EXPECT_EQ(slot.pictureTime, 300);
  EXPECT_EQ(slot.trackOffscreen, nullptr);
  EXPECT_TRUE(Imaging().calls.empty());
}

TEST_F(BackBufferTest, AreaFlagsFollowTheKindOfSlotAndWhetherTheModeBlends) {
  struct Case {
    bool track;
    int32_t mode;
    uint32_t flags;
  };
  const Case cases[] = {{true, 0, 11},  {true, 64, 11},  {true, 1, 15},   {true, kBlend, 15},
                        {false, 0, 8},  {false, 64, 8},  {false, 36, 15}, {false, 100, 15}};
  for (const Case& c : cases) {
    const host::GraphicsMode mode{c.mode, 0, 0, 0};
    if (c.track) {
      Track(0, *video, {0, 0, 10, 10}, mode);
    } else {
      Picture(0, *text, {0, 0, 10, 10}, 0, mode);
    }
    EXPECT_EQ(images->At(0).areaFlags, c.flags) << (c.track ? "track " : "picture ") << c.mode;
    ASSERT_TRUE(vr.area);
    EXPECT_EQ(vr.area->flags, c.flags) << "one slot alone is not always refreshed";
  }
}

// ---- the area of interest ----

TEST_F(BackBufferTest, TheAreaIsTheUnionOfTheDestinationsInAngles) {
  Picture(0, *text, {10, 20, 60, 120}, 0);
  vr.calls.clear();
  Track(5, *video, {40, 100, 90, 300});
  EXPECT_EQ(vr.calls, (std::vector<std::string>{"RemoveBackBufferImaging", "RefreshBackBuffer",
                                                "InstallBackBufferImaging"}));
  ASSERT_TRUE(vr.area);
  // The union (10, 20, 90, 300): its corners (20, 10) and (300, 90) are the angles
  // (2, -1) and (30, -9) in the fake's conversion.
  EXPECT_FLOAT_EQ(vr.area->pan, 358);
  EXPECT_FLOAT_EQ(vr.area->tilt, -1);
  EXPECT_FLOAT_EQ(vr.area->width, 28);
  EXPECT_FLOAT_EQ(vr.area->height, 8);
  EXPECT_EQ(vr.area->flags, 8u | 11u | 4u) << "two slots, one with a track offscreen: always refresh";
  EXPECT_EQ(images->InstalledArea()->flags, vr.area->flags);
  EXPECT_EQ(vr.painter, images.get());
}

TEST_F(BackBufferTest, OnlyTrackOffscreensAmongSeveralSlotsAskForAlwaysRefresh) {
  Picture(0, *text, {0, 0, 10, 10}, 0);
  Picture(1, *video, {0, 0, 10, 10}, 0);
  EXPECT_EQ(vr.area->flags, 8u);
  images->Remove(1, VRTrack());
  Track(1, *stage.Find(5), {0, 0, 10, 10});  // a track slot that has no offscreen
  EXPECT_EQ(vr.area->flags, 8u | 11u);
  Track(2, *video, {0, 0, 10, 10});
  EXPECT_EQ(vr.area->flags, 8u | 11u | 4u);
}

TEST_F(BackBufferTest, TheLastRemovalLeavesNoProcedureInstalled) {
  Picture(3, *text, {0, 0, 10, 10}, 0);
  Picture(4, *text, {0, 0, 20, 20}, 0);
  images->Remove(3, VRTrack());
  EXPECT_NE(vr.painter, nullptr);
  images->Remove(3, VRTrack());  // no longer in use: nothing happens
  images->Remove(4, VRTrack());
  EXPECT_EQ(vr.painter, nullptr);
  EXPECT_FALSE(images->InstalledArea());
}

TEST_F(BackBufferTest, AnInstanceThatCannotConvertGetsNoArea) {
  vr.converts = false;
  Picture(0, *text, {0, 0, 10, 10}, 0);
  EXPECT_TRUE(images->At(0).inUse);
  EXPECT_EQ(vr.painter, nullptr);
  EXPECT_FALSE(images->InstalledArea());
}

TEST_F(BackBufferTest, TheProcedureMovesToTheVRMovieOfTheLastOperation) {
  Picture(0, *text, {0, 0, 10, 10}, 0);
  images->SetPicture(1, stage.Find(6), stage, *text, {0, 0, 20, 20}, kCopy, 0);
  EXPECT_EQ(vr.painter, nullptr) << "one procedure, on one VR movie";
  EXPECT_EQ(otherVRMovie.vr.painter, images.get());
  // Removing a slot without a VR movie leaves the procedure where it is.
  images->Remove(1, nullptr);
  EXPECT_FALSE(images->At(1).inUse);
  EXPECT_EQ(otherVRMovie.vr.painter, images.get());
}

// ---- shared offscreens ----

TEST_F(BackBufferTest, SlotsOfOneTrackShareItsOffscreenUntilTheLastGoes) {
  Track(1, *video, {0, 0, 10, 10});
  Track(2, *video, {20, 20, 30, 30});
  EXPECT_EQ(images->At(1).trackOffscreen, images->At(2).trackOffscreen);
  EXPECT_EQ(Imaging().alive.size(), 1u);
  EXPECT_EQ(Imaging().calls.size(), 2u) << "one offscreen made and given to the track";

  vr.calls.clear();
  images->Remove(1, VRTrack());
  EXPECT_EQ(Imaging().alive.size(), 1u);
  EXPECT_EQ(Imaging().DrawnInto(*video), images->At(2).trackOffscreen.get());
  EXPECT_TRUE(vr.calls.empty()) << "a removal whose offscreen lives on ends there";

  images->Remove(2, VRTrack());
  EXPECT_EQ(Imaging().calls.back(), "StopDrawingTrackOffscreen 3");
  EXPECT_EQ(Imaging().DrawnInto(*video), nullptr);
  EXPECT_TRUE(Imaging().alive.empty());
}

TEST_F(BackBufferTest, ATrackSlotAfterAPictureSlotOfTheSameTrackStillGetsAnOffscreen) {
  Picture(0, *video, {0, 0, 10, 10}, 60);
  Track(1, *video, {0, 0, 10, 10});
  ASSERT_NE(images->At(1).trackOffscreen, nullptr);
  EXPECT_EQ(Imaging().DrawnInto(*video), images->At(1).trackOffscreen.get());
  Track(2, *video, {0, 0, 10, 10});
  EXPECT_EQ(images->At(2).trackOffscreen, images->At(1).trackOffscreen);
}

TEST_F(BackBufferTest, SettingAnInUseSlotRemovesItFirst) {
  Track(1, *video, {0, 0, 10, 10});
  Track(1, *text, {0, 0, 10, 10});
  EXPECT_EQ(Imaging().DrawnInto(*video), nullptr);
  EXPECT_EQ(Imaging().alive.size(), 1u);
  EXPECT_EQ(images->At(1).track.get(), text);
  Picture(1, *video, {0, 0, 10, 10}, 0);
  EXPECT_EQ(Imaging().DrawnInto(*text), nullptr);
  EXPECT_TRUE(Imaging().alive.empty());
}

// ---- painting ----

TEST_F(BackBufferTest, PaintingCopiesEverySlotInOrderAtItsDestinationInTheBackBuffer) {
  Picture(0, *text, {60, 0, 90, 40}, 300, {kBlend, 10, 20, 30});
  Track(1, *video, {0, 0, 50, 100}, {36, 1, 2, 3});
  EXPECT_EQ(Paint(0), 0u) << "an area that is not visible";
  EXPECT_TRUE(TakeCopies().empty());

  EXPECT_EQ(Paint(1), 1u);
  // Destinations move by the back buffer's top-left corner (h 7, v 5).
  EXPECT_EQ(TakeCopies(),
            (std::vector<std::string>{"picture 2 (65,7,95,47) 32 10 20 30", "offscreen 1 (5,7,55,107) 36 1 2 3"}));
  EXPECT_EQ(Imaging().calls.back(), "TrackPicture 4 300 (0,0,30,40) 24");

  // With two slots in use every slot paints every time; the picture is made once.
  const size_t imagingCalls = Imaging().calls.size();
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u);
  EXPECT_EQ(Imaging().calls.size(), imagingCalls);
}

TEST_F(BackBufferTest, ALoneTrackSlotPaintsWhenItsTrackDrewOrTheBackBufferWasRefreshed) {
  Track(0, *video, {0, 0, 50, 100});
  Paint(1);
  EXPECT_TRUE(TakeCopies().empty()) << "nothing new to paint";
  Paint(1 | 2);
  EXPECT_EQ(TakeCopies().size(), 1u);

  RecordingPort window;
  Imaging().TrackDrew(*video, window);
  EXPECT_TRUE(images->At(0).dirty);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 1u);
  EXPECT_FALSE(images->At(0).dirty);
  Paint(1);
  EXPECT_TRUE(TakeCopies().empty());
}

TEST_F(BackBufferTest, ALonePictureSlotPaintsOnceUnlessItAlwaysRefreshes) {
  Picture(0, *text, {0, 0, 30, 40}, 0);
  Paint(1);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 1u);
  EXPECT_FALSE(images->At(0).dirty);

  Picture(0, *text, {0, 0, 30, 40}, 0, {kBlend, 0, 0, 0});  // area flags 15: always refresh
  Paint(1);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u);
  EXPECT_TRUE(images->At(0).dirty);
}

TEST_F(BackBufferTest, APictureThatIsNotThereIsSkippedAndAskedForAgain) {
  Imaging().hasPictures = false;
  Picture(0, *text, {0, 0, 30, 40}, 120);
  EXPECT_EQ(Paint(1), 1u);
  EXPECT_EQ(Paint(1), 1u);
  EXPECT_TRUE(TakeCopies().empty());
  EXPECT_EQ(std::count(Imaging().calls.begin(), Imaging().calls.end(), "TrackPicture 4 120 (0,0,30,40) 24"), 2);
  EXPECT_TRUE(images->At(0).dirty);
}

// ---- offscreens follow their tracks ----

TEST_F(BackBufferTest, AnOffscreenMovesWithItsTrackAndIsMadeAnewWhenTheTrackResizes) {
  Track(0, *video, {0, 0, 50, 100});
  Track(1, *video, {0, 0, 50, 100});
  const host::Offscreen* first = images->At(0).trackOffscreen.get();

  video->matrix = Translation(30, 40);
  Paint(0);
  EXPECT_EQ(images->At(0).trackOffscreen.get(), first);
  EXPECT_EQ(first->Bounds(), (Rect{42, 31, 92, 131}));
  EXPECT_EQ(images->At(0).trackBounds, (Rect{42, 31, 92, 131}));
  EXPECT_EQ(images->At(1).trackBounds, (Rect{42, 31, 92, 131}));

  video->SetSize(60, 20);
  Paint(0);
  const host::Offscreen* remade = images->At(0).trackOffscreen.get();
  ASSERT_NE(remade, first);
  EXPECT_EQ(remade->Bounds(), (Rect{42, 31, 62, 91}));
  EXPECT_EQ(images->At(1).trackOffscreen.get(), remade);
  EXPECT_EQ(images->At(1).trackBounds, (Rect{42, 31, 62, 91}));
  EXPECT_EQ(Imaging().DrawnInto(*video), remade);
  EXPECT_EQ(Imaging().alive.size(), 1u) << "the former offscreen is disposed";
}

// ---- the track transfer procedure ----

TEST_F(BackBufferTest, ADrawnTrackStaysVisibleInItsOwnPlaceWhenItsSlotSaysSo) {
  static_cast<vr_fakes::VideoSamples*>(video->GetMedia())->graphicsMode = host::GraphicsMode{kBlend, 4, 5, 6};
  Picture(0, *video, {0, 0, 10, 10}, 0);
  Track(1, *video, {0, 0, 10, 10}, kCopy, 0);
  Track(2, *video, {0, 0, 10, 10}, kCopy, 1);
  Track(3, *video, {0, 0, 10, 10}, kCopy, 1);
  Paint(1);
  for (int32_t slot : {0, 1, 2, 3}) EXPECT_FALSE(images->At(slot).dirty) << slot;

  RecordingPort window;
  Imaging().TrackDrew(*video, window);
  EXPECT_EQ(window.copies, (std::vector<std::string>{"offscreen 1 (22,11,72,111) 32 4 5 6"}))
      << "once, to the track's window rectangle, in its media's graphics mode";
  for (int32_t slot : {0, 1, 2, 3}) EXPECT_TRUE(images->At(slot).dirty) << slot;

  images->Remove(2, VRTrack());
  images->Remove(3, VRTrack());
  window.copies.clear();
  Imaging().TrackDrew(*video, window);
  EXPECT_TRUE(window.copies.empty()) << "no slot left shows the track";
}

// ---- release ----

TEST_F(BackBufferTest, ReleasingStopsEveryTrackDisposesEveryOffscreenAndTakesTheProcedureOff) {
  Track(0, *video, {0, 0, 10, 10});
  Track(7, *video, {0, 0, 10, 10});
  Track(8, *text, {0, 0, 10, 10});
  Picture(255, *text, {0, 0, 10, 10}, 0);
  Paint(1);  // makes the picture offscreen
  EXPECT_EQ(Imaging().alive.size(), 3u);

  images->ReleaseAll();
  EXPECT_FALSE(images->Initialised());
  EXPECT_TRUE(Imaging().alive.empty());
  EXPECT_TRUE(Imaging().drawing.empty());
  EXPECT_EQ(vr.painter, nullptr);
  for (int32_t slot : {0, 7, 8, 255}) EXPECT_FALSE(images->At(slot).inUse) << slot;

  // The table can be used again afterwards.
  Track(3, *video, {0, 0, 10, 10});
  EXPECT_TRUE(images->Initialised());
  EXPECT_EQ(vr.painter, images.get());
}

TEST_F(BackBufferTest, TheTableReleasesEverythingWhenItGoes) {
  Track(0, *video, {0, 0, 10, 10});
  Picture(1, *text, {0, 0, 10, 10}, 0);
  Paint(1);
  images.reset();
  EXPECT_TRUE(Imaging().alive.empty());
  EXPECT_TRUE(Imaging().drawing.empty());
  EXPECT_EQ(vr.painter, nullptr) << "no VR movie paints through a table that is gone";
}

TEST_F(BackBufferTest, DisposedTracksAreLeftAlone) {
  Track(0, *video, {0, 0, 10, 10});
  Picture(1, *text, {0, 0, 10, 10}, 0);
  // The host disposes of the video track, which then draws nowhere.
  Imaging().drawing.erase(video);
  stage.Remove(3);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u) << "what the offscreen last held still paints";
  stage.Remove(4);
  Paint(1);
  EXPECT_EQ(TakeCopies().size(), 2u) << "the picture was made before its track went";
  // And the VR movie's own track goes: release reaches no VR instance.
  stage.Remove(2);
  images->ReleaseAll();
  EXPECT_TRUE(Imaging().alive.empty());
  EXPECT_EQ(std::count(Imaging().calls.begin(), Imaging().calls.end(), "StopDrawingTrackOffscreen 3"), 0);
}

}  // namespace
}  // namespace pelo
