/*
 * Holds the state of a VR panorama that a movie can query and drive: nodes with their hot spots,
 * the view angles and their ranges, properties, and a back buffer painter. Construction admits the
 * descriptions that fit the bounds, builds the atom containers for the world and its nodes once,
 * and loads the defaults. The setters check their arguments, change state when they accept them,
 * and record the call with its outcome either way. Hot spot calls work on the current node alone.
 * Show reads the state back as text through a fixed table of keys.
 */
#include "player/model/vr_world.h"

#include <algorithm>
#include <cmath>
#include <concepts>
#include <ostream>
#include <set>
#include <span>
#include <utility>

#include "pelo/platform/big_endian.h"
#include "player/model/conversions.h"
#include "player/model/imaging.h"

namespace pelo::player {

namespace {

using platform::AtomTreeBuilder;
using platform::FourCC;

// Interaction properties: the integer ones start at the values a movie reads without a
// VR instance, which are the viewer's own defaults.
constexpr uint32_t kMouseClickHysteresis = 1;    // 16-bit
constexpr uint32_t kTranslateOnMouseDown = 101;  // boolean
constexpr uint32_t kMouseMotionScale = 102;      // float
// The table also decides which integer properties exist: the constructor fills its map from it,
// setters refuse a property missing from that map, and each entry gets a `show vr` key. The float
// property 102 is absent because it has a field of its own.
constexpr std::pair<uint32_t, int32_t> kInteractionDefaults[] = {
    {kMouseClickHysteresis, 2}, {2, 30}, {3, 5}, {4, 5}, {kTranslateOnMouseDown, 0}, {103, 2}};

// Imaging modes and properties. A mode of 0 stands for the current one, 100 for both.
constexpr int32_t kCurrentMode = 0;
constexpr int32_t kStaticMode = 1;
constexpr int32_t kMotionMode = 2;
constexpr int32_t kAllModes = 100;
constexpr uint32_t kImagingCurrentMode = 100;  // read only
constexpr uint32_t kCorrection = 1;
constexpr uint32_t kQuality = 2;
constexpr uint32_t kDirectDraw = 3;
// Full correction at high quality when still, partial correction at normal quality in
// motion; drawing straight to the screen in both.
constexpr std::pair<std::pair<int32_t, uint32_t>, int32_t> kImagingDefaults[] = {
    {{kStaticMode, kCorrection}, 2}, {{kStaticMode, kQuality}, 0x300}, {{kStaticMode, kDirectDraw}, 1},
    {{kMotionMode, kCorrection}, 1}, {{kMotionMode, kQuality}, 0x200}, {{kMotionMode, kDirectDraw}, 1}};

constexpr uint16_t kPanConstraint = 0;
constexpr uint16_t kTiltConstraint = 1;
constexpr uint16_t kFieldOfViewConstraint = 2;

constexpr uint32_t kSwingTransition = 1;
// As with the interaction defaults, a property missing here cannot be set.
constexpr std::pair<uint32_t, int32_t> kSwingDefaults[] = {{1, 1}, {2, 0}};  // speed, direction

constexpr uint32_t kSelectByID = 0;
constexpr uint32_t kSelectByType = 1;
constexpr uint32_t kSelectAll = 2;

// The panorama: 3600 x 1800 pixels over 360 degrees of pan and 180 of tilt.
constexpr double kPixelsPerDegree = 10;
// Tilt falls as y grows downwards: y 0 is 90 degrees, y 900 is 0 and y 1800 is -90.
constexpr double kTopTilt = 90;

// ---- The world and node information atoms --------------------------------------------
//
// The layout of the VR file format, records big-endian and 2.0 in their first 4 bytes:
//   world  'vrsc' 1   world header: default node ID at bytes 8-11
//          'vrnp' 1   one 'vrni' per node, its ID the node's, holding 'nloc' 1 (node type
//                     at 4-7)
//   node   'ndhd' 1   node header: node type 4-7, node ID 8-11, name 12-15, comment 16-19
//          'vrsg' n   the node's texts
//          'hspa' 1   one 'hots' per hot spot, its ID the hot spot's, holding 'hsin' 1
//                     (type 4-7, name 8-11, comment 12-15, rectangle 48-55 as top, left,
//                     bottom, right) and the hot spot's own 'vrsg' texts

constexpr platform::AtomType kWorldHeader = FourCC("vrsc");
constexpr platform::AtomType kNodeParent = FourCC("vrnp");
constexpr platform::AtomType kNodeIDAtom = FourCC("vrni");
constexpr platform::AtomType kNodeLocation = FourCC("nloc");
constexpr platform::AtomType kNodeHeader = FourCC("ndhd");
constexpr platform::AtomType kHotSpotParent = FourCC("hspa");
constexpr platform::AtomType kHotSpot = FourCC("hots");
constexpr platform::AtomType kHotSpotInfo = FourCC("hsin");
constexpr platform::AtomType kString = FourCC("vrsg");
constexpr uint32_t kPanoramaNode = FourCC("pano");
constexpr uint16_t kMajorVersion = 2;

// A record of the file format: version 2.0 first, then big-endian fields.
class Record {
 public:
  // The zero fill supplies the minor version and every field that is not put later, so an absent
  // value reads as 0. The size must be at least 2 for the version to fit.
  explicit Record(size_t size) : bytes_(size, 0) { platform::StoreBigEndian16(bytes_.data(), kMajorVersion); }
  // Offsets are not checked; offset + 4 must lie within the size given to the constructor.
  // Returning the record lets calls be chained.
  Record& Put32(size_t offset, uint32_t value) {
    platform::StoreBigEndian32(bytes_.data() + offset, value);
    return *this;
  }
  Record& Put16(size_t offset, int16_t value) {
    platform::StoreBigEndian16(bytes_.data() + offset, static_cast<uint16_t>(value));
    return *this;
  }
  std::span<const uint8_t> Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Texts take atom IDs from 1 under their parent; an empty text takes none (ID 0).
class Strings {
 public:
  // Use one object per parent: a second one for the same parent would hand out IDs from 1 again.
  // The builder is held by reference and must outlive this object.
  Strings(AtomTreeBuilder& builder, AtomTreeBuilder::Node parent) : builder_(builder), parent_(parent) {}
  uint32_t Add(std::string_view text) {
    if (text.empty()) return 0;
    // Cutting before the buffer is sized keeps the stored length and the bytes in step: a text of
    // 70000 bytes is stored as 65535 with a length of 65535.
    text = text.substr(0, 0xFFFF);  // as much as the 16-bit length counts
    std::vector<uint8_t> data(4 + text.size(), 0);  // usage, length, the bytes
    platform::StoreBigEndian16(data.data() + 2, static_cast<uint16_t>(text.size()));
    std::copy(text.begin(), text.end(), data.begin() + 4);
    builder_.AddLeaf(parent_, kString, next_, data);
    // The caller puts this ID in a record field, which is how the record refers to its text.
    return static_cast<uint32_t>(next_++);
  }

