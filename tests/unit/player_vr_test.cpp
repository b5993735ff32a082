// The player's VR instance: the world and node atoms it writes, read back by the
// component's own reader, and the viewer state that the VR commands change.

#include "player/model/vr_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "component_fixture.h"
#include "movie/vr_atoms.h"
#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/model/conversions.h"
#include "player/model/movie.h"
#include "player/run/movie_set.h"

namespace pelo::player {
namespace {

using platform::FourCC;

// A NaN compares unequal even to itself, so the cases that feed one in expect a refusal, an empty
// optional or the text "nan", not the value read back.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The hall (current), with three hot spots, and the garden with one.
std::vector<VRNodeDescription> HallAndGarden() {
  // The fields are ID, name, comment and the current flag. The flag is on the second node, so a
  // test that addresses the current node gets node 11, not the first one listed.
  return {{7, "Hall", "the way in", false}, {11, "Garden", "", true}};
}
std::vector<VRHotSpotDescription> HallAndGardenHotSpots() {
  // The fields run node, ID, name, comment, visible, enabled, region, type. ID 3 occurs in both
  // nodes, which shows whether a lookup respects the node. In node 11, spot 5 is invisible but
  // enabled and spot 8 is visible but disabled, so the two flags can be told apart. Many expected
  // strings below depend on these exact flags.
  return {{7, 3, "Door", "to the garden", true, true, platform::Rect{10, 20, 30, 40}, FourCC("link")},
          {11, 3, "Gate", "out", true, true, std::nullopt, FourCC("link")},
          {11, 5, "", "no name", false, true, platform::Rect{0, 0, 5, 5}, FourCC("undf")},
          {11, 8, "Bench", "", true, false, std::nullopt, FourCC("undf")},
          {11, 9, "Tree", "old", true, true, std::nullopt, FourCC("link")}};
}

class VRWorldTest : public testing::Test {
 protected:
  // Declared before `vr`, since members are built in declaration order and the instance's
  // constructor is handed this stream.
  std::ostringstream out;
  PlayerVRInstance vr{HallAndGarden(), HallAndGardenHotSpots(), out};

