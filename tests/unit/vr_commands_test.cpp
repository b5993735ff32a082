// The QuickTime VR commands through the entry point: which VR instance a Target reaches,
// the interaction properties with their types and fallbacks, imaging properties,
// constraints, the exact calls of a swing, hot spots, angle conversions, and the nodes and
// hot spots read from the VR atoms.

#include "movie/vr_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "collections/list.h"
#include "component_fixture.h"
#include "geometry/region.h"
#include "host_doubles.h"
#include "movie/back_buffer.h"
#include "movie/vr_atoms.h"
#include "pelo/platform/matrix.h"
#include "player/model/movie.h"
#include "player/model/vr_world.h"

namespace pelo {
namespace {

using component_testing::Parameter;
using platform::FourCC;
using player::TrackKind;
using player::VariableValue;

// A global command by its last byte, printable or not.
constexpr uint32_t Code(char last) { return FourCC("W00\0") | static_cast<uint8_t>(last); }

player::TrackStatement TrackOf(host::TrackID id, TrackKind kind, host::MediaType type = 0) {
  player::TrackStatement track{id, kind, {}, {}, std::nullopt};
  track.mediaType = type;
  return track;
}

// A VR world of one node, 1, whose hot spots are 4 (over 10,20 to 40,30), 9 and 2, and 5,
// which is hidden and covers nothing.
std::vector<player::VRNodeDescription> OneNode() { return {{1, "Room", "", true}}; }
std::vector<player::VRHotSpotDescription> OneNodesHotSpots() {
  return {{1, 4, "", "", true, true, platform::Rect{10, 20, 30, 40}, FourCC("link")},
          {1, 9, "", "", true, true, std::nullopt, FourCC("link")},
          {1, 2, "", "", true, true, std::nullopt, FourCC("undf")},
          {1, 5, "", "", false, true, std::nullopt, FourCC("undf")}};
}

// The stage: 1 the results, 2 a movie track playing a VR movie, 3 a video track, 4 a movie
// track without a movie, 5 a movie track whose movie has no controller, 6 a movie track
// whose movie has no VR track, 7 a track of media type 'moov' that is no movie media.
class VRCommandTest : public component_testing::ComponentFixture {
 protected:
  static constexpr int32_t kTarget = 0x12000001;
  static constexpr int32_t kList = 0x18000001;
  static constexpr host::TrackID kVRTrack = 2;
  static constexpr host::TrackID kVideo = 3;

  VRCommandTest() {
    PlayVRMovie(OneNode(), OneNodesHotSpots());
    movie.AddTrack(TrackOf(kVideo, TrackKind::kVideo));
    movie.AddTrack(TrackOf(4, TrackKind::kMovie));
    Play(movie.AddTrack(TrackOf(5, TrackKind::kMovie)), VRMovie({}, {}), nullptr);
    auto plain = std::make_unique<player::PlayerMovie>();
    plain->AddTrack(TrackOf(1, TrackKind::kVideo));
    Play(movie.AddTrack(TrackOf(6, TrackKind::kMovie)), std::move(plain), &plainController);
    movie.AddTrack(TrackOf(7, TrackKind::kOther, FourCC("moov")));
  }
  // Before the controllers go: the instance may still ask them.
  ~VRCommandTest() override { Close(); }

  void SetUp() override {
    ComponentFixture::SetUp();
    Aim(kVRTrack);
    vr->Show("calls");  // what describing the world did
  }

  // A movie whose only track, 1, is a VR track of that world.
  std::unique_ptr<player::PlayerMovie> VRMovie(const std::vector<player::VRNodeDescription>& nodes,
                                               const std::vector<player::VRHotSpotDescription>& hotSpots) {
    auto child = std::make_unique<player::PlayerMovie>();
    player::VRTrackMedia& world = *child->AddTrack(TrackOf(1, TrackKind::kVR)).VR();
    for (const player::VRNodeDescription& node : nodes)
      world.AddNode({1, node.id, node.name, node.comment, node.current});
    for (const player::VRHotSpotDescription& spot : hotSpots)
      world.AddHotSpot({1, spot.node, spot.id, spot.name, spot.comment, spot.visible, spot.enabled, spot.region,
                        spot.type});
    child->EndDescription(vrOut);
    return child;
  }
  // The movie track plays the movie, with that controller (which may be none).
  void Play(player::PlayerTrack& movieTrack, std::unique_ptr<player::PlayerMovie> played,
            player::PlayerController* playing) {
    if (playing) playing->Attach(played.get(), nullptr);
    movieTrack.MovieMedia()->Play(std::move(played), playing);
  }
  // Track 2, anew, playing a VR movie of that world; `vr` is its instance.
  void PlayVRMovie(const std::vector<player::VRNodeDescription>& nodes,
                   const std::vector<player::VRHotSpotDescription>& hotSpots) {
    movie.RemoveTrack(kVRTrack);
    player::PlayerTrack& track = movie.AddTrack(TrackOf(kVRTrack, TrackKind::kMovie));
    Play(track, VRMovie(nodes, hotSpots), &vrController);
    child = track.MovieMedia()->Child();
    vr = child->FindTrack(1)->VR()->Instance();
  }

