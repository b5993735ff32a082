// Tweens and the process-wide list that steps them, where what a golden script cannot
// set off is needed: a host call that, while a tween applies its value, destroys tweens,
// makes one, steps again or closes an instance; a movie disposed of under an attached
// tween; the bound of the list. And equalizers' order and level buffer.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "component_fixture.h"
#include "media/eq_sample.h"
#include "media/tween.h"
#include "media/tween_list.h"
#include "platform/tween.h"

namespace pelo::component_testing {
namespace {

using player::TrackKind;
using player::TrackStatement;

constexpr host::TrackID kTweenTrack = 2;
constexpr int32_t kTweenTarget = 0x12000001;
constexpr int32_t kLayer = PeloTween::kLayer;
constexpr int32_t kStartFromTheStart = 12;  // AttachToObject: from the start, started

// A track that tells the test whenever its layer is set, while the tween that sets it
// is applying its value.
class LayerWatchingTrack final : public player::PlayerTrack {
 public:
  LayerWatchingTrack(player::PlayerMovie& movie, const TrackStatement& description)
      : PlayerTrack(movie, description) {}
  bool SetLayer(int16_t layer) override {
    ++layerSettings;
    if (onLayer) onLayer();
    return PlayerTrack::SetLayer(layer);
  }
  int layerSettings = 0;
  std::function<void()> onLayer;
};

class TweenTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    movie.AddTrack(TrackStatement{kTweenTrack, TrackKind::kTween, "", "", std::nullopt});
    const std::vector<uint8_t> data =
        platform::EncodeTweenData(platform::tween_type::kShort, int16_t{0}, int16_t{100});
    movie.Track(kTweenTrack).Tween()->AddTween(0, 600, 1, platform::tween_type::kShort, data);
    movie.Track(kTweenTrack).EndDescription();  // its edit list covers the sample
    Send(FourCC("W312"), {kTweenTarget, kTweenTrack});
    Send(FourCC("W31;"), {kTweenTarget, 1});
    other.Open();
  }
  // The list lets go of the tweens nothing else holds at its next step, so that a test
  // leaves none of its tweens behind in the process.
  void TearDown() override {
    other.Close();
    Globals().objects.ReleaseAll();
    Step();
    ComponentFixture::TearDown();
  }

  LayerWatchingTrack& WatchedTrack(host::TrackID id) {
    auto track = std::make_unique<LayerWatchingTrack>(movie, TrackStatement{id, TrackKind::kVideo, "", "", std::nullopt});
    LayerWatchingTrack& added = *track;
    movie.AddTrack(std::move(track));
    return added;
  }
  // A tween of instance `in` driving the track's layer from 0 to 100 over 60 ticks.
  void AttachTween(player::PlayerInstance& in, int32_t tween, int32_t trackTarget, host::TrackID track) {
    SendTo(in, FourCC("W312"), {kTweenTarget, kTweenTrack});
    SendTo(in, FourCC("W31;"), {kTweenTarget, 1});
    SendTo(in, FourCC("WG01"), {tween, kTweenTarget});
    SendTo(in, FourCC("W312"), {trackTarget, track});
    SendTo(in, FourCC("WG15"), {tween, trackTarget, kLayer, kStartFromTheStart});
  }
  void SendTo(player::PlayerInstance& in, uint32_t code, std::vector<Parameter> parameters) {
    SendFrom(in, target, code, std::move(parameters));
  }
  void SendFrom(player::PlayerInstance& in, const host::TargetRecord& from, uint32_t code,
                std::vector<Parameter> parameters) {
    WiredAction action = BuildAction(BigEndian(code), {}, parameters);
    controller.expectedContainer = &action.container;
    controller.expectedAction = action.action;
    in.Execute(action.container, action.action, from);
  }
  // One tick on, and StepTweens.
  void Step(uint32_t ticks = 1) {
    host.Clock().SetNow(host.Clock().Now() + ticks);
    Send(FourCC("W00F"));
  }
  PeloGlobals& OtherGlobals() { return *static_cast<PeloGlobals*>(other.Globals()); }

  player::PlayerInstance other{host};
};

