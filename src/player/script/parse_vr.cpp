// The statements of a VR world: the node and hotspot lines of a vr track.

#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "player/model/vr_world.h"
#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// The upper bound for node and hot spot IDs alike; it lets both be cast from 64 to 32 bits without
// loss.
constexpr int32_t kLargestVRNode = std::numeric_limits<int32_t>::max();

// A name or comment of a VR world, no longer than its instance keeps.
std::string VRText(LineReader& reader, std::string_view what) {
  // The length is tested even after a failed read, which yields an empty text and so adds no
  // second failure. The bound counts bytes.
  std::string text = reader.String(what).value_or("");
  if (text.size() > PlayerVRInstance::kMaxTextLength)
    reader.Fail("a " + std::string(what) + " holds at most " + std::to_string(PlayerVRInstance::kMaxTextLength) +
                " bytes");
  return text;
}

}  // namespace

// Checks the node against the nodes its track already has and changes the track only when all
// tests have passed, so a refused node takes neither an ID nor the place of the current node.
bool ParseNode(ParseContext& context, LineReader& reader, StatementWhat& what) {
  NodeStatement node;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kVR, &node.track);
  std::optional<int64_t> id = reader.Integer("node ID", 1, kLargestVRNode);
  if (!track || !id) return false;
  node.id = static_cast<int32_t>(*id);
  context.ReadOptions(
      reader,
      [&](std::string_view key) {
        if (key == "name") {
          node.name = VRText(reader, "node name");
        } else if (key == "comment") {
          node.comment = VRText(reader, "node comment");
        } else if (key == "current") {
          node.current = true;
        } else {
          return false;
        }
        return true;
      },
      {"current"});
  if (reader.Failed()) return false;
  if (track->nodes.count(node.id)) {
    reader.Fail("node " + std::to_string(node.id) + " of track " + std::to_string(node.track) + " is declared twice");
    return false;
  }
  // Equality is enough because nodes are added one at a time, and this test stands before each
  // addition. It follows the duplicate test, so a repeated ID in a full track is reported as a
  // repeat.
  if (track->nodes.size() == PlayerVRInstance::kMaxNodes) {
    reader.Fail("a vr track holds at most " + std::to_string(PlayerVRInstance::kMaxNodes) + " nodes");
    return false;
  }
  if (node.current && track->hasCurrentNode) {
    reader.Fail("track " + std::to_string(node.track) + " has a current node already");
    return false;
  }
  // Once true this stays true, which limits a track to one current node; having none is accepted
  // here.
  track->hasCurrentNode = track->hasCurrentNode || node.current;
  // Indexing the map creates the node's entry with an empty set, which ParseHotSpot later looks up
  // and fills with hot spot IDs.
  track->nodes[node.id];
  what = std::move(node);
  return true;
}

// Needs the node line to come first, as the node is looked up among those declared so far. The hot
// spot's ID is recorded in that node's set, and the track counts the hot spots of all its nodes
// together.
bool ParseHotSpot(ParseContext& context, LineReader& reader, StatementWhat& what) {
  HotSpotStatement hotSpot;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kVR, &hotSpot.track);
  std::optional<int64_t> node = reader.Integer("node ID", 1, kLargestVRNode);
  std::optional<int64_t> id = reader.Integer("hot spot ID", 1, kLargestVRNode);
  if (!track || !node || !id) return false;
  hotSpot.node = static_cast<int32_t>(*node);
  hotSpot.id = static_cast<int32_t>(*id);
  context.ReadOptions(reader, [&](std::string_view key) {
    if (key == "name") {
      hotSpot.name = VRText(reader, "hot spot name");
    } else if (key == "comment") {
      hotSpot.comment = VRText(reader, "hot spot comment");
    } else if (key == "type") {
      hotSpot.type = reader.QuotedCode("hot spot type").value_or(0);
    } else if (key == "visible") {
      hotSpot.visible = Truth(reader, "visible").value_or(true);
    } else if (key == "enabled") {
      hotSpot.enabled = Truth(reader, "enabled").value_or(true);
    } else if (key == "region") {
      hotSpot.region = reader.Rectangle("region");
    } else {
      return false;
    }
    return true;
  });
  if (reader.Failed()) return false;
  auto found = track->nodes.find(hotSpot.node);
  if (found == track->nodes.end()) {
    reader.Fail("track " + std::to_string(hotSpot.track) + " has no node " + std::to_string(hotSpot.node));
    return false;
  }
  // The insertion is itself the duplicate test: second is false when the ID was there already. IDs
  // are unique within a node only, so nodes 1 and 2 may each have a hot spot 5.
  if (!found->second.insert(hotSpot.id).second) {
    reader.Fail("hot spot " + std::to_string(hotSpot.id) + " of node " + std::to_string(hotSpot.node) +
                " is declared twice");
    return false;
  }
  if (track->hotSpots == PlayerVRInstance::kMaxHotSpots) {
    // The ID went in before the limit was tested, so it is taken out again; otherwise the set
    // would hold a hot spot that the count leaves out.
    found->second.erase(hotSpot.id);
    reader.Fail("a vr track holds at most " + std::to_string(PlayerVRInstance::kMaxHotSpots) + " hot spots");
    return false;
  }
  ++track->hotSpots;
  what = std::move(hotSpot);
  return true;
}

}  // namespace pelo::player