  // The Target names that track from now on.
  void Aim(host::TrackID track) { Send(FourCC("W312"), {kTarget, track}); }
  std::optional<VariableValue> Result(int32_t id) { return Variable(id); }
  PeloList& List() { return *GetObject<PeloList>(Globals(), kList, &movie); }
  std::vector<float> ListNumbers() {
    std::vector<float> numbers;
    for (int32_t i = 1; i <= List().GetCount(); ++i) numbers.push_back(List().GetNumberAt(i));
    return numbers;
  }
  std::string Calls() { return *vr->Show("calls"); }

  std::ostringstream vrOut;
  host_doubles::VRAnsweringController vrController{vrOut};
  host_doubles::VRAnsweringController plainController{vrOut};
  player::PlayerMovie* child = nullptr;
  player::PlayerVRInstance* vr = nullptr;
};

// ---- which VR instance ----

TEST_F(VRCommandTest, OnlyAMovieTrackPlayingAVRMovieReachesItsInstance) {
  ASSERT_TRUE(vr->SetInteractionInteger(2, 77));  // the mouse click timeout
  vr->Show("calls");
  struct Case {
    const char* label;
    Parameter targetID;
    host::TrackID track;  // aimed at first, unless 0
    float expected;
  };
  const Case cases[] = {
      {"the VR movie's track", kTarget, kVRTrack, 77},
      {"a video track", kTarget, kVideo, 30},
      {"a movie track without a movie", kTarget, 4, 30},
      {"a movie without a controller", kTarget, 5, 30},
      {"a movie without a VR track", kTarget, 6, 30},
      {"media of type 'moov' that is no movie", kTarget, 7, 30},
      {"a track the movie does not have", kTarget, 99, 30},
      {"an object that is no Target", kList, 0, 30},
      {"no object at all", 0, 0, 30},
  };
  int32_t variable = 100;
  for (const Case& c : cases) {
    if (c.track) Aim(c.track);
    Send(Code('\x7f'), {c.targetID, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(c.expected)) << c.label;
  }
  // The child's controller was asked about the child's VR track, and only about it.
  EXPECT_FALSE(vrController.tracksAsked.empty());
  for (host::Track* asked : vrController.tracksAsked) EXPECT_EQ(asked, child->FindTrack(1));
  EXPECT_TRUE(plainController.tracksAsked.empty());
  EXPECT_EQ(Calls(), "none");
}

TEST_F(VRCommandTest, TheInstanceIsFoundAnewForEveryCommand) {
  ASSERT_TRUE(vr->SetInteractionInteger(3, 8));
  Send(Code('\x81'), {kTarget, 10});
  EXPECT_EQ(Result(10), VariableValue(8.0f));
  // The same Target now names a track without a VR movie: nothing is remembered.
  Aim(kVideo);
  Send(Code('\x81'), {kTarget, 11});
  EXPECT_EQ(Result(11), VariableValue(5.0f));
  Aim(kVRTrack);
  movie.RemoveTrack(kVRTrack);  // and with it the VR movie
  Send(Code('\x81'), {kTarget, 12});
  EXPECT_EQ(Result(12), VariableValue(5.0f)) << "a disposed track plays nothing";
}

// ---- interaction properties ----

struct InteractionRow {
  const char* name;
  char setCode;
  char getCode;
  uint32_t property;
  float fallback;
};
constexpr InteractionRow kInteraction[] = {
    {"MouseClickHysteresis", '|', '}', 1, 2},  {"MouseClickTimeout", '~', '\x7f', 2, 30},
    {"PanTiltSpeed", '\x80', '\x81', 3, 5},    {"ZoomSpeed", '\x82', '\x83', 4, 5},
    {"TranslateOnMouseDown", '\x84', '\x85', 101, 0}, {"MouseMotionScale", '\x86', '\x87', 102, 180},
    {"NudgeMode", '\x88', '\x89', 103, 2},
};

TEST_F(VRCommandTest, EveryInteractionGetterHasItsFallback) {
  host_doubles::VRInstanceHolding withoutProperties({}, {}, vrOut);
  vrController.instead = &withoutProperties;
  int32_t variable = 200;
  for (const InteractionRow& row : kInteraction) {
    // A VR instance that does not have the property answers as no instance does.
    Aim(kVRTrack);
    Send(Code(row.getCode), {kTarget, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(row.fallback)) << row.name << " of a VR movie without it";
    Aim(kVideo);
    Send(Code(row.getCode), {kTarget, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(row.fallback)) << row.name << " of a video track";
    // Setting without a VR instance does nothing at all.
    Send(Code(row.setCode), {kTarget, 1});
  }
  EXPECT_EQ(*withoutProperties.Show("calls"), "none");
}

TEST_F(VRCommandTest, InteractionPropertiesKeepTheirTypes) {
  struct Case {
    const char* label;
    char setCode;
    Parameter value;
    std::string call;  // what the VR instance is asked
    char getCode;
    float readBack;
  };
  const Case cases[] = {
      {"a 16-bit value keeps its low 16 bits", '|', 70000, "SetInteractionProperty(1, 4464)", '}', 4464},
      {"a negative 16-bit value", '|', -3, "SetInteractionProperty(1, -3)", '}', -3},
      {"a 32-bit value", '~', 100000, "SetInteractionProperty(2, 100000)", '\x7f', 100000},
      {"the pan and tilt speed", '\x80', 7, "SetInteractionProperty(3, 7)", '\x81', 7},
      {"the zoom speed", '\x82', -9, "SetInteractionProperty(4, -9)", '\x83', -9},
      {"a boolean is its low byte", '\x84', 0x100, "SetInteractionProperty(101, 0)", '\x85', 0},
      {"any other low byte is true", '\x84', 0x1FE, "SetInteractionProperty(101, 1)", '\x85', 1},
      {"a float", '\x86', 2.5f, "SetInteractionProperty(102, 2.5)", '\x87', 2.5f},
      {"the nudge mode", '\x88', 1, "SetInteractionProperty(103, 1)", '\x89', 1},
  };
  int32_t variable = 300;
  for (const Case& c : cases) {
    Send(Code(c.setCode), {kTarget, c.value});
    EXPECT_EQ(Calls(), c.call) << c.label;
    Send(Code(c.getCode), {kTarget, ++variable});
    EXPECT_EQ(Result(variable), VariableValue(c.readBack)) << c.label;
  }
}

TEST_F(VRCommandTest, InteractionValuesTheHostHoldsAreReadInTheirTypes) {
  host_doubles::VRInstanceHolding holding({}, {}, vrOut);
  vrController.instead = &holding;
  holding.integers[1] = 0x12345;  // more than 16 bits: the hysteresis is a 16-bit value
  holding.integers[101] = 5;      // any non-zero boolean reads as true
  holding.integers[2] = -40;
  holding.floats[102] = 0.125f;
  holding.integers[102] = 9;  // an integer under the float's number is not the float
  Send(Code('}'), {kTarget, 1});
  Send(Code('\x85'), {kTarget, 2});
  Send(Code('\x7f'), {kTarget, 3});
  Send(Code('\x87'), {kTarget, 4});
  EXPECT_EQ(Result(1), VariableValue(static_cast<float>(0x2345)));
  EXPECT_EQ(Result(2), VariableValue(1.0f));
  EXPECT_EQ(Result(3), VariableValue(-40.0f));
  EXPECT_EQ(Result(4), VariableValue(0.125f));
}

// ---- imaging, constraints, transitions ----

TEST_F(VRCommandTest, ImagingPropertiesGoByModeAndProperty) {
  Send(FourCC("W00Y"), {kTarget, 2, 3, -7});
  Send(FourCC("W00Y"), {kTarget, 1, 3, 12});
  EXPECT_EQ(Calls(), "SetImagingProperty(2, 3, -7), SetImagingProperty(1, 3, 12)");
  Send(FourCC("W00Z"), {kTarget, 2, 3, 20});
  Send(FourCC("W00Z"), {kTarget, 1, 3, 21});
  Send(FourCC("W00Z"), {kTarget, 2, 4, 22});
  EXPECT_EQ(Result(20), VariableValue(-7.0f));
  EXPECT_EQ(Result(21), VariableValue(12.0f));
  EXPECT_EQ(Result(22), VariableValue(0.0f)) << "a property the instance does not have";
  Aim(kVideo);
  Send(FourCC("W00Z"), {kTarget, 2, 3, 23});
  EXPECT_EQ(Result(23), VariableValue(0.0f));
}

TEST_F(VRCommandTest, ConstraintsAndTransitionPropertiesPassThrough) {
  Send(FourCC("W00`"), {kTarget, 0x10002, -45.5f, 45.25f});
  Send(Code('\x8a'), {kTarget, 2, -3});
  EXPECT_EQ(Calls(), "SetConstraints(2, -45.5, 45.25), SetTransitionProperty(1, 2, -3)");
  Aim(kVideo);
  Send(FourCC("W00`"), {kTarget, 1, 0.0f, 1.0f});
  Send(Code('\x8a'), {kTarget, 1, 1});
  EXPECT_EQ(Calls(), "none");
}

TEST_F(VRCommandTest, ASwingHappensInOneUpdateStreamWithTheTransitionOnForIt) {
  // Direction 4, speed 3, to pan 90.5, tilt -10.25 and a field of view of 45 degrees.
  Send(Code('\x8b'), {kTarget, 4, 3, 90.5f, -10.25f, 45.0f});
  EXPECT_EQ(Calls(),
            "BeginUpdateStream(1), EnableTransition(1, 1), SetTransitionProperty(1, 1, 3), "
            "SetTransitionProperty(1, 2, 4), SetPanAngle(90.5), SetTiltAngle(-10.25), SetFieldOfView(45), "
            "EndUpdateStream(), Update(0), EnableTransition(1, 0)");
  Aim(kVideo);
  Send(Code('\x8b'), {kTarget, 4, 3, 90.5f, -10.25f, 45.0f});
  EXPECT_EQ(Calls(), "none");
}

// ---- hot spots ----

TEST_F(VRCommandTest, HotSpotsAreEnabledByTheLowByteAndTriggeredByID) {
  Send(FourCC("W00x"), {kTarget, 2, 9, 0x100});
  Send(FourCC("W00x"), {kTarget, 3, static_cast<int32_t>(0x87654321), 1});
  Send(FourCC("W00["), {kTarget, 12});
  // Selector 3 is none the instance knows, and the node has no hot spot 12.
  EXPECT_EQ(Calls(), "EnableHotSpot(2, 9, 0), EnableHotSpot(3, 2271560481, 1) refused, TriggerHotSpot(12) refused");
}

TEST_F(VRCommandTest, VisibleHotSpotsReplaceTheListsItems) {
  List().AddNumberAt(PeloList::kLastPosition, 55);
  Send(FourCC("W00_"), {kTarget, kList});  // the current node's hot spots but the hidden 5
  EXPECT_EQ(ListNumbers(), (std::vector<float>{4, 9, 2}));

  // Without a VR movie the list is still emptied.
  Aim(kVideo);
  Send(FourCC("W00_"), {kTarget, kList});
  EXPECT_TRUE(ListNumbers().empty());

  // A list parameter that names another class leaves everything alone.
  List().AddNumberAt(PeloList::kLastPosition, 1);
  Aim(kVRTrack);
  Send(FourCC("W00_"), {kTarget, kTarget});
  EXPECT_EQ(ListNumbers(), (std::vector<float>{1}));
}

// ---- angles and coordinates ----

TEST_F(VRCommandTest, ConversionsWriteBothResultsOrZeros) {
  struct Case {
    const char* label;
    uint32_t code;
    Parameter first;
    Parameter second;
    float expectedFirst;
    float expectedSecond;
  };
  // The view of 320 x 240 shows 60 degrees across its height around pan 0 and tilt 0; a
  // panorama coordinate (x, y) lies at pan x / 10 and tilt 90 - y / 10.
  const Case cases[] = {
      {"a window point, x first", FourCC("W00\\"), 40, -80, 330, 50},
      {"a panorama coordinate", FourCC("W00]"), 25, 50, 2.5f, 85},
      {"angles to a coordinate, truncated", FourCC("W00^"), 1.27f, 89.67f, 12, 3},
      {"truncation goes toward zero", FourCC("W00^"), 1.27f, 90.33f, 12, -3},
      {"a coordinate that truncates to zero is 0, not -0", FourCC("W00^"), 0.05f, 90.05f, 0, 0},
  };
  // Equal compares -0 with 0 as the same: the sign is checked apart.
  auto negative = [](const std::optional<VariableValue>& value) {
    return value && std::holds_alternative<float>(*value) && std::signbit(std::get<float>(*value));
  };
  int32_t variable = 400;
  for (const Case& c : cases) {
    for (bool withVR : {true, false}) {
      Aim(withVR ? kVRTrack : kVideo);
      const int32_t firstVariable = ++variable;
      const int32_t secondVariable = ++variable;
      Send(c.code, {kTarget, c.first, c.second, firstVariable, secondVariable});
      EXPECT_EQ(Result(firstVariable), VariableValue(withVR ? c.expectedFirst : 0.0f)) << c.label;
      EXPECT_EQ(Result(secondVariable), VariableValue(withVR ? c.expectedSecond : 0.0f)) << c.label;
      EXPECT_EQ(negative(Result(firstVariable)), withVR && std::signbit(c.expectedFirst)) << c.label;
      EXPECT_EQ(negative(Result(secondVariable)), withVR && std::signbit(c.expectedSecond)) << c.label;
    }
  }
  // An instance that cannot convert gives zeros as well.
  Aim(kVRTrack);
  vr->SetViewRect({0, 0, 0, 320});  // a view without height turns no point into angles
  Send(FourCC("W00\\"), {kTarget, 40, -80, 500, 501});
  EXPECT_EQ(Result(500), VariableValue(0.0f));
  EXPECT_EQ(Result(501), VariableValue(0.0f));
}

// ---- nodes and hot spots from the VR atoms ----

// The Hall (7, current) with hot spots 3 "Door", 9 and 12 "Stairs", and the Garden (11)
// without any; the instance holds nothing on node 13, which the world does not list.
class VRNodeTest : public VRCommandTest {
 protected:
  VRNodeTest() {
    inTheHall.emptyNodes = {13};
    vrController.instead = &inTheHall;
  }
  ~VRNodeTest() override { Close(); }

  static std::vector<player::VRNodeDescription> HallAndGarden(int32_t current) {
    return {{7, "Hall", "the way in", current == 7}, {11, "Garden", "", current == 11}};
  }
  static std::vector<player::VRHotSpotDescription> HallsHotSpots() {
    return {{7, 3, "Door", "to the garden", true, true, std::nullopt, FourCC("link")},
            {7, 9, "", "no name", true, true, std::nullopt, FourCC("undf")},
            {7, 12, "Stairs", "", true, true, std::nullopt, FourCC("link")}};
  }

  host_doubles::VRInstanceAskedForNodes inTheHall{HallAndGarden(7), HallsHotSpots(), vrOut};
  host_doubles::VRInstanceAskedForNodes inTheGarden{HallAndGarden(11), HallsHotSpots(), vrOut};
};

struct NodeQuery {
  const char* label;
  char code;
  int32_t argument;
  VariableValue expected;
  VariableValue fallback;  // without a VR movie
};

const NodeQuery kNodeQueries[] = {
    {"node count", 'u', 0, 2.0f, 0.0f},
    {"first node", 'w', 1, 7.0f, 0.0f},
    {"second node", 'w', 2, 11.0f, 0.0f},
    {"node index past the end", 'w', 3, 0.0f, 0.0f},
    {"node index 0", 'w', 0, 0.0f, 0.0f},
    {"negative node index", 'w', -1, 0.0f, 0.0f},
    {"hot spots of a node", 't', 7, 3.0f, 0.0f},
    {"a node without hot spots", 't', 11, 0.0f, 0.0f},
    {"a node that does not exist", 't', 99, 0.0f, 0.0f},
    {"a node whose information is empty", 't', 13, 0.0f, 0.0f},
    {"first hot spot of the current node", 'v', 0, 3.0f, 0.0f},
    {"last hot spot", 'v', 2, 12.0f, 0.0f},
    {"hot spot index equal to the count", 'v', 3, -1.0f, 0.0f},
    {"negative hot spot index", 'v', -1, -1.0f, 0.0f},
    {"huge hot spot index", 'v', std::numeric_limits<int32_t>::max(), -1.0f, 0.0f},
    {"node name", 'r', 11, std::string("Garden"), std::string()},
    {"node comment", 's', 7, std::string("the way in"), std::string()},
    {"a node without a comment", 's', 11, std::string(), std::string()},
    {"name of a node that does not exist", 'r', 99, std::string(), std::string()},
    {"name of a node whose information is empty", 'r', 13, std::string(), std::string()},
    {"hot spot name", 'p', 3, std::string("Door"), std::string()},
    {"hot spot comment", 'q', 3, std::string("to the garden"), std::string()},
    {"a hot spot without a name", 'p', 9, std::string(), std::string()},
    {"a hot spot the current node does not have", 'p', 4, std::string(), std::string()},
};

TEST_F(VRNodeTest, NodesAndHotSpotsAreReadFromTheAtoms) {
  int32_t variable = 600;
  for (const NodeQuery& query : kNodeQueries) {
    Aim(kVRTrack);
    std::vector<Parameter> parameters{kTarget};
    if (query.code != 'u') parameters.emplace_back(query.argument);
    parameters.emplace_back(++variable);
    Send(Code(query.code), parameters);
    EXPECT_EQ(Result(variable), query.expected) << query.label;

    Aim(kVideo);
    parameters.back() = ++variable;
    Send(Code(query.code), parameters);
    EXPECT_EQ(Result(variable), query.fallback) << query.label << " without a VR movie";
  }
}

TEST_F(VRNodeTest, HotSpotNamesAndIDsBelongToTheCurrentNode) {
  inTheHall.nodeIDsAsked.clear();
  Send(FourCC("W00p"), {kTarget, 12, 1});
  Send(FourCC("W00v"), {kTarget, 1, 2});
  EXPECT_EQ(Result(1), VariableValue(std::string("Stairs")));
  EXPECT_EQ(Result(2), VariableValue(9.0f));
  EXPECT_EQ(inTheHall.nodeIDsAsked, (std::vector<int32_t>{0, 0}));

  vrController.instead = &inTheGarden;
  Send(FourCC("W00p"), {kTarget, 12, 3});
  Send(FourCC("W00v"), {kTarget, 0, 4});
  EXPECT_EQ(Result(3), VariableValue(std::string()));
  EXPECT_EQ(Result(4), VariableValue(-1.0f));
}

// ---- hot spot regions ----

TEST_F(VRCommandTest, AHotSpotsRegionIsCopiedIntoTheRegion) {
  constexpr int32_t kRegion = 0x19000001;
  const platform::Region covered(platform::Rect{10, 20, 30, 40});  // hot spot 4's
  Send(FourCC("W00a"), {kTarget, 4, kRegion});
  auto* region = dynamic_cast<PeloRegion*>(Globals().objects.Find(kRegion));
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(platform::EqualRgn(region->Shape(), covered));

  // A hot spot without a region, or a track without a VR movie, leaves the region.
  Send(FourCC("W00a"), {kTarget, 5, kRegion});
  Aim(kVideo);
  Send(FourCC("W00a"), {kTarget, 4, kRegion});
  EXPECT_TRUE(platform::EqualRgn(region->Shape(), covered));
}

// ---- back-buffer images through their commands ----

class BackBufferCommandTest : public VRCommandTest {
 protected:
  static constexpr int32_t kPictureTarget = 0x12000002;
  static constexpr int32_t kRectangle = 0x10000001;
  static constexpr int32_t kDrawingMode = 0x14000001;

  void SetUp() override {
    VRCommandTest::SetUp();
    Send(FourCC("W312"), {kPictureTarget, kVideo});
    Send(FourCC("W111"), {kRectangle, 5, 6, 25, 16});       // left, top, right, bottom
    Send(FourCC("W511"), {kDrawingMode, 32, 100, 200, 300});  // blend, and its op colour
  }
  BackBufferImages* Table() { return static_cast<BackBufferImages*>(Globals().backBufferImages.get()); }
};

TEST_F(BackBufferCommandTest, SlotsTakeTheTrackTheRectangleAndTheDrawingMode) {
  Send(FourCC("W00c"), {3, kTarget, kPictureTarget, kRectangle, kDrawingMode, 1});
  Send(FourCC("W00b"), {4, kTarget, kPictureTarget, kRectangle, kDrawingMode, 120});
  ASSERT_NE(Table(), nullptr);
  const BackBufferImages::Slot& track = Table()->At(3);
  EXPECT_TRUE(track.inUse);
  EXPECT_TRUE(track.showTrack);
  EXPECT_EQ(track.pictureTime, -1);
  EXPECT_EQ(track.track.get(), movie.FindTrack(kVideo));
  EXPECT_EQ(track.destination, (platform::Rect{6, 5, 16, 25}));
  EXPECT_EQ(track.mode, (host::GraphicsMode{32, 100, 200, 300}));
  const BackBufferImages::Slot& picture = Table()->At(4);
  EXPECT_TRUE(picture.inUse);
  EXPECT_EQ(picture.pictureTime, 120);
  EXPECT_NE(vr->Show("backbuffer.area"), "none") << "the imaging procedure is installed";

  Send(FourCC("W00d"), {3, kTarget});
  EXPECT_FALSE(Table()->At(3).inUse);
  EXPECT_TRUE(Table()->At(4).inUse);
}

TEST_F(BackBufferCommandTest, NothingHappensWithoutAllFourObjectsOrAVRMovie) {
  struct Case {
    const char* label;
    std::vector<Parameter> parameters;
  };
  const Case cases[] = {
      {"a slot above 255", {256, kTarget, kPictureTarget, kRectangle, kDrawingMode, 0}},
      {"a rectangle of another class", {1, kTarget, kPictureTarget, kDrawingMode, kDrawingMode, 0}},
      {"a drawing mode of another class", {1, kTarget, kPictureTarget, kRectangle, kRectangle, 0}},
      {"a track Target that names no track", {1, kTarget, 0x12000009, kRectangle, kDrawingMode, 0}},
      {"a VR Target of another class", {1, kRectangle, kPictureTarget, kRectangle, kDrawingMode, 0}},
      {"a VR Target on a track without a VR movie", {1, kPictureTarget, kPictureTarget, kRectangle, kDrawingMode, 0}},
  };
  for (const Case& c : cases) {
    Send(FourCC("W00c"), c.parameters);
    Send(FourCC("W00b"), c.parameters);
    if (Table()) {
      EXPECT_FALSE(Table()->At(1).inUse) << c.label;
    }
  }
  EXPECT_EQ(vr->Show("backbuffer.area"), "none");
}

TEST_F(BackBufferCommandTest, RemovingBeforeAnySlotWasSetMakesNoTable) {
  Send(FourCC("W00d"), {0, kTarget});
  EXPECT_EQ(Table(), nullptr);
}

// ---- new tracks ----

TEST_F(VRCommandTest, NewTrackTakesItsSizeAndPlaceFromTheRectangle) {
  constexpr int32_t kRectangle = 0x10000001;
  Send(FourCC("W111"), {kRectangle, 10, 20, 110, 70});
  Send(FourCC("W00="), {static_cast<int32_t>(FourCC("vide")), kRectangle, 50});
  EXPECT_EQ(Result(50), VariableValue(8.0f)) << "one more than the largest track ID";
  player::PlayerTrack& made = movie.Track(8);
  EXPECT_EQ(made.GetMedia()->Type(), FourCC("vide"));
  EXPECT_EQ(made.Dimensions(), (std::pair<host::Fixed, host::Fixed>{100 << 16, 50 << 16}));
  host::MatrixRecord expected;
  platform::TranslateMatrix(expected, 10 << 16, 20 << 16);
  EXPECT_EQ(made.Matrix(), expected);

  // No Rectangle, or a movie that cannot make the track: 0 and no track.
  Send(FourCC("W00="), {static_cast<int32_t>(FourCC("vide")), kTarget, 51});
  EXPECT_EQ(Result(51), VariableValue(0.0f));
  player::MovieStatement refusing;
  refusing.refusals = player::refusal::kNewTracks;
  movie.Describe(refusing);
  Send(FourCC("W00="), {static_cast<int32_t>(FourCC("vide")), kRectangle, 52});
  EXPECT_EQ(Result(52), VariableValue(0.0f));
  EXPECT_EQ(movie.FindTrack(9), nullptr);
}

}  // namespace
}  // namespace pelo