// What a tween's host call sets off while the walk is under way changes only later
// walks: the tweens listed when the walk began and still held are applied, in order.
TEST_F(TweenTest, AWalkSurvivesWhatApplyingATweenSetsOff) {
  struct Case {
    const char* what;
    std::function<void()> setOff;
    bool secondActs;  // the tween after the one that set it off
  };
  const Case cases[] = {
      {"the next tween let go by its table", [this] { OtherGlobals().objects.Take(0x1E000002); }, false},
      {"the instance of the next tween closed", [this] { other.Close(); }, false},
      {"a tween made", [this] { Send(FourCC("WG11"), {0x1E000009, 5}); }, true},
      {"a step in the same tick", [this] { Send(FourCC("W00F")); }, true},
      {"the first tween's own target detached", [this] { SendTo(other, FourCC("WG1<"), {0x1E000001}); }, true},
  };
  host::TrackID track = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!other.IsOpen()) other.Open();
    LayerWatchingTrack& first = WatchedTrack(track);
    LayerWatchingTrack& second = WatchedTrack(track + 1);
    AttachTween(other, 0x1E000001, 0x12000011, track);
    AttachTween(other, 0x1E000002, 0x12000012, track + 1);
    Step();  // both start
    const int secondBefore = second.layerSettings;
    bool setOff = false;
    first.onLayer = [&] {
      if (setOff) return;
      setOff = true;
      c.setOff();
    };
    Step(30);
    EXPECT_TRUE(setOff);
    EXPECT_EQ(second.layerSettings - secondBefore, c.secondActs ? 1 : 0);
    first.onLayer = nullptr;
    if (other.IsOpen()) other.Close();
    Globals().objects.Take(0x1E000009);
    track += 2;
  }
  // Whatever the walks let go of is gone by the next walk.
  const size_t before = TweensInProcess();
  Step();
  EXPECT_LT(TweensInProcess(), before);
}

// A tween holds its movie by a reference that knows when the host disposes of it: the
// movie gone, the tween acts on nothing (and the sanitizers see no dangling movie).
TEST_F(TweenTest, ATweenWhoseMovieIsGoneActsOnNothing) {
  movie.AddTrack(TrackStatement{5, TrackKind::kMovie, "", "", std::nullopt});
  auto child = std::make_unique<TestMovie>();
  TestMovie& played = *child;
  movie.Track(5).MovieMedia()->Play(std::move(child), &controller);
  played.AddTrack(TrackStatement{3, TrackKind::kVideo, "", "", std::nullopt});
  host::TargetRecord inChild{&played, &controller, played.TrackByID(3)};
  Send(FourCC("WG01"), {0x1E000001, kTweenTarget});
  SendFrom(instance, inChild, FourCC("W312"), {0x12000003, 3});
  SendFrom(instance, inChild, FourCC("WG15"), {0x1E000001, 0x12000003, kLayer, kStartFromTheStart});
  Step(30);
  EXPECT_EQ(played.TrackByID(3)->Layer(), 50);
  movie.RemoveTrack(5);
  Step(10);
  // Its target, copied out, names the track still but belongs to no movie.
  Send(FourCC("WG1A"), {0x1E000001, 0x12000004});
  PeloObject* copy = Globals().objects.Find(0x12000004);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetStorageText().find("<TrackID>3</TrackID>"), std::string::npos);
}

// The process holds at most kMaxTweens tweens: past them none is made, by an ID or as a
// copy, and a tween that nothing holds but the list gives its place back.
TEST_F(TweenTest, TheProcessHoldsABoundedNumberOfTweens) {
  Step();  // lets go of what earlier tests left
  std::vector<ObjectRef> held;
  while (TweensInProcess() < TweenList::kMaxTweens) {
    PeloObject* made = PeloTween::Make(&Context());
    ASSERT_NE(made, nullptr);
    held.emplace_back(made);
  }
  EXPECT_EQ(PeloTween::Make(&Context()), nullptr);
  Send(FourCC("WG11"), {0x1E000001, 5});
  EXPECT_EQ(Globals().objects.Find(0x1E000001), nullptr) << "a new ID makes no tween";
  EXPECT_FALSE(BoundedClone(*held.front())) << "a copy fails whole";

  held.pop_back();  // now held by the list alone
  PeloObject* again = PeloTween::Make(&Context());
  ASSERT_NE(again, nullptr);
  held.emplace_back(again);
  held.clear();
  Step();
  EXPECT_LT(TweensInProcess(), TweenList::kMaxTweens);
}