  // An unknown key turns into a visible text, so a mistyped key fails with a readable difference.
  // Reading "calls" empties the record even through this const method, so each read of that key
  // counts.
  std::string Show(std::string_view key) const { return vr.Show(key).value_or("(no such key)"); }
};

// ---- The atoms, through the component's reader ------------------------------------------

// A field of a leaf found by type and ID under `parent`.
uint32_t Field32(const platform::AtomContainer& container, platform::Atom parent, uint32_t type, int32_t id,
                 size_t offset) {
  platform::Atom atom = container.FindChildByID(parent, type, id);
  std::span<const uint8_t> data = container.Data(atom);
  // Data too short for the field gives a marker instead of a read past the end, so the comparison
  // at the caller fails with a value that is easy to spot.
  return data.size() >= offset + 4 ? platform::LoadBigEndian32(data.data() + offset) : 0xDEADBEEF;
}

// One world that breaks no rule. `currentNode` is checked in three places: the field of the
// world's "vrsc" atom, the node that ID 0 resolves to, and the text shown for "node", which is
// "none" for 0.
struct RoundTripCase {
  const char* name;
  std::vector<VRNodeDescription> nodes;
  std::vector<VRHotSpotDescription> hotSpots;
  int32_t currentNode;  // 0: none
};

TEST(VRWorldAtomsTest, WhatIsDescribedReadsBackThroughTheComponentsReader) {
  // Exactly at the limit, so it must come back uncut; the refusal cases further down use one byte
  // more.
  const std::string longest(PlayerVRInstance::kMaxTextLength, 'x');
  // The strings with embedded bytes are built with an explicit length, because a plain literal
  // would end at its first zero byte and "a\0b\xff" would arrive as "a". The hot spot ID -1 and
  // the node ID -3 check that negative IDs survive; only 0 is reserved among node IDs.
  const RoundTripCase cases[] = {
      {"two nodes, the second current", HallAndGarden(), HallAndGardenHotSpots(), 11},
      {"the first node is current by default", {{4, "A", "", false}, {5, "B", "", false}}, {}, 4},
      {"no nodes", {}, {}, 0},
      {"a node without hot spots, negative IDs", {{-3, "", "", false}}, {}, -3},
      {"bytes of every kind, the longest text",
       {{1, std::string("a\0b\xff", 4), longest, false}},
       {{1, -1, longest, std::string("\r\n", 2), true, true, std::nullopt, 0}},
       1},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    PlayerVRInstance vr(c.nodes, c.hotSpots, out);
    // An empty result means the descriptions break no rule. It is asserted so that a case with a
    // mistake in its own data stops here and not in a confusing comparison later.
    ASSERT_EQ(PlayerVRInstance::CheckWorld(c.nodes, c.hotSpots), std::nullopt);
    std::optional<platform::AtomContainer> world = vr.WorldInformation();
    ASSERT_TRUE(world);
    ASSERT_EQ(vr::NodeCount(*world), static_cast<int32_t>(c.nodes.size()));
    // The field is read as raw unsigned bits, so the expected ID is cast the same way: -3 is
    // compared as 0xFFFFFFFD.
    EXPECT_EQ(Field32(*world, platform::kParentIsContainer, FourCC("vrsc"), 1, 8),
              static_cast<uint32_t>(c.currentNode));
    for (size_t i = 0; i < c.nodes.size(); ++i) {
      const VRNodeDescription& node = c.nodes[i];
      // The reader counts nodes from 1 and the vector from 0, hence the shift by one. The nodes
      // must keep the order of their description.
      EXPECT_EQ(vr::NodeIDAt(*world, static_cast<int32_t>(i + 1)), node.id);
      std::optional<platform::AtomContainer> information = vr.NodeInformation(node.id);
      ASSERT_TRUE(information);
      EXPECT_EQ(vr::NodeName(*information), node.name);
      EXPECT_EQ(vr::NodeComment(*information), node.comment);
      EXPECT_EQ(Field32(*information, platform::kParentIsContainer, FourCC("ndhd"), 1, 4), FourCC("pano"));
      EXPECT_EQ(Field32(*information, platform::kParentIsContainer, FourCC("ndhd"), 1, 8),
                static_cast<uint32_t>(node.id));
      std::vector<int32_t> expectedIDs;
      // Collects the IDs of this node alone, in the order described, because the list the reader
      // returns is compared with its order included.
      for (const VRHotSpotDescription& hotSpot : c.hotSpots) {
        if (hotSpot.node != node.id) continue;
        expectedIDs.push_back(hotSpot.id);
        EXPECT_EQ(vr::HotSpotName(*information, hotSpot.id), hotSpot.name);
        EXPECT_EQ(vr::HotSpotComment(*information, hotSpot.id), hotSpot.comment);
        // The path to a hot spot's data goes through three levels: the "hspa" parent with ID 1, a
        // "hots" atom whose ID is the hot spot's own, and the "hsin" leaf inside it.
        platform::Atom spots = information->FindChildByID(platform::kParentIsContainer, FourCC("hspa"), 1);
        platform::Atom spot = information->FindChildByID(spots, FourCC("hots"), hotSpot.id);
        EXPECT_EQ(Field32(*information, spot, FourCC("hsin"), 1, 4), hotSpot.type);
        // A hot spot without a region is written with an all-zero rectangle, so the atoms alone
        // don't tell it from an empty region; HotSpotRegion() does.
        platform::Rect rect = hotSpot.region.value_or(platform::Rect{});
        // Top and left are two 16-bit halves of one 32-bit read. For the rectangle {10, 20, 30,
        // 40} that is 10 << 16 | 20, or 0x000A0014. Each half goes through uint16_t first, since
        // the sign bits of a negative left would otherwise overwrite top.
        EXPECT_EQ(Field32(*information, spot, FourCC("hsin"), 1, 48),
                  (uint32_t{static_cast<uint16_t>(rect.top)} << 16) | static_cast<uint16_t>(rect.left));
      }
      EXPECT_EQ(vr::HotSpotIDs(*information), expectedIDs);
      EXPECT_EQ(vr::HotSpotCount(*information), static_cast<int32_t>(expectedIDs.size()));
    }
    // Node 0 is the current node; an unknown node has no information.
    std::optional<platform::AtomContainer> current = vr.NodeInformation(0);
    // A world without nodes has no current node, so ID 0 yields nothing there; in the other cases
    // it must resolve.
    ASSERT_EQ(current.has_value(), c.currentNode != 0);
    if (current) {
      EXPECT_EQ(Field32(*current, platform::kParentIsContainer, FourCC("ndhd"), 1, 8),
                static_cast<uint32_t>(c.currentNode));
    }
    EXPECT_EQ(vr.NodeInformation(12345), std::nullopt);
    EXPECT_EQ(vr.Show("node"), c.currentNode ? std::to_string(c.currentNode) : "none");
  }
}

// ---- Descriptions the world refuses -----------------------------------------------------

struct RefusedWorldCase {
  // A world that breaks a rule. CheckWorld() names the problem, while the constructor still builds
  // an instance from what can be kept, so each case holds both the message and the remains.
  const char* name;
  std::vector<VRNodeDescription> nodes;
  std::vector<VRHotSpotDescription> hotSpots;
  std::string problem;
  std::vector<int32_t> keptNodes;
  // Read from node 1, so each case has to keep a node with that ID; the test asserts that it
  // exists.
  std::vector<int32_t> keptHotSpotsOfNode1;
};

// IDs start at 1 because 0 is refused as a node ID, so asking for one node over the bound breaks
// that one rule and no other.
std::vector<VRNodeDescription> NumberedNodes(size_t count) {
  std::vector<VRNodeDescription> nodes;
  for (size_t i = 1; i <= count; ++i) nodes.push_back({static_cast<int32_t>(i), "", "", false});
  return nodes;
}

// Visibility, enabling, region and type stay at the defaults of the description, as the cases that
// use this look at IDs and comments only.
VRHotSpotDescription Spot(int32_t node, int32_t id, std::string comment = {}) {
  VRHotSpotDescription hotSpot;
  hotSpot.node = node;
  hotSpot.id = id;
  hotSpot.comment = std::move(comment);
  return hotSpot;
}

// The spots all belong to node 1, so a case must describe that node or they would be refused for
// lacking it.
std::vector<VRHotSpotDescription> NumberedHotSpots(size_t count) {
  std::vector<VRHotSpotDescription> hotSpots;
  for (size_t i = 1; i <= count; ++i) hotSpots.push_back(Spot(1, static_cast<int32_t>(i)));
  return hotSpots;
}

// Both ends are included: Range(1, 256) holds 256 IDs.
std::vector<int32_t> Range(int32_t first, int32_t last) {
  std::vector<int32_t> ids;
  for (int32_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// What is left out depends on the rule. A repeated ID, a node ID of 0, a hot spot of an
// undescribed node and entries over the bound are dropped, whereas a text that is too long or a
// second current flag leaves the entry in place.
TEST(VRWorldAtomsTest, DescriptionsPastTheBoundsAreRefusedAndLeftOut) {
  const std::string tooLong(PlayerVRInstance::kMaxTextLength + 1, 'y');
  // The expected messages and the ends of the ranges spell out 256, 1024 and 4096, so changing one
  // of the instance's limits means changing them here as well.
  const RefusedWorldCase cases[] = {
      {"node ID 0", {{0, "", "", false}, {1, "", "", false}}, {}, "node ID 0 stands for the current node", {1}, {}},
      {"a node twice", {{1, "first", "", false}, {1, "second", "", false}}, {}, "node 1 is described twice", {1}, {}},
      {"two current nodes",
       {{1, "", "", false}, {2, "", "", true}, {3, "", "", true}},
       {},
       "more than one node is current",
       {1, 2, 3},
       {}},
      {"too many nodes", NumberedNodes(PlayerVRInstance::kMaxNodes + 1), {}, "a vr track has at most 256 nodes",
       Range(1, 256), {}},
      {"a name too long", {{1, tooLong, "", false}}, {}, "the name of node 1 has more than 4096 bytes", {1}, {}},
      {"a hot spot of no node",
       {{1, "", "", false}},
       {Spot(2, 1), Spot(1, 4)},
       "hot spot 1 of node 2: the track has no such node",
       {1},
       {4}},
      {"a hot spot twice in one node",
       {{1, "", "", false}},
       {Spot(1, 4), Spot(1, 4), Spot(1, 5)},
       "hot spot 4 of node 1 is described twice",
       {1},
       {4, 5}},
      {"too many hot spots", {{1, "", "", false}}, NumberedHotSpots(PlayerVRInstance::kMaxHotSpots + 1),
       "a vr track has at most 1024 hot spots", {1}, Range(1, 1024)},
      {"a hot spot comment too long",
       {{1, "", "", false}},
       {Spot(1, 4, tooLong)},
       "the comment of hot spot 4 of node 1 has more than 4096 bytes",
       {1},
       {4}},
  };
  for (const RefusedWorldCase& c : cases) {
    SCOPED_TRACE(c.name);
    // CheckWorld() returns an optional, and an empty one is unequal to any string, so a world
    // wrongly accepted fails here too.
    EXPECT_EQ(PlayerVRInstance::CheckWorld(c.nodes, c.hotSpots), c.problem);
    std::ostringstream out;
    PlayerVRInstance vr(c.nodes, c.hotSpots, out);
    platform::AtomContainer world = *vr.WorldInformation();
    std::vector<int32_t> kept;
    // Counts from 1 up to and including the node count, as the reader's indexes start at 1.
    for (int32_t i = 1; i <= vr::NodeCount(world); ++i) kept.push_back(vr::NodeIDAt(world, i));
    EXPECT_EQ(kept, c.keptNodes);
    std::optional<platform::AtomContainer> first = vr.NodeInformation(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(vr::HotSpotIDs(*first), c.keptHotSpotsOfNode1);
  }
}

// The second description of node 1 is dropped whole, its current flag included. Had the flag been
// taken from it, node 1 would be current; instead the first flag among the kept nodes decides,
// which is that of node 2 and not of node 3.
TEST(VRWorldAtomsTest, TheFirstOfRepeatedDescriptionsWinsAndLongTextsAreCut) {
  std::ostringstream out;
  const std::string tooLong(PlayerVRInstance::kMaxTextLength + 10, 'z');
  PlayerVRInstance vr({{1, "first", tooLong, false}, {1, "second", "", true}, {2, "", "", true}, {3, "", "", true}},
                      {}, out);
  EXPECT_EQ(vr::NodeName(*vr.NodeInformation(1)), "first");
  EXPECT_EQ(vr::NodeComment(*vr.NodeInformation(1)), tooLong.substr(0, PlayerVRInstance::kMaxTextLength));
  EXPECT_EQ(vr.Show("node"), "2");
}

// ---- Properties -------------------------------------------------------------------------

struct InteractionCase {
  // One write and the read after it. `after` is empty where the property can't be read as an
  // integer at all, which differs from a refused write that leaves an old value behind.
  uint32_t property;
  int32_t value;
  bool accepted;
  std::optional<int32_t> after;
};

TEST_F(VRWorldTest, InteractionPropertiesStartAtTheFallbacksAndKeepTheirWidths) {
  // Read before any write, because the cases below change the same instance.
  const std::pair<uint32_t, int32_t> defaults[] = {{1, 2}, {2, 30}, {3, 5}, {4, 5}, {101, 0}, {103, 2}};
  for (auto [property, value] : defaults) EXPECT_EQ(vr.GetInteractionInteger(property), value) << property;
  EXPECT_EQ(vr.GetInteractionFloat(102), 180.0f);

  // The cases run in order on one instance. Property 1 keeps the low 16 bits without a sign, so
  // 0x12345 becomes 0x2345 and -1 becomes 0xFFFF, while property 2 keeps its sign. Property 101
  // tests for nonzero and doesn't cut: 0x100 has a zero low byte and still reads back as 1.
  const InteractionCase cases[] = {
      {1, 7, true, 7},
      {1, 0x12345, true, 0x2345},  // a 16-bit value
      {1, -1, true, 0xFFFF},
      {2, -40, true, -40},
      {101, 0x100, true, 1},  // a boolean
      {101, 0, true, 0},
      {103, 1, true, 1},
      {102, 5, false, std::nullopt},  // a float property
      {0, 1, false, std::nullopt},
      {105, 1, false, std::nullopt},
  };
  for (const InteractionCase& c : cases) {
    EXPECT_EQ(vr.SetInteractionInteger(c.property, c.value), c.accepted) << c.property << " " << c.value;
    EXPECT_EQ(vr.GetInteractionInteger(c.property), c.after) << c.property << " " << c.value;
  }
  // The last value written to property 1 was -1, so the text also shows it as an unsigned 16-bit
  // number.
  EXPECT_EQ(Show("interaction.1"), "65535");

  // The refused NaN must leave 90.5 in place. That value has an exact binary form, so it can be
  // compared for equality.
  EXPECT_TRUE(vr.SetInteractionFloat(102, 90.5f));
  EXPECT_FALSE(vr.SetInteractionFloat(102, kNaN));
  EXPECT_FALSE(vr.SetInteractionFloat(3, 1.0f));
  EXPECT_EQ(vr.GetInteractionFloat(102), 90.5f);
  EXPECT_EQ(vr.GetInteractionFloat(3), std::nullopt);
  EXPECT_EQ(Show("interaction.102"), "90.5");
}

// One write in a sequence. The two `After` fields are property 1 of modes 1 and 2, read after each
// step, so a write that lands in the wrong mode shows up even when its return value is right.
struct ImagingCase {
  const char* name;
  int32_t mode;
  uint32_t property;
  int32_t value;
  bool accepted;
  int32_t staticAfter;
  int32_t motionAfter;
};

TEST_F(VRWorldTest, ImagingPropertiesBelongToAModeAndTheCurrentModeFollowsTheUpdateStream) {
  EXPECT_EQ(vr.GetImagingProperty(1, 2), 0x300);
  EXPECT_EQ(vr.GetImagingProperty(2, 2), 0x200);
  // In a write, mode 0 means whichever mode is current and 100 means every mode. Each row builds
  // on the rows before it, so moving one changes the expected values of those that follow. A
  // refused row repeats the values of the row above.
  const ImagingCase cases[] = {
      {"static", 1, 1, 0, true, 0, 1},
      {"motion", 2, 1, 2, true, 0, 2},
      {"current is static", 0, 1, 1, true, 1, 2},
      {"all modes", 100, 2, 0x3FF, true, 1, 2},  // quality: shown below
      {"unknown mode", 3, 1, 7, false, 1, 2},
      {"unknown property", 1, 4, 7, false, 1, 2},
      {"the current mode is read only", 1, 100, 2, false, 1, 2},
  };
  for (const ImagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vr.SetImagingProperty(c.mode, c.property, c.value), c.accepted);
    EXPECT_EQ(vr.GetImagingProperty(1, 1), c.staticAfter);
    EXPECT_EQ(vr.GetImagingProperty(2, 1), c.motionAfter);
  }
  // Mode 100 works for writing only; a read through it yields nothing, even for a property that
  // exists.
  EXPECT_EQ(vr.GetImagingProperty(100, 1), std::nullopt);
  EXPECT_EQ(vr.GetImagingProperty(1, 4), std::nullopt);
  // 1023 is the 0x3FF written through mode 100, seen here in mode 2 to prove that the write
  // reached beyond the current mode.
  EXPECT_EQ(Show("imaging.2.2"), "1023");

  EXPECT_EQ(vr.GetImagingProperty(0, 100), 1);
  // The argument becomes the current mode for as long as the stream is open, which redirects reads
  // and writes through mode 0.
  ASSERT_TRUE(vr.BeginUpdateStream(2));
  EXPECT_EQ(vr.GetImagingProperty(0, 100), 2);
  EXPECT_EQ(vr.GetImagingProperty(0, 1), 2);  // the motion mode's
  // Written through mode 0 while the motion stream is open, so mode 2 changes to 0 and mode 1
  // keeps its 1.
  EXPECT_TRUE(vr.SetImagingProperty(0, 3, 0));
  EXPECT_EQ(vr.GetImagingProperty(2, 3), 0);
  EXPECT_EQ(vr.GetImagingProperty(1, 3), 1);
  EXPECT_FALSE(vr.BeginUpdateStream(1));  // one stream at a time
  // The refused second BeginUpdateStream() left the first stream open, so exactly one end
  // succeeds. After it the current mode is 1 again.
  EXPECT_TRUE(vr.EndUpdateStream());
  EXPECT_FALSE(vr.EndUpdateStream());
  EXPECT_EQ(vr.GetImagingProperty(0, 100), 1);
}

// ---- The view -------------------------------------------------------------------------

struct ConstraintCase {
  // A constraint to set, then an angle to set within it. Kind 0 is pan, 1 is tilt and 2 is field
  // of view. After a refusal, `range` is the range that was in force before.
  const char* name;
  uint16_t kind;
  float minimum;
  float maximum;
  bool accepted;
  std::string range;  // as shown afterwards
  float angle;        // then set
  float after;        // and read back
};

TEST_F(VRWorldTest, AnglesStayWithinTheirConstraints) {
  // Pan is taken around the circle before it is limited: 400 becomes 40, which lies in 30..90, and
  // 350 is 40 degrees from 30 but 100 from 90, so it goes to 30. In -30..30 the same 350 is read
  // as -10. Tilt and field of view are plain clamps. The range 95..120 is refused because it lies
  // wholly above the pole at 90.
  const ConstraintCase cases[] = {
      {"pan wraps round the full circle", 0, 0, 360, true, "0,360", -90, 270},
      {"pan of a full turn is its first turn", 0, 0, 360, true, "0,360", 720, 0},
      {"pan within a partial range", 0, 30, 90, true, "30,90", 400, 40},
      {"pan past the maximum goes to it", 0, 30, 90, true, "30,90", 120, 90},
      {"pan nearer the minimum around the circle", 0, 30, 90, true, "30,90", 350, 30},
      {"a range across 0", 0, -30, 30, true, "-30,30", 350, -10},
      {"tilt clamped", 1, -20, 45, true, "-20,45", 60, 45},
      {"tilt limits are cut to the poles", 1, -120, 120, true, "-90,90", -100, -90},
      {"tilt beyond a pole is refused", 1, 95, 120, false, "-90,90", 10, 10},
      {"field of view clamped", 2, 10, 50, true, "10,50", 5, 10},
      {"field of view limits cut to 1..180", 2, -5, 500, true, "1,180", 0.5f, 1},
      {"minimum above maximum", 2, 50, 10, false, "1,180", 170, 170},
      {"not a number", 0, kNaN, 10, false, "0,360", 10, 10},
      {"an infinity", 1, -kInfinity, 10, false, "-90,90", 20, 20},
      {"unknown kind", 4, 0, 10, false, "", 0, 0},
  };
  for (const ConstraintCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Only pan starts afresh in each of its cases. Tilt and field of view carry their range over,
    // so a refused row expects the range left by the last accepted row of its kind, such as
    // "-90,90"; reordering the rows breaks that.
    if (c.kind == 0) {
      ASSERT_TRUE(vr.SetConstraints(0, 0, 360));
    }
    EXPECT_EQ(vr.SetConstraints(c.kind, c.minimum, c.maximum), c.accepted);
    // No angle setter goes with a kind above 2, so for those only the refusal is checked.
    if (c.kind > 2) continue;
    EXPECT_EQ(Show("constraint." + std::to_string(c.kind)), c.range);
    const char* key = c.kind == 0 ? "pan" : c.kind == 1 ? "tilt" : "fov";
    // The setters report true for a finite angle even when they limit it; false is kept for values
    // that aren't finite.
    bool set = c.kind == 0   ? vr.SetPanAngle(c.angle)
               : c.kind == 1 ? vr.SetTiltAngle(c.angle)
                             : vr.SetFieldOfView(c.angle);
    EXPECT_TRUE(set);
    EXPECT_EQ(Show(key), FormatFloat(c.after));
  }
}

TEST_F(VRWorldTest, AConstraintMovesTheViewAtOnceAndBadAnglesChangeNothing) {
  ASSERT_TRUE(vr.SetPanAngle(200));
  ASSERT_TRUE(vr.SetTiltAngle(-60));
  ASSERT_TRUE(vr.SetFieldOfView(100));
  // The constraint itself moves the view, without another call to a setter: pan 200 is 20 degrees
  // from 180 and 160 from 0, so it goes to 180.
  EXPECT_TRUE(vr.SetConstraints(0, 0, 180));
  EXPECT_TRUE(vr.SetConstraints(1, -30, 30));
  EXPECT_TRUE(vr.SetConstraints(2, 20, 80));
  EXPECT_EQ(Show("pan"), "180");
  EXPECT_EQ(Show("tilt"), "-30");
  EXPECT_EQ(Show("fov"), "80");
  // Unlike a finite angle out of range, which is moved to a limit, these are refused and the view
  // stays where the constraints put it.
  EXPECT_FALSE(vr.SetPanAngle(kNaN));
  EXPECT_FALSE(vr.SetTiltAngle(kInfinity));
  EXPECT_FALSE(vr.SetFieldOfView(-kInfinity));
  EXPECT_EQ(Show("pan"), "180");
  EXPECT_EQ(Show("tilt"), "-30");
  EXPECT_EQ(Show("fov"), "80");
}

// Serves both directions: `first` and `second` are x and y in one table and pan and tilt in the
// other. An empty `expected` means that the input is refused.
struct ConversionCase {
  const char* name;
  float first;
  float second;
  std::optional<std::pair<float, float>> expected;
};

TEST_F(VRWorldTest, PanoramaCoordinatesAndAnglesConvertLinearly) {
  // The panorama is 3600 by 1800, ten units to a degree: pan is x / 10 and tilt is 90 - y / 10.
  // Nothing is wrapped or clamped this way, so (-100, 2000) gives -10 and -110.
  const ConversionCase toAngles[] = {
      {"the top-left corner", 0, 0, std::pair{0.0f, 90.0f}},
      {"the centre", 1800, 900, std::pair{180.0f, 0.0f}},
      {"the right edge stays at 360", 3600, 1800, std::pair{360.0f, -90.0f}},
      {"beyond the image", -100, 2000, std::pair{-10.0f, -110.0f}},
      {"not a number", kNaN, 0, std::nullopt},
  };
  for (const ConversionCase& c : toAngles) EXPECT_EQ(vr.CoordToAngles(c.first, c.second), c.expected) << c.name;
  // The way back wraps pan into the circle first: -10 becomes 350 and then 3500. A pan of 360
  // becomes 0, so the right edge doesn't survive a round trip: x of 3600 gives 360 degrees, which
  // gives x of 0.
  const ConversionCase toCoordinates[] = {
      {"the view's start", 0, 0, std::pair{0.0f, 900.0f}},
      {"pan into the circle", -10, 45, std::pair{3500.0f, 450.0f}},
      {"a full turn", 360, -90, std::pair{0.0f, 1800.0f}},
      {"an infinity", 0, kInfinity, std::nullopt},
  };
  for (const ConversionCase& c : toCoordinates) EXPECT_EQ(vr.AnglesToCoord(c.first, c.second), c.expected) << c.name;
}

TEST_F(VRWorldTest, AWindowPointLiesInTheViewAroundTheCurrentAngles) {
  ASSERT_TRUE(vr.SetPanAngle(10));
  ASSERT_TRUE(vr.SetTiltAngle(20));
  ASSERT_TRUE(vr.SetFieldOfView(60));  // over the 240 rows of the view: 0.25 degrees a pixel
  // Points are written vertical first, so {120, 160} is row 120 and column 160.
  struct PointCase {
    platform::Point point;
    std::pair<float, float> angles;
  };
  // At 0.25 degrees a pixel the view reaches 30 degrees up and down and, over its 320 columns, 40
  // to each side. The top-left corner is therefore pan 10 - 40 = -30, wrapped to 330, and tilt 20
  // + 30 = 50.
  const PointCase cases[] = {
      {{120, 160}, {10, 20}},     // the centre
      {{0, 0}, {330, 50}},        // the top-left corner, pan round the circle
      {{240, 320}, {50, -10}},    // the bottom-right corner
      {{-32768, 160}, {10, 90}},  // no further than the pole
  };
  for (const PointCase& c : cases)
    EXPECT_EQ(vr.PointToAngles(c.point), c.angles) << c.point.h << "," << c.point.v;
  // The scale is the field of view divided by the number of rows, so a view without rows has no
  // scale and the conversion yields nothing.
  vr.SetViewRect({100, 100, 100, 300});  // no rows
  EXPECT_EQ(vr.PointToAngles({100, 100}), std::nullopt);
}

// ---- Hot spots --------------------------------------------------------------------------

struct EnableCase {
  // Selector 0 matches `value` with an ID, 1 with a type, and 2 takes every hot spot of the
  // current node. `selected` is the expected return value: whether anything matched.
  const char* name;
  uint32_t selector;
  uint32_t value;
  bool enable;
  bool selected;
  std::string enabledAfter;
};

TEST_F(VRWorldTest, HotSpotsAreEnabledByIDTypeOrAllInTheCurrentNode) {
  EXPECT_EQ(Show("hotspots.enabled"), "3 5 9");
  // Rows build on each other. Two spots of node 11 have the type "undf", 5 and 8; as 5 is already
  // on, enabling the type adds only 8. Selector 2 ignores its value, as 0 and 12345 show.
  const EnableCase cases[] = {
      {"by ID", 0, 9, false, true, "3 5"},
      {"by an ID of another node only", 0, 7, false, false, "3 5"},
      {"by type", 1, FourCC("undf"), true, true, "3 5 8"},
      {"by a type none has", 1, FourCC("url "), false, false, "3 5 8"},
      {"all off", 2, 0, false, true, "none"},
      {"all on", 2, 12345, true, true, "3 5 8 9"},
      {"an unknown selector", 3, 3, false, false, "3 5 8 9"},
  };
  for (const EnableCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vr.EnableHotSpot(c.selector, c.value, c.enable), c.selected);
    EXPECT_EQ(Show("hotspots.enabled"), c.enabledAfter);
  }
}

TEST_F(VRWorldTest, OnlyEnabledHotSpotsTriggerAndOnlyVisibleEnabledOnesAreListed) {
  EXPECT_EQ(vr.VisibleHotSpots(), (std::vector<int32_t>{3, 9}));  // 5 is invisible, 8 disabled
  EXPECT_EQ(Show("hotspots.visible"), "3 9");
  EXPECT_TRUE(vr.TriggerHotSpot(9));
  EXPECT_FALSE(vr.TriggerHotSpot(8));   // disabled
  EXPECT_FALSE(vr.TriggerHotSpot(77));  // no such hot spot
  EXPECT_TRUE(vr.TriggerHotSpot(5));    // invisible, but enabled
  // Only a trigger that succeeds writes a line, so the two refused calls leave no trace in the
  // output.
  EXPECT_EQ(out.str(), "vr hotspot 9 triggered\nvr hotspot 5 triggered\n");
  // Disabling a spot also takes it off the visible list, although its visible flag is still set.
  ASSERT_TRUE(vr.EnableHotSpot(0, 3, false));
  EXPECT_EQ(vr.VisibleHotSpots(), (std::vector<int32_t>{9}));

  std::optional<platform::Region> region = vr.HotSpotRegion(5);
  ASSERT_TRUE(region);
  EXPECT_EQ(platform::GetRegionBounds(*region), (platform::Rect{0, 0, 5, 5}));
  EXPECT_EQ(vr.HotSpotRegion(9), std::nullopt);  // described without a region
  EXPECT_EQ(vr.HotSpotRegion(4), std::nullopt);

  // Without a current node each hot spot call has to cope with an empty list. Even the selector
  // for all spots returns false, because it selected none.
  std::ostringstream none;
  PlayerVRInstance empty({}, {}, none);
  EXPECT_TRUE(empty.VisibleHotSpots().empty());
  EXPECT_FALSE(empty.TriggerHotSpot(1));
  EXPECT_FALSE(empty.EnableHotSpot(2, 0, true));
  EXPECT_EQ(empty.Show("hotspots.enabled"), "none");
}

// ---- Calls and the back buffer ----------------------------------------------------------

TEST_F(VRWorldTest, CallsAreShownInOrderOnceAndTheRecordIsBounded) {
  EXPECT_EQ(Show("calls"), "none");
  // The record takes refused calls as well and marks them, so a test can see what was attempted.
  // Update() accepts 0, 1 and 2 and refuses 7.
  vr.SetPanAngle(1.5f);
  vr.SetTiltAngle(kNaN);
  vr.Update(7);
  EXPECT_EQ(Show("calls"), "SetPanAngle(1.5), SetTiltAngle(nan) refused, Update(7) refused");
  EXPECT_EQ(Show("calls"), "none");
  // Three calls too many push out the three oldest, Update(0) to Update(2), so the kept part
  // starts at Update(0) again. The ending expected below, Update(2) and then Update(0), holds only
  // while kMaxRecordedCalls leaves a remainder of 1 when divided by 3.
  for (size_t i = 0; i < PlayerVRInstance::kMaxRecordedCalls + 3; ++i) vr.Update(static_cast<int32_t>(i % 3));
  std::string shown = Show("calls");
  EXPECT_TRUE(shown.starts_with("... 3 earlier, Update(0), Update(1), ")) << shown.substr(0, 60);
  EXPECT_TRUE(shown.ends_with(", Update(2), Update(0)"));
  // Counts separators, not calls. The note about earlier calls has a separator after it, so that
  // note and N calls have N separators between them. This works because Update() has one argument
  // and so no comma of its own.
  size_t entries = 0;
  for (size_t at = shown.find(", "); at != std::string::npos; at = shown.find(", ", at + 1)) ++entries;
  EXPECT_EQ(entries, PlayerVRInstance::kMaxRecordedCalls);
}

// Keeps the flags of each paint and returns 0 for no flags and 1 otherwise, so the "out=" in the
// output can be told from a copy of the "in=" flags.
class RecordingPainter : public host::BackBufferPainter {
 public:
  uint32_t PaintBackBuffer(uint32_t flagsIn, host::Port& backBuffer) override {
    flags.push_back(flagsIn);
    origin = backBuffer.Origin();
    return flagsIn == 0 ? 0 : 1;
  }
  std::vector<uint32_t> flags;
  std::optional<platform::Point> origin;
};

TEST_F(VRWorldTest, ThePainterInstalledLastIsCalledWithTheFlagsOfThePaint) {
  RecordingPainter first;
  RecordingPainter second;
  // Painting with no painter installed is allowed and still writes its line, which is the first
  // one expected below.
  vr.PaintBackBuffer(true, false);
  EXPECT_TRUE(vr.InstallBackBufferImaging({350, 10, 20, 5, 11}, &first));
  EXPECT_TRUE(vr.InstallBackBufferImaging({1.5f, -2, 3, 4, 15}, &second));
  // Both refusals, for a missing painter and for an area that isn't finite, must leave the second
  // painter and its area as they were.
  EXPECT_FALSE(vr.InstallBackBufferImaging({0, 0, 0, 0, 1}, nullptr));
  EXPECT_FALSE(vr.InstallBackBufferImaging({kNaN, 0, 0, 0, 1}, &first));
  EXPECT_EQ(Show("backbuffer.area"), "pan=1.5 tilt=-2 width=3 height=4 flags=15");
  // The first argument gives flag 1 and the second flag 2, so the four paints pass 1, 2, 3 and 0.
  // The painter is called even when no flag is set.
  vr.PaintBackBuffer(true, false);
  vr.PaintBackBuffer(false, true);
  vr.PaintBackBuffer(true, true);
  vr.PaintBackBuffer(false, false);
  EXPECT_TRUE(first.flags.empty());
  EXPECT_EQ(second.flags, (std::vector<uint32_t>{1, 2, 3, 0}));
  EXPECT_EQ(second.origin, (platform::Point{0, 0}));
  // A refresh is only recorded as a call; it doesn't paint, so the painter's count stays at four
  // and no line is written.
  vr.RefreshBackBuffer();
  vr.RemoveBackBufferImaging();
  vr.PaintBackBuffer(true, true);
  EXPECT_EQ(second.flags.size(), 4u);
  EXPECT_EQ(Show("backbuffer.area"), "none");
  EXPECT_EQ(out.str(),
            "vr backbuffer paint in=1: none installed\n"
            "vr backbuffer paint in=1 out=1\n"
            "vr backbuffer paint in=2 out=1\n"
            "vr backbuffer paint in=3 out=1\n"
            "vr backbuffer paint in=0 out=0\n"
            "vr backbuffer paint in=3: none installed\n");
  // Installing, refreshing and removing go into the record, refused or not. Paints don't: they
  // appear only in the output stream.
  EXPECT_EQ(Show("calls"),
            "InstallBackBufferImaging(350, 10, 20, 5, 11), InstallBackBufferImaging(1.5, -2, 3, 4, 15), "
            "InstallBackBufferImaging(0, 0, 0, 0, 1) refused, InstallBackBufferImaging(nan, 0, 0, 0, 1) refused, "
            "RefreshBackBuffer(), RemoveBackBufferImaging()");
}

TEST_F(VRWorldTest, APainterThatGoesIsNeverCalledAgain) {
  auto going = std::make_unique<RecordingPainter>();
  RecordingPainter other;
  ASSERT_TRUE(vr.InstallBackBufferImaging({0, 0, 10, 10, 1}, going.get()));
  vr.ForgetPainter(&other);  // not the one installed: nothing changes
  EXPECT_EQ(Show("backbuffer.area"), "pan=0 tilt=0 width=10 height=10 flags=1");
  // The instance holds a plain pointer, so it has to be told before the painter is destroyed; with
  // these two steps swapped it would keep a dangling pointer. Forgetting clears the area along
  // with the painter.
  vr.ForgetPainter(going.get());
  going.reset();
  vr.PaintBackBuffer(true, false);
  EXPECT_EQ(Show("backbuffer.area"), "none");
  EXPECT_EQ(out.str(), "vr backbuffer paint in=1: none installed\n");
}

TEST(VRWorldShowTest, OnlyTheDocumentedKeysAreKeys) {
  const char* keys[] = {"pan", "tilt", "fov", "node", "calls", "hotspots.enabled", "hotspots.visible",
                        "backbuffer.area", "interaction.1", "interaction.4", "interaction.101", "interaction.102",
                        "interaction.103", "imaging.1.1", "imaging.2.3", "constraint.0", "constraint.2",
                        "transition.1", "transition.1.1", "transition.1.2"};
  // Keys match exactly: no other case, no trailing space, no leading zero. Some values can be read
  // through the getters but have no key, such as the current imaging mode 0 and property 100.
  const char* notKeys[] = {"", "Pan", "pan ", "interaction.5", "interaction.01", "imaging.0.1", "imaging.1.100",
                           "imaging.3.1", "constraint.3", "constraint.4", "transition.2", "transition.1.3",
                           "hotspots", "backbuffer"};
  std::ostringstream out;
  // An empty world is enough, since whether a key exists doesn't depend on nodes or hot spots.
  // IsShowKey() and Show() are checked together so that the two can't drift apart.
  PlayerVRInstance vr({}, {}, out);
  for (const char* key : keys) {
    EXPECT_TRUE(PlayerVRInstance::IsShowKey(key)) << key;
    EXPECT_TRUE(vr.Show(key).has_value()) << key;
  }
  for (const char* key : notKeys) {
    EXPECT_FALSE(PlayerVRInstance::IsShowKey(key)) << key;
    EXPECT_EQ(vr.Show(key), std::nullopt) << key;
  }
}

// ---- Through the component's VR commands ------------------------------------------------

// The fixture's movie with a movie track as track 2, playing a movie whose VR track is
// the Hall and the Garden.
class PlayerVRCommandTest : public component_testing::ComponentFixture {
 protected:
  // The target that the commands below pass as their first argument; SetUp() ties it to track 2
  // before a test sends anything.
  static constexpr int32_t kTarget = 0x12000001;

  // Builds the whole child movie while `vr` is being initialised. DescribeWorld() uses `movies`
  // and `vrOut`, so both have to be declared above `vr`.
  PlayerVRCommandTest() : vr(DescribeWorld()) {}

  void SetUp() override {
    ComponentFixture::SetUp();
    Send(FourCC("W312"), {kTarget, 2});  // the target names the movie track
  }

  PlayerVRInstance& DescribeWorld() {
    // The track is added to the fixture's own movie, and the movie it plays is created in
    // `movies`, which therefore has to live as long as the reference kept in `vr`.
    PlayerMovie& child = *movies.AddPlayed(movie.AddTrack({2, TrackKind::kMovie, {}, {}, std::nullopt}));
    VRTrackMedia& world = *child.AddTrack({1, TrackKind::kVR, "panorama", {}, std::nullopt}).VR();
    // The leading 1 in each statement is the ID of the VR track added just above. All nodes and
    // hot spots go in before EndDescription(), and the instance is fetched only after it.
    for (const VRNodeDescription& node : HallAndGarden())
      world.AddNode({1, node.id, node.name, node.comment, node.current});
    for (const VRHotSpotDescription& spot : HallAndGardenHotSpots())
      world.AddHotSpot({1, spot.node, spot.id, spot.name, spot.comment, spot.visible, spot.enabled, spot.region,
                        spot.type});
    child.EndDescription(vrOut);
    return *world.Instance();
  }

  std::ostringstream vrOut;
  MovieSet movies{vrOut, nullptr};
  PlayerVRInstance& vr;
};

TEST_F(PlayerVRCommandTest, SwingToMakesItsCallsInOrderAndLeavesTheView) {
  // Describing the world and naming the target must not have recorded any call, or the exact list
  // below would start with something else.
  ASSERT_EQ(vr.Show("calls"), "none");
  // After the target come 2 and 5, which end up as transition properties 2 and 1, and then pan,
  // tilt and field of view. The angles are set inside one update stream and shown by a single
  // Update(0), with the transition switched on before and off after.
  Send(FourCC("W00\x8b"), {kTarget, 2, 5, 90.0f, 10.0f, 45.0f});
  EXPECT_EQ(vr.Show("calls"),
            "BeginUpdateStream(1), EnableTransition(1, 1), SetTransitionProperty(1, 1, 5), "
            "SetTransitionProperty(1, 2, 2), SetPanAngle(90), SetTiltAngle(10), SetFieldOfView(45), "
            "EndUpdateStream(), Update(0), EnableTransition(1, 0)");
  EXPECT_EQ(vr.Show("pan"), "90");
  EXPECT_EQ(vr.Show("tilt"), "10");
  EXPECT_EQ(vr.Show("fov"), "45");
  // The transition is off again, but its two properties keep their values.
  EXPECT_EQ(vr.Show("transition.1"), "0");
  EXPECT_EQ(vr.Show("transition.1.1"), "5");
  EXPECT_EQ(vr.Show("transition.1.2"), "2");
}

TEST_F(PlayerVRCommandTest, TheCommandsReadTheWorldAndTheHotSpots) {
  // Where a command has a result, its last arguments are the numbers of the variables that receive
  // it. Node indexes count from 1, so 2 is node 11, but hot spot indexes count from 0: in 3, 5, 8,
  // 9 index 2 is 8. Spot 3 of the current node is "Gate", not the "Door" of node 7.
  Send(FourCC("W00u"), {kTarget, 1});                  // GetNodeCount
  Send(FourCC("W00w"), {kTarget, 2, 2});               // GetNodeID of the second node
  Send(FourCC("W00r"), {kTarget, 7, 3});               // GetNodeName of node 7
  Send(FourCC("W00p"), {kTarget, 3, 4});               // GetHotSpotName of 3 in the current node
  Send(FourCC("W00v"), {kTarget, 2, 5});               // GetHotSpotID at index 2
  Send(FourCC("W00t"), {kTarget, 7, 6});               // GetHotSpotCount of node 7
  Send(FourCC("W00^"), {kTarget, -10.0f, 45.0f, 7, 8});  // AnglesToCoord
  Send(FourCC("W00x"), {kTarget, 0, 9, 0});            // EnableHotSpot: 9 off
  Send(FourCC("W00["), {kTarget, 9});                  // TriggerHotSpot: disabled now
  Send(FourCC("W00["), {kTarget, 3});
  // Numbers arrive in variables as floats, whole IDs and counts included, so the expected values
  // are written as floats.
  EXPECT_EQ(Variable(1), component_testing::VariableValue(2.0f));
  EXPECT_EQ(Variable(2), component_testing::VariableValue(11.0f));
  EXPECT_EQ(Variable(3), component_testing::VariableValue(std::string("Hall")));
  EXPECT_EQ(Variable(4), component_testing::VariableValue(std::string("Gate")));
  EXPECT_EQ(Variable(5), component_testing::VariableValue(8.0f));
  EXPECT_EQ(Variable(6), component_testing::VariableValue(1.0f));
  EXPECT_EQ(Variable(7), component_testing::VariableValue(3500.0f));
  EXPECT_EQ(Variable(8), component_testing::VariableValue(450.0f));
  EXPECT_EQ(vr.Show("hotspots.enabled"), "3 5");
  // One line only: the trigger of 9 came after it was disabled, so it wrote nothing.
  EXPECT_EQ(vrOut.str(), "vr hotspot 3 triggered\n");
}

}  // namespace
}  // namespace pelo::player