 private:
  AtomTreeBuilder& builder_;
  AtomTreeBuilder::Node parent_;
  int32_t next_ = 1;
};

}  // namespace

// Node IDs become atom IDs under one parent, so they must be distinct; AdmitNodes sees to that
// before the constructor calls this. The constructor passes 0 as the default node of an empty
// world.
platform::AtomContainer BuildWorldInformation(const std::vector<VRNodeDescription>& nodes, int32_t defaultNode) {
  AtomTreeBuilder builder;
  constexpr auto kRoot = AtomTreeBuilder::kRoot;
  builder.AddLeaf(kRoot, kWorldHeader, 1, Record(24).Put32(8, static_cast<uint32_t>(defaultNode)).Bytes());
  auto parent = builder.AddChild(kRoot, kNodeParent, 1);
  for (const VRNodeDescription& node : nodes) {
    auto entry = builder.AddChild(parent, kNodeIDAtom, node.id);
    builder.AddLeaf(entry, kNodeLocation, 1, Record(24).Put32(4, kPanoramaNode).Bytes());
  }
  return builder.Build();
}

platform::AtomContainer BuildNodeInformation(const VRNodeDescription& node,
                                             const std::vector<VRHotSpotDescription>& hotSpots) {
  AtomTreeBuilder builder;
  constexpr auto kRoot = AtomTreeBuilder::kRoot;
  Strings texts(builder, kRoot);
  Record header(28);
  header.Put32(4, kPanoramaNode).Put32(8, static_cast<uint32_t>(node.id));
  // Adding a text writes its atom at once and returns the ID for the header. Chained calls run
  // left to right, so the name comes first: with both texts the IDs are 1 and 2, with only a
  // comment the name field is 0 and the comment's is 1.
  header.Put32(12, texts.Add(node.name)).Put32(16, texts.Add(node.comment));
  // The header leaf has to wait until its text IDs are known, because AddLeaf takes finished
  // bytes.
  builder.AddLeaf(kRoot, kNodeHeader, 1, header.Bytes());
  auto parent = builder.AddChild(kRoot, kHotSpotParent, 1);
  for (const VRHotSpotDescription& hotSpot : hotSpots) {
    auto atom = builder.AddChild(parent, kHotSpot, hotSpot.id);
    // Text IDs count within their parent atom, so each hot spot starts again at 1, apart from the
    // node's own texts.
    Strings own(builder, atom);
    Record info(68);
    info.Put32(4, hotSpot.type).Put32(8, own.Add(hotSpot.name)).Put32(12, own.Add(hotSpot.comment));
    // Without a region the four fields keep the zeros of the new record.
    if (hotSpot.region) {  // the hot spot's rectangle: top, left, bottom, right
      const platform::Rect& rect = *hotSpot.region;
      info.Put16(48, rect.top).Put16(50, rect.left).Put16(52, rect.bottom).Put16(54, rect.right);
    }
    builder.AddLeaf(atom, kHotSpotInfo, 1, info.Bytes());
  }
  return builder.Build();
}

namespace {

// ---- Which descriptions make the world ------------------------------------------------

struct AdmittedWorld {
  std::vector<VRNodeDescription> nodes;
  // Entry i belongs to `nodes[i]`, and the two vectors have equal lengths once AdmitNodes has run.
  std::vector<std::vector<VRHotSpotDescription>> hotSpots;  // by node
  // This is an index into `nodes`, not a node ID. It is 0 for an empty world too, so users must
  // test for nodes before indexing.
  size_t current = 0;
};

// Keeps the first problem of a world.
void Refuse(std::optional<std::string>& problem, std::string message) {
  if (!problem) problem = std::move(message);
}

// A name or comment within what an instance keeps.
void Cut(std::optional<std::string>& problem, std::string& text, std::string_view what) {
  // A long text costs only its tail: the problem is noted, but the node or hot spot is still
  // admitted with the first kMaxTextLength bytes.
  if (text.size() <= PlayerVRInstance::kMaxTextLength) return;
  Refuse(problem, std::string(what) + " has more than " + std::to_string(PlayerVRInstance::kMaxTextLength) + " bytes");
  text.resize(PlayerVRInstance::kMaxTextLength);
}

// Admits nodes in the order given. A refused node is left out and the loop goes on, so the
// constructor still gets the usable rest; only reaching the limit ends it.
void AdmitNodes(std::vector<VRNodeDescription> nodes, AdmittedWorld& world, std::optional<std::string>& problem) {
  std::optional<size_t> current;
  for (VRNodeDescription& node : nodes) {
    std::string label = "node " + std::to_string(node.id);
    // Being first, this test reports any further node as one too many, whatever else may be wrong
    // with it.
    if (world.nodes.size() == PlayerVRInstance::kMaxNodes) {
      Refuse(problem, "a vr track has at most " + std::to_string(PlayerVRInstance::kMaxNodes) + " nodes");
      break;
    }
    if (node.id == 0) {
      Refuse(problem, "node ID 0 stands for the current node");
      continue;
    }
    if (std::any_of(world.nodes.begin(), world.nodes.end(), [&](const auto& other) { return other.id == node.id; })) {
      Refuse(problem, label + " is described twice");
      continue;
    }
    Cut(problem, node.name, "the name of " + label);
    Cut(problem, node.comment, "the comment of " + label);
    if (node.current) {
      // The first admitted node marked current wins. The size before the push below is this node's
      // index among the admitted ones: if the first of three nodes is refused, the second gets
      // index 0.
      if (current) Refuse(problem, "more than one node is current");
      else current = world.nodes.size();
    }
    world.nodes.push_back(std::move(node));
  }
  world.current = current.value_or(0);
  // Every node gets a list, even if it stays empty, so AdmitHotSpots and the constructor can index
  // by node position.
  world.hotSpots.resize(world.nodes.size());
}

void AdmitHotSpots(std::vector<VRHotSpotDescription> hotSpots, AdmittedWorld& world,
                   std::optional<std::string>& problem) {
  // Counts over all nodes together, since the limit is for the track; refused hot spots do not
  // count.
  size_t admitted = 0;
  // The pair makes IDs unique within a node only: hot spot 5 may exist in node 1 and in node 2.
  std::set<std::pair<int32_t, int32_t>> taken;  // node, hot spot
  for (VRHotSpotDescription& hotSpot : hotSpots) {
    std::string label = "hot spot " + std::to_string(hotSpot.id) + " of node " + std::to_string(hotSpot.node);
    if (admitted == PlayerVRInstance::kMaxHotSpots) {
      Refuse(problem, "a vr track has at most " + std::to_string(PlayerVRInstance::kMaxHotSpots) + " hot spots");
      break;
    }
    auto node = std::find_if(world.nodes.begin(), world.nodes.end(),
                             [&](const auto& each) { return each.id == hotSpot.node; });
    // Looked up before the ID is marked as taken, so a hot spot without a node leaves no trace in
    // `taken`.
    if (node == world.nodes.end()) {
      Refuse(problem, label + ": the track has no such node");
      continue;
    }
    if (!taken.emplace(hotSpot.node, hotSpot.id).second) {
      Refuse(problem, label + " is described twice");
      continue;
    }
    Cut(problem, hotSpot.name, "the name of " + label);
    Cut(problem, hotSpot.comment, "the comment of " + label);
    // The iterator's distance from the start is the node's index, which selects the matching list.
    world.hotSpots[static_cast<size_t>(node - world.nodes.begin())].push_back(std::move(hotSpot));
    ++admitted;
  }
}

// The descriptions within the bounds, and the first that is not: a check and the
// constructor answer alike.
AdmittedWorld Admit(std::vector<VRNodeDescription> nodes, std::vector<VRHotSpotDescription> hotSpots,
                    std::optional<std::string>& problem) {
  AdmittedWorld world;
  // Nodes go first because hot spots are matched against the admitted ones: a hot spot whose node
  // was refused is refused too. It also means that a node's problem is reported ahead of any hot
  // spot's.
  AdmitNodes(std::move(nodes), world, problem);
  AdmitHotSpots(std::move(hotSpots), world, problem);
  return world;
}

// ---- Angles ---------------------------------------------------------------------------

double TurnIntoCircle(double degrees) {
  // fmod keeps the sign of its first argument: -30 stays -30 and becomes 330 below, while 725
  // gives 5. The result is at least 0 and below 360 for finite input; callers refuse infinities
  // and NaN beforehand.
  double turned = std::fmod(degrees, 360.0);
  if (turned < 0) turned += 360.0;
  return turned >= 360.0 ? 0.0 : turned;  // -1e-20 + 360 rounds to 360
}

// The pan within its range, around the circle: a range of a full turn or more takes
// every angle to its first turn, a partial one sends what lies outside to the nearer end.
float PanWithin(double degrees, double minimum, double maximum) {
  // Measures the angle from the minimum, so ranges that cross 0 work. For -45 to 45, a pan of 350
  // is 395 past the minimum, turns into 35 and comes out as -10, which is inside.
  double turned = minimum + TurnIntoCircle(degrees - minimum);
  if (maximum - minimum >= 360.0 || turned <= maximum) return static_cast<float>(turned);
  double pastMaximum = turned - maximum;
  // The distance going on round the circle to the minimum. For -45 to 45, a pan of 100 is 55 past
  // the maximum and 215 before the minimum, so it gives 45; a pan of 300 is 255 and 15, so it
  // gives -45. A tie goes to the maximum.
  double beforeMinimum = minimum + 360.0 - turned;
  return static_cast<float>(pastMaximum <= beforeMinimum ? maximum : minimum);
}

bool Finite(float value) { return std::isfinite(value); }

std::string Arguments(std::initializer_list<std::string> values) {
  std::string text;
  for (const std::string& value : values) {
    if (!text.empty()) text += ", ";
    text += value;
  }
  return text;
}

// Integers go through std::to_string and floats through FormatFloat, so recorded calls and `show
// vr` write a value alike.
std::string Number(std::integral auto value) { return std::to_string(value); }
std::string Number(float value) { return FormatFloat(value); }

std::string IDList(const std::vector<int32_t>& ids) {
  if (ids.empty()) return "none";
  std::string text;
  for (int32_t id : ids) {
    if (!text.empty()) text += ' ';
    text += std::to_string(id);
  }
  return text;
}

// ---- Keys of `show vr` ----------------------------------------------------------------

enum class ShowKind {
  kPan, kTilt, kFieldOfView, kNode, kInteraction, kImaging, kConstraint, kTransition, kTransitionProperty,
  kEnabledHotSpots, kVisibleHotSpots, kBackBufferArea, kCalls
};
// The meaning of the two numbers depends on the kind: an imaging key holds mode and property, a
// constraint key holds its kind in `first`, and interaction and transition keys hold a property or
// type in `second`. The plain keys leave both at 0.
struct ShowKey {
  ShowKind kind;
  int32_t first = 0;
  uint32_t second = 0;
};

// Built once, on first use, and shared by all instances. The std::less<> comparison lets a
// string_view be looked up without making a string.
const std::map<std::string, ShowKey, std::less<>>& ShowKeys() {
  static const std::map<std::string, ShowKey, std::less<>> keys = [] {
    std::map<std::string, ShowKey, std::less<>> table{
        {"pan", {ShowKind::kPan}},
        {"tilt", {ShowKind::kTilt}},
        {"fov", {ShowKind::kFieldOfView}},
        {"node", {ShowKind::kNode}},
        {"hotspots.enabled", {ShowKind::kEnabledHotSpots}},
        {"hotspots.visible", {ShowKind::kVisibleHotSpots}},
        {"backbuffer.area", {ShowKind::kBackBufferArea}},
        {"calls", {ShowKind::kCalls}},
        {"interaction.102", {ShowKind::kInteraction, 0, kMouseMotionScale}},
        {"transition.1", {ShowKind::kTransition, 0, kSwingTransition}},
    };
    // Numbered keys come from the same default tables that fill an instance's maps, so the `at`
    // lookups in Show find their entries. A property added to a table gets its key here without
    // further work.
    for (auto [property, value] : kInteractionDefaults)
      table["interaction." + std::to_string(property)] = {ShowKind::kInteraction, 0, property};
    for (auto [key, value] : kImagingDefaults)
      table["imaging." + std::to_string(key.first) + "." + std::to_string(key.second)] = {ShowKind::kImaging, key.first,
                                                                                         key.second};
    for (uint16_t kind : {kPanConstraint, kTiltConstraint, kFieldOfViewConstraint})
      table["constraint." + std::to_string(kind)] = {ShowKind::kConstraint, kind};
    for (auto [property, value] : kSwingDefaults)
      table["transition.1." + std::to_string(property)] = {ShowKind::kTransitionProperty, 0, property};
    return table;
  }();
  return keys;
}

}  // namespace

std::optional<std::string> PlayerVRInstance::CheckWorld(const std::vector<VRNodeDescription>& nodes,
                                                        const std::vector<VRHotSpotDescription>& hotSpots) {
  std::optional<std::string> problem;
  // Admit takes its lists by value, so the caller's descriptions stay as they are although
  // admission cuts and moves texts. The admitted world is dropped; only the first problem matters
  // here.
  Admit(nodes, hotSpots, problem);
  return problem;
}

PlayerVRInstance::PlayerVRInstance(std::vector<VRNodeDescription> nodes, std::vector<VRHotSpotDescription> hotSpots,
                                   std::ostream& out)
    : out_(out) {
  // Construction does not fail on a bad description: it is cut or left out. A caller that wants to
  // hear of it asks CheckWorld, which applies the same admission.
  std::optional<std::string> ignored;
  AdmittedWorld world = Admit(std::move(nodes), std::move(hotSpots), ignored);
  current_ = world.current;
  // Has to run before the loop below moves the descriptions out of `world`. The test for an empty
  // list keeps index 0 from being used when there is no node.
  world_ = BuildWorldInformation(world.nodes, world.nodes.empty() ? 0 : world.nodes[current_].id);
  for (size_t i = 0; i < world.nodes.size(); ++i) {
    // Built while the node and its hot spots are still in place; the next line moves them away.
    platform::AtomContainer information = BuildNodeInformation(world.nodes[i], world.hotSpots[i]);
    nodes_.push_back({std::move(world.nodes[i]), std::move(world.hotSpots[i]), std::move(information)});
  }
  for (auto [property, value] : kInteractionDefaults) interaction_[property] = value;
  for (auto [key, value] : kImagingDefaults) imaging_[key] = value;
  for (auto [property, value] : kSwingDefaults) swingProperties_[property] = value;
}

// Within the class's methods this name hides the Record class above, which the two builders use.
void PlayerVRInstance::Record(std::string call, bool done) const { calls_.Add(std::move(call), done); }

std::string PlayerVRInstance::ShowCalls() const { return calls_.Take(); }

// ---- Interaction and imaging properties ---------------------------------------------

std::optional<int32_t> PlayerVRInstance::GetInteractionInteger(uint32_t property) const {
  // The property getters leave no entry among the calls, unlike the setters.
  auto found = interaction_.find(property);
  if (found == interaction_.end()) return std::nullopt;
  return found->second;
}

bool PlayerVRInstance::SetInteractionInteger(uint32_t property, int32_t value) {
  auto found = interaction_.find(property);
  bool done = found != interaction_.end();
  if (done) {
    // The hysteresis keeps its low 16 bits, so 65537 is stored as 1 and -1 as 65535. The boolean
    // stores 1 for any value but 0. The recorded call still shows the value as it was passed.
    found->second = property == kMouseClickHysteresis   ? static_cast<uint16_t>(value)
                    : property == kTranslateOnMouseDown ? (value != 0 ? 1 : 0)
                                                        : value;
  }
  Record("SetInteractionProperty(" + Arguments({Number(property), Number(value)}) + ")", done);
  return done;
}

std::optional<float> PlayerVRInstance::GetInteractionFloat(uint32_t property) const {
  if (property != kMouseMotionScale) return std::nullopt;
  return mouseMotionScale_;
}

bool PlayerVRInstance::SetInteractionFloat(uint32_t property, float value) {
  // NaN and infinities are refused, and the old scale stays.
  bool done = property == kMouseMotionScale && Finite(value);
  if (done) mouseMotionScale_ = value;
  Record("SetInteractionProperty(" + Arguments({Number(property), Number(value)}) + ")", done);
  return done;
}

// Static, except inside an update stream in motion.
int32_t PlayerVRInstance::CurrentImagingMode() const {
  // An empty optional never equals the motion mode, so having no open stream gives static.
  return updateStreamMode_ == kMotionMode ? kMotionMode : kStaticMode;
}

std::optional<int32_t> PlayerVRInstance::GetImagingProperty(int32_t mode, uint32_t property) const {
  // 100 is not accepted here, since one result could not answer for two modes that may differ.
  if (mode != kCurrentMode && mode != kStaticMode && mode != kMotionMode) return std::nullopt;
  // Answered for any accepted mode and before the map lookup, as the map has no such entry. That
  // lack is also what makes SetImagingProperty refuse it.
  if (property == kImagingCurrentMode) return CurrentImagingMode();
  auto found = imaging_.find({mode == kCurrentMode ? CurrentImagingMode() : mode, property});
  if (found == imaging_.end()) return std::nullopt;
  return found->second;
}

bool PlayerVRInstance::SetImagingProperty(int32_t mode, uint32_t property, int32_t value) {
  std::vector<int32_t> modes;
  if (mode == kAllModes) modes = {kStaticMode, kMotionMode};
  else if (mode == kCurrentMode) modes = {CurrentImagingMode()};
  else if (mode == kStaticMode || mode == kMotionMode) modes = {mode};
  // Testing the first mode is enough because the defaults give both modes the same properties. An
  // unknown mode leaves the list empty, and the first condition then keeps `front` from being
  // called on it.
  bool done = !modes.empty() && imaging_.contains({modes.front(), property});
  if (done) {
    for (int32_t each : modes) imaging_[{each, property}] = value;
  }
  Record("SetImagingProperty(" + Arguments({Number(mode), Number(property), Number(value)}) + ")", done);
  return done;
}

// ---- The view ---------------------------------------------------------------------------

bool PlayerVRInstance::SetConstraints(uint16_t kind, float minimum, float maximum) {
  std::optional<Range> range;
  if (Finite(minimum) && Finite(maximum)) {
    if (kind == kPanConstraint) range = Range{minimum, maximum};
    // A wider tilt range is narrowed, not refused: -120 to 45 becomes -90 to 45. Field of view is
    // held to 1 to 180 in the same way, while pan takes any finite ends because it goes round the
    // circle.
    if (kind == kTiltConstraint) range = Range{std::max(minimum, -90.0f), std::min(maximum, 90.0f)};
    if (kind == kFieldOfViewConstraint) range = Range{std::max(minimum, 1.0f), std::min(maximum, 180.0f)};
  }
  // Comes after the narrowing, so a tilt range of 100 to 120, by then 100 to 90, is refused as
  // well. std::clamp below needs a minimum that is not above the maximum. An unknown kind also
  // ends up without a range.
  if (range && range->minimum > range->maximum) range.reset();
  if (range) {
    if (kind == kPanConstraint) panRange_ = *range;
    if (kind == kTiltConstraint) tiltRange_ = *range;
    if (kind == kFieldOfViewConstraint) fieldOfViewRange_ = *range;
    // The view follows its new range at once: a tilt of 60 under a new range of -30 to 30 becomes
    // 30.
    pan_ = PanWithin(pan_, panRange_.minimum, panRange_.maximum);
    tilt_ = std::clamp(tilt_, tiltRange_.minimum, tiltRange_.maximum);
    fieldOfView_ = std::clamp(fieldOfView_, fieldOfViewRange_.minimum, fieldOfViewRange_.maximum);
  }
  Record("SetConstraints(" + Arguments({Number(kind), Number(minimum), Number(maximum)}) + ")", range.has_value());
  return range.has_value();
}

bool PlayerVRInstance::EnableTransition(uint32_t type, bool enable) {
  bool done = type == kSwingTransition;
  if (done) swingEnabled_ = enable;
  Record("EnableTransition(" + Arguments({Number(type), Number(enable ? 1 : 0)}) + ")", done);
  return done;
}

bool PlayerVRInstance::SetTransitionProperty(uint32_t type, uint32_t property, int32_t value) {
  // Checking for the property first keeps the indexing below from adding a new one to the map.
  bool done = type == kSwingTransition && swingProperties_.contains(property);
  if (done) swingProperties_[property] = value;
  Record("SetTransitionProperty(" + Arguments({Number(type), Number(property), Number(value)}) + ")", done);
  return done;
}

// One stream at a time, in a mode or the current one.
bool PlayerVRInstance::BeginUpdateStream(int32_t mode) {
  bool done = !updateStreamMode_ && (mode == kCurrentMode || mode == kStaticMode || mode == kMotionMode);
  // No stream is open at this point, so the current mode is static and a mode of 0 opens a static
  // stream. The resolved mode is stored, never 0.
  if (done) updateStreamMode_ = mode == kCurrentMode ? CurrentImagingMode() : mode;
  Record("BeginUpdateStream(" + Number(mode) + ")", done);
  return done;
}

bool PlayerVRInstance::EndUpdateStream() {
  // Read before the reset, so that ending without an open stream is recorded as not done.
  // Afterwards the current imaging mode is static again.
  bool done = updateStreamMode_.has_value();
  updateStreamMode_.reset();
  Record("EndUpdateStream()", done);
  return done;
}

bool PlayerVRInstance::Update(int32_t mode) {
  // Checks the mode and records the call, without changing the view or writing to the output.
  bool done = mode == kCurrentMode || mode == kStaticMode || mode == kMotionMode;
  Record("Update(" + Number(mode) + ")", done);
  return done;
}

bool PlayerVRInstance::SetPanAngle(float degrees) {
  bool done = Finite(degrees);
  // An angle outside the range still counts as done; the stored pan is the one PanWithin picks,
  // while the record shows the angle asked for.
  if (done) pan_ = PanWithin(degrees, panRange_.minimum, panRange_.maximum);
  Record("SetPanAngle(" + Number(degrees) + ")", done);
  return done;
}

bool PlayerVRInstance::SetTiltAngle(float degrees) {
  bool done = Finite(degrees);
  // Tilt does not go round as pan does, so it stops at the nearer end of its range.
  if (done) tilt_ = std::clamp(degrees, tiltRange_.minimum, tiltRange_.maximum);
  Record("SetTiltAngle(" + Number(degrees) + ")", done);
  return done;
}

bool PlayerVRInstance::SetFieldOfView(float degrees) {
  bool done = Finite(degrees);
  if (done) fieldOfView_ = std::clamp(degrees, fieldOfViewRange_.minimum, fieldOfViewRange_.maximum);
  Record("SetFieldOfView(" + Number(degrees) + ")", done);
  return done;
}

// ---- Hot spots --------------------------------------------------------------------------

const VRHotSpotDescription* PlayerVRInstance::FindHotSpot(int32_t hotSpotID) const {
  // `current_` is 0 even without nodes, so this test must come before the indexing. The pointer
  // returned leads into the node's own list and does not outlive it.
  if (nodes_.empty()) return nullptr;
  for (const VRHotSpotDescription& hotSpot : nodes_[current_].hotSpots)
    if (hotSpot.id == hotSpotID) return &hotSpot;
  return nullptr;
}

VRHotSpotDescription* PlayerVRInstance::FindHotSpot(int32_t hotSpotID) {
  // std::as_const selects the const overload; without it this function would call itself. Casting
  // const away is allowed because this overload runs on a non-const instance.
  return const_cast<VRHotSpotDescription*>(std::as_const(*this).FindHotSpot(hotSpotID));
}

// False when the selector picks no hot spot of the current node.
bool PlayerVRInstance::EnableHotSpot(uint32_t selector, uint32_t value, bool enable) {
  bool done = false;
  if (!nodes_.empty()) {
    for (VRHotSpotDescription& hotSpot : nodes_[current_].hotSpots) {
      // An ID arrives as unsigned and is compared as signed, so 0xFFFFFFFF selects hot spot -1.
      // Selecting by type can match several hot spots, and selecting all ignores `value`. Any
      // other selector matches none.
      bool selected = selector == kSelectAll ||
                      (selector == kSelectByID && hotSpot.id == static_cast<int32_t>(value)) ||
                      (selector == kSelectByType && hotSpot.type == value);
      if (!selected) continue;
      hotSpot.enabled = enable;
      done = true;
    }
  }
  Record("EnableHotSpot(" + Arguments({Number(selector), Number(value), Number(enable ? 1 : 0)}) + ")", done);
  return done;
}

bool PlayerVRInstance::TriggerHotSpot(int32_t hotSpotID) {
  const VRHotSpotDescription* hotSpot = FindHotSpot(hotSpotID);
  // A hot spot must be in the current node and enabled; whether it is visible plays no part.
  bool done = hotSpot && hotSpot->enabled;
  Record("TriggerHotSpot(" + Number(hotSpotID) + ")", done);
  if (done) out_ << "vr hotspot " << hotSpotID << " triggered\n";
  return done;
}

std::vector<int32_t> PlayerVRInstance::VisibleHotSpots() const {
  std::vector<int32_t> ids;
  if (nodes_.empty()) return ids;
  for (const VRHotSpotDescription& hotSpot : nodes_[current_].hotSpots)
    if (hotSpot.enabled && hotSpot.visible) ids.push_back(hotSpot.id);
  return ids;
}

std::optional<platform::Region> PlayerVRInstance::HotSpotRegion(int32_t hotSpotID) const {
  const VRHotSpotDescription* hotSpot = FindHotSpot(hotSpotID);
  // An unknown hot spot and one without a region give the same answer; a disabled one still gives
  // its region.
  if (!hotSpot || !hotSpot->region) return std::nullopt;
  return platform::Region(*hotSpot->region);
}

// ---- Conversions ------------------------------------------------------------------------

std::optional<std::pair<float, float>> PlayerVRInstance::PointToAngles(platform::Point point) const {
  const double height = view_.bottom - view_.top;
  // Keeps the division below from meeting a zero height.
  if (height <= 0) return std::nullopt;
  // The field of view spans the height, and the same scale serves both directions. At 50 degrees
  // over 200 pixels it is 0.25: a point 40 right of and 40 below the centre adds 10 to the pan and
  // takes 10 from the tilt.
  const double degreesPerPixel = fieldOfView_ / height;
  const double centreH = (view_.left + view_.right) / 2.0;
  const double centreV = (view_.top + view_.bottom) / 2.0;
  // A pan of 355 plus 10 comes out as 5. The result is turned into the circle but not held to the
  // pan range.
  double pan = TurnIntoCircle(pan_ + (point.h - centreH) * degreesPerPixel);
  double tilt = std::clamp(tilt_ - (point.v - centreV) * degreesPerPixel, -90.0, 90.0);
  return std::pair{static_cast<float>(pan), static_cast<float>(tilt)};
}

std::optional<std::pair<float, float>> PlayerVRInstance::CoordToAngles(float x, float y) const {
  if (!Finite(x) || !Finite(y)) return std::nullopt;
  // The point 900, 600 gives pan 90 and tilt 30. Coordinates beyond the panorama are converted by
  // the same formula, without wrapping or clamping.
  return std::pair{static_cast<float>(x / kPixelsPerDegree), static_cast<float>(kTopTilt - y / kPixelsPerDegree)};
}

std::optional<std::pair<float, float>> PlayerVRInstance::AnglesToCoord(float pan, float tilt) const {
  if (!Finite(pan) || !Finite(tilt)) return std::nullopt;
  // Pan is turned into the circle first, so -90 gives x 2700; tilt is not limited, and 30 gives y
  // 600.
  return std::pair{static_cast<float>(TurnIntoCircle(pan) * kPixelsPerDegree),
                   static_cast<float>((kTopTilt - tilt) * kPixelsPerDegree)};
}

// ---- Nodes ------------------------------------------------------------------------------

const PlayerVRInstance::Node* PlayerVRInstance::FindNode(int32_t nodeID) const {
  if (nodes_.empty()) return nullptr;
  // An ID of 0 means the current node. It cannot clash with a real one, because AdmitNodes refuses
  // that ID.
  if (nodeID == 0) return &nodes_[current_];
  for (const Node& node : nodes_)
    if (node.description.id == nodeID) return &node;
  return nullptr;
}

// Has a value even for a world without nodes, whose container holds the header and an empty node
// parent.
std::optional<platform::AtomContainer> PlayerVRInstance::WorldInformation() const { return world_; }

std::optional<platform::AtomContainer> PlayerVRInstance::NodeInformation(int32_t nodeID) const {
  const Node* node = FindNode(nodeID);
  if (!node) return std::nullopt;
  return node->information;
}

// ---- The back buffer --------------------------------------------------------------------

void PlayerVRInstance::RemoveBackBufferImaging() {
  // Area and painter are set and cleared together, so a stored area implies an installed painter.
  // The call counts as done even when nothing was installed.
  area_.reset();
  painter_ = nullptr;
  Record("RemoveBackBufferImaging()", true);
}

void PlayerVRInstance::RefreshBackBuffer() { Record("RefreshBackBuffer()", true); }

bool PlayerVRInstance::InstallBackBufferImaging(const host::BackBufferArea& area, host::BackBufferPainter* painter) {
  // A refused call leaves an earlier painter and its area in place.
  bool done = painter && Finite(area.pan) && Finite(area.tilt) && Finite(area.width) && Finite(area.height);
  if (done) {
    area_ = area;
    // Kept as a plain pointer that PaintBackBuffer calls later, so the painter must stay alive
    // until it is replaced, removed or forgotten.
    painter_ = painter;
  }
  Record("InstallBackBufferImaging(" +
             Arguments({Number(area.pan), Number(area.tilt), Number(area.width), Number(area.height),
                        Number(area.flags)}) +
             ")",
         done);
  return done;
}

void PlayerVRInstance::PaintBackBuffer(bool visible, bool refreshed) {
  // Visible is bit 0 and refreshed is bit 1, so both together give 3.
  const uint32_t flagsIn = (visible ? 1u : 0u) | (refreshed ? 2u : 0u);
  if (!painter_) {
    out_ << "vr backbuffer paint in=" << flagsIn << ": none installed\n";
    return;
  }
  // The port lasts for this call only, so a painter must not hold on to it.
  PlayerPort backBuffer(out_, "backbuffer");
  const uint32_t flagsOut = painter_->PaintBackBuffer(flagsIn, backBuffer);
  out_ << "vr backbuffer paint in=" << flagsIn << " out=" << flagsOut << '\n';
}

void PlayerVRInstance::ForgetPainter(const host::BackBufferPainter* painter) {
  // A painter that has already been replaced must not take its successor down with it, so only the
  // installed one is cleared. Nothing is recorded here, unlike in RemoveBackBufferImaging.
  if (!painter || painter != painter_) return;
  painter_ = nullptr;
  area_.reset();
}

// ---- Show -------------------------------------------------------------------------------

bool PlayerVRInstance::IsShowKey(std::string_view key) { return ShowKeys().contains(key); }

std::optional<std::string> PlayerVRInstance::Show(std::string_view key) const {
  auto found = ShowKeys().find(key);
  // An unknown key gives no value, whereas a known key with nothing to show gives the text "none".
  if (found == ShowKeys().end()) return std::nullopt;
  const ShowKey& shown = found->second;
  switch (shown.kind) {
    case ShowKind::kPan: return Number(pan_);
    case ShowKind::kTilt: return Number(tilt_);
    case ShowKind::kFieldOfView: return Number(fieldOfView_);
    case ShowKind::kNode: return nodes_.empty() ? "none" : Number(nodes_[current_].description.id);
    case ShowKind::kInteraction:
      // The float scale shares this kind but is not in the integer map, where `at` would throw for
      // it, so it is answered first.
      if (shown.second == kMouseMotionScale) return Number(mouseMotionScale_);
      return Number(interaction_.at(shown.second));
    case ShowKind::kImaging: return Number(imaging_.at({shown.first, shown.second}));
    case ShowKind::kConstraint: {
      const Range& range = shown.first == kPanConstraint    ? panRange_
                           : shown.first == kTiltConstraint ? tiltRange_
                                                            : fieldOfViewRange_;
      return Number(range.minimum) + "," + Number(range.maximum);
    }
    case ShowKind::kTransition: return Number(swingEnabled_ ? 1 : 0);
    case ShowKind::kTransitionProperty: return Number(swingProperties_.at(shown.second));
    // Lists enabled hot spots whether or not they are visible; the visible list below requires
    // both.
    case ShowKind::kEnabledHotSpots: {
      std::vector<int32_t> ids;
      if (!nodes_.empty())
        for (const VRHotSpotDescription& hotSpot : nodes_[current_].hotSpots)
          if (hotSpot.enabled) ids.push_back(hotSpot.id);
      return IDList(ids);
    }
    case ShowKind::kVisibleHotSpots: return IDList(VisibleHotSpots());
    case ShowKind::kBackBufferArea:
      if (!area_) return "none";
      return "pan=" + Number(area_->pan) + " tilt=" + Number(area_->tilt) + " width=" + Number(area_->width) +
             " height=" + Number(area_->height) + " flags=" + Number(area_->flags);
    case ShowKind::kCalls: return ShowCalls();
  }
  // Each kind returns in the switch, so this only ends the function for a value outside the enum.
  return std::nullopt;
}

}  // namespace pelo::player