// The storage text keeps the clock's Start as ticks; one that has not started writes 0,
// and reading 0 back leaves the clock not started, whatever tick it is.
TEST_F(TweenTest, AClockThatHasNotStartedIsAFlagNotTickZero) {
  TweenList::Process().UpdateAll(0xDEADBEEF);  // the last walk was at none of this test's ticks
  host.Clock().SetNow(0);
  LayerWatchingTrack& track = WatchedTrack(20);
  Send(FourCC("WG01"), {0x1E000001, kTweenTarget});
  Send(FourCC("W312"), {0x12000020, 20});
  Send(FourCC("WG15"), {0x1E000001, 0x12000020, kLayer, kStartFromTheStart});
  auto& tween = static_cast<PeloTween&>(*Globals().objects.Find(0x1E000001));
  EXPECT_NE(tween.GetStorageText().find("<Start>0</Start>"), std::string::npos) << "started at tick 0";
  host.Clock().SetNow(30);
  TweenList::Process().UpdateAll(30);
  EXPECT_EQ(track.Layer(), 50) << "a clock started at tick 0 runs from there";

  tween.Reset();
  tween.Start();  // starts at 30
  host.Clock().SetNow(60);
  TweenList::Process().UpdateAll(60);
  EXPECT_EQ(track.Layer(), 50);
}

struct OrderCase {
  const char* why;
  std::vector<int32_t> mine;
  std::vector<int32_t> theirs;
  int sign;
};

// Equalizers compare by their bands, the first that differs deciding by its sign, which
// no difference of 32-bit frequencies may turn over.
TEST_F(TweenTest, EqualizersCompareByTheirBandsIn64Bits) {
  const OrderCase cases[] = {
      {"the same bands", {100, 200}, {100, 200}, 0},
      {"fewer bands", {100}, {100, 200}, -1},
      {"the first difference decides", {100, 300, 1}, {100, 200, 9}, 1},
      {"a difference past 32 bits", {INT32_MIN}, {1}, -1},
      {"the other way", {INT32_MAX}, {-1}, 1},
  };
  for (const OrderCase& c : cases) {
    PeloEQSample mine(&Context());
    PeloEQSample theirs(&Context());
    for (int32_t band : c.mine) mine.AddBand(band);
    for (int32_t band : c.theirs) theirs.AddBand(band);
    const int32_t order = mine.Compare(&theirs);
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.why;
  }
}

// The level buffer follows the bands of each attachment: bands added after one are read
// once the equalizer is attached again (the sanitizers see every byte written).
TEST_F(TweenTest, AnEqualizerAttachedAgainReadsTheBandsAddedSince) {
  TrackStatement sound{6, TrackKind::kSound, "", "", std::nullopt};
  movie.AddTrack(sound);
  player::LevelsStatement levels;
  levels.track = 6;
  levels.duration = 600;
  levels.bands = {100, 200, 300, 400};
  levels.bandLevels = {10, 20, 30, 40};
  movie.Track(6).Sound()->AddLevels(levels);
  Send(FourCC("W312"), {0x12000006, 6});
  Send(FourCC("W211"), {0x11000001, 100});
  Send(FourCC("W212"), {0x11000001, 0x12000006});
  for (int32_t band : {200, 300, 400}) Send(FourCC("W211"), {0x11000001, band});
  Send(FourCC("W213"), {0x11000001, 4, 1});
  EXPECT_EQ(Variable(1), VariableValue(0.0f)) << "not measured before attaching again";
  Send(FourCC("W212"), {0x11000001, 0x12000006});
  host.Clock().SetNow(host.Clock().Now() + 1);
  Send(FourCC("W213"), {0x11000001, 4, 1});
  EXPECT_EQ(Variable(1), VariableValue(40.0f));
}

// The readings of a tick are kept for that tick only; tick 0 is a tick like any other, so
// that the first reading at tick 0 reads the meters.
TEST_F(TweenTest, AnEqualizerReadsItsMetersAtTickZero) {
  host.Clock().SetNow(0);
  movie.AddTrack(TrackStatement{6, TrackKind::kSound, "", "", std::nullopt});
  player::LevelsStatement levels;
  levels.duration = 600;
  levels.left = 7;
  levels.right = 9;
  levels.bands = {100};
  levels.bandLevels = {55};
  movie.Track(6).Sound()->AddLevels(levels);
  Send(FourCC("W312"), {0x12000006, 6});
  Send(FourCC("W211"), {0x11000001, 100});
  Send(FourCC("W212"), {0x11000001, 0x12000006});
  Send(FourCC("W213"), {0x11000001, 1, 1});
  Send(FourCC("W214"), {0x11000001, 2, 3});
  EXPECT_EQ(Variable(1), VariableValue(55.0f));
  EXPECT_EQ(Variable(2), VariableValue(7.0f));
  EXPECT_EQ(Variable(3), VariableValue(9.0f));
}

}  // namespace
}  // namespace pelo::component_testing
