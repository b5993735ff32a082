// The VR world and node information atoms: what the VR commands read of nodes and hot
// spots, and the fallbacks for whatever is missing or malformed.

#include "movie/vr_atoms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/model/vr_world.h"

namespace pelo::vr {
namespace {

using platform::AtomTreeBuilder;
using platform::FourCC;

// Written as the player's VR instances write their worlds.
player::VRNodeDescription Node(int32_t id, std::string name, std::string comment) {
  player::VRNodeDescription node;
  node.id = id;
  node.name = std::move(name);
  node.comment = std::move(comment);
  return node;
}
player::VRHotSpotDescription HotSpot(int32_t id, std::string name, std::string comment) {
  player::VRHotSpotDescription hotSpot;
  hotSpot.id = id;
  hotSpot.name = std::move(name);
  hotSpot.comment = std::move(comment);
  return hotSpot;
}

const player::VRNodeDescription kHall = Node(7, "Hall", "the way in");
const std::vector<player::VRHotSpotDescription> kHallSpots{
    HotSpot(3, "Door", "to the garden"), HotSpot(9, "", "no name"), HotSpot(12, "Stairs", "")};

TEST(VRAtomsTest, WhatIsWrittenReadsBack) {
  platform::AtomContainer world = player::BuildWorldInformation({kHall, Node(11, "Garden", "")}, kHall.id);
  EXPECT_EQ(NodeCount(world), 2);
  EXPECT_EQ(NodeIDAt(world, 1), 7);
  EXPECT_EQ(NodeIDAt(world, 2), 11);
  EXPECT_EQ(NodeIDAt(world, 3), 0);
  EXPECT_EQ(NodeIDAt(world, 0), 0);

  platform::AtomContainer node = player::BuildNodeInformation(kHall, kHallSpots);
  EXPECT_EQ(NodeName(node), "Hall");
  EXPECT_EQ(NodeComment(node), "the way in");
  EXPECT_EQ(HotSpotCount(node), 3);
  EXPECT_EQ(HotSpotIDs(node), (std::vector<int32_t>{3, 9, 12}));
  EXPECT_EQ(HotSpotName(node, 3), "Door");
  EXPECT_EQ(HotSpotComment(node, 3), "to the garden");
  EXPECT_EQ(HotSpotName(node, 9), "");
  EXPECT_EQ(HotSpotComment(node, 9), "no name");
  EXPECT_EQ(HotSpotComment(node, 12), "");
  EXPECT_EQ(HotSpotName(node, 4), "");  // no such hot spot
}

TEST(VRAtomsTest, TheNodeHeaderHoldsTheNodeTypeThenItsID) {
  platform::AtomContainer node = player::BuildNodeInformation(kHall, kHallSpots);
  platform::Atom header = node.FindChildByID(platform::kParentIsContainer, FourCC("ndhd"), 1);
  std::span<const uint8_t> data = node.Data(header);
  ASSERT_EQ(data.size(), 28u);
  EXPECT_EQ(platform::LoadBigEndian32(data.data() + 4), FourCC("pano"));
  EXPECT_EQ(platform::LoadBigEndian32(data.data() + 8), 7u);
}

// A node information container built by hand, for what no host writes.
struct Handmade {
  AtomTreeBuilder builder;
  AtomTreeBuilder::Node spots = AtomTreeBuilder::kNoNode;

  static std::vector<uint8_t> Text(std::string_view text, uint16_t length) {
    std::vector<uint8_t> data(4, 0);
    platform::StoreBigEndian16(data.data() + 2, length);
    data.insert(data.end(), text.begin(), text.end());
    return data;
  }
  static std::vector<uint8_t> Record(size_t size, size_t nameAt, uint32_t name) {
    std::vector<uint8_t> data(size, 0);
    if (nameAt + 4 <= size) platform::StoreBigEndian32(data.data() + nameAt, name);
    return data;
  }
};

TEST(VRAtomsTest, MissingAndMalformedAtomsGiveTheFallbacks) {
  platform::AtomContainer empty;
  EXPECT_EQ(NodeCount(empty), 0);
  EXPECT_EQ(NodeIDAt(empty, 1), 0);
  EXPECT_EQ(HotSpotCount(empty), 0);
  EXPECT_TRUE(HotSpotIDs(empty).empty());
  EXPECT_EQ(NodeName(empty), "");
  EXPECT_EQ(HotSpotName(empty, 1), "");

  Handmade node;
  constexpr auto kRoot = AtomTreeBuilder::kRoot;
  // A node header too short to hold the comment's ID, and a text that claims more bytes
  // than it holds.
  node.builder.AddLeaf(kRoot, FourCC("ndhd"), 1, Handmade::Record(16, 12, 5));
  node.builder.AddLeaf(kRoot, FourCC("vrsg"), 5, Handmade::Text("Hall", 200));
  node.spots = node.builder.AddChild(kRoot, FourCC("hspa"), 1);
  // A hot spot whose name lives under the hot spot parent, one without information, one
  // whose information is cut short, and one whose text atom is too short to hold a length.
  auto shared = node.builder.AddChild(node.spots, FourCC("hots"), 1);
  node.builder.AddLeaf(shared, FourCC("hsin"), 1, Handmade::Record(68, 8, 6));
  node.builder.AddLeaf(node.spots, FourCC("vrsg"), 6, Handmade::Text("Shared", 6));
  node.builder.AddChild(node.spots, FourCC("hots"), 2);
  auto cut = node.builder.AddChild(node.spots, FourCC("hots"), 3);
  node.builder.AddLeaf(cut, FourCC("hsin"), 1, Handmade::Record(40, 8, 6));
  auto tiny = node.builder.AddChild(node.spots, FourCC("hots"), 4);
  node.builder.AddLeaf(tiny, FourCC("hsin"), 1, Handmade::Record(68, 8, 8));
  const std::vector<uint8_t> twoBytes{1, 2};
  node.builder.AddLeaf(tiny, FourCC("vrsg"), 8, twoBytes);
  platform::AtomContainer container = node.builder.Build();

  EXPECT_EQ(NodeName(container), "");  // the header is 16 bytes, not 28
  EXPECT_EQ(HotSpotCount(container), 4);
  EXPECT_EQ(HotSpotIDs(container), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(HotSpotName(container, 1), "Shared");
  EXPECT_EQ(HotSpotName(container, 2), "");
  EXPECT_EQ(HotSpotName(container, 3), "");
  EXPECT_EQ(HotSpotName(container, 4), "");
}

TEST(VRAtomsTest, ATextLongerThanItsAtomReadsWhatTheAtomHolds) {
  Handmade node;
  constexpr auto kRoot = AtomTreeBuilder::kRoot;
  node.builder.AddLeaf(kRoot, FourCC("ndhd"), 1, Handmade::Record(28, 12, 5));
  node.builder.AddLeaf(kRoot, FourCC("vrsg"), 5, Handmade::Text("Hall", 200));
  EXPECT_EQ(NodeName(node.builder.Build()), "Hall");
}

}  // namespace
}  // namespace pelo::vr
