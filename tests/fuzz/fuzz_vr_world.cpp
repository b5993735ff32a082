// Arbitrary bytes as a VR world description and then as VR calls: a world that passes
// the check reads back exactly through the component's reader, any world is built
// without fault, and no sequence of calls breaks the viewer's state.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "movie/vr_atoms.h"
#include "player/model/vr_world.h"

namespace {

using pelo::player::PlayerVRInstance;
using pelo::player::VRHotSpotDescription;
using pelo::player::VRNodeDescription;

// Reads the input from front to back without owning it, so the data must outlive the reader. at_
// stops at size_, and from there Byte gives 0, so the other readers fill up with zeros instead of
// reading past the end.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The sign is kept: byte 0xFF becomes -1, so the range is -128 to 127 and negative IDs occur as
  // well.
  int32_t Small() { return static_cast<int8_t>(Byte()); }  // IDs that collide often
  // High byte first: 0, 0, 1, 2 make 258. Input that ends inside a word leaves zeros in its low
  // bytes.
  uint32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | Byte();
    return word;
  }
  // Every bit pattern is let through, NaN and the infinities included. Copying the bytes avoids
  // reading an integer through a float pointer, which the language leaves undefined.
  float Float() {
    uint32_t bits = Word();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // The high byte is read in a statement of its own because the operands of | have no fixed order
  // of evaluation.
  int16_t Coordinate() {
    uint8_t high = Byte();
    return static_cast<int16_t>((high << 8) | Byte());
  }
  // A braced list is evaluated from left to right, so the four coordinates take their bytes in a
  // fixed order. Nothing sorts them, so a rectangle can be inverted.
  pelo::platform::Rect Rectangle() { return {Coordinate(), Coordinate(), Coordinate(), Coordinate()}; }
  // Takes 0 to 7 bytes: a length byte of 13 asks for 5. The text is shorter if the input ends
  // first, and it may hold zero bytes.
  std::string Text() {
    size_t length = Byte() % 8;
    std::string text;
    while (length-- > 0 && !Empty()) text.push_back(static_cast<char>(Byte()));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The trap ends the process in every build, where an assert would vanish under NDEBUG, so the
// fuzzer keeps the input that failed.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A world that the check accepts gives back what describes it.
void CheckRoundTrip(const PlayerVRInstance& vr, const std::vector<VRNodeDescription>& nodes,
                    const std::vector<VRHotSpotDescription>& hotSpots) {
  std::optional<pelo::platform::AtomContainer> world = vr.WorldInformation();
  Check(world && pelo::vr::NodeCount(*world) == static_cast<int32_t>(nodes.size()));
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Atom indexes count from one, the vector's from zero.
    Check(pelo::vr::NodeIDAt(*world, static_cast<int32_t>(i + 1)) == nodes[i].id);
    std::optional<pelo::platform::AtomContainer> node = vr.NodeInformation(nodes[i].id);
    Check(node && pelo::vr::NodeName(*node) == nodes[i].name && pelo::vr::NodeComment(*node) == nodes[i].comment);
    // Gathers this node's hot spot IDs in the order of their description, since the reader has to
    // return them in that same order.
    std::vector<int32_t> ids;
    for (const VRHotSpotDescription& hotSpot : hotSpots) {
      if (hotSpot.node != nodes[i].id) continue;
      ids.push_back(hotSpot.id);
      Check(pelo::vr::HotSpotName(*node, hotSpot.id) == hotSpot.name);
      Check(pelo::vr::HotSpotComment(*node, hotSpot.id) == hotSpot.comment);
    }
    Check(pelo::vr::HotSpotIDs(*node) == ids);
  }
}

// Show has to answer each of these at the end, whichever calls came before and even if there were
// none.
const char* const kKeys[] = {"pan", "tilt", "fov", "node", "calls", "hotspots.enabled", "hotspots.visible",
                             "backbuffer.area", "interaction.1", "interaction.2", "interaction.3", "interaction.4",
                             "interaction.101", "interaction.102", "interaction.103", "imaging.1.1", "imaging.1.2",
                             "imaging.1.3", "imaging.2.1", "imaging.2.2", "imaging.2.3", "constraint.0",
                             "constraint.1", "constraint.2", "transition.1", "transition.1.1", "transition.1.2"};

class NullPainter : public pelo::host::BackBufferPainter {
 public:
  uint32_t PaintBackBuffer(uint32_t flagsIn, pelo::host::Port&) override { return flagsIn & 1; }
};

}  // namespace

// The input is spent in three stretches: the nodes, the hot spots, and then calls until no byte is
// left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  std::vector<VRNodeDescription> nodes(bytes.Byte() % 6);
  for (VRNodeDescription& node : nodes) {
    node.id = bytes.Small();
    node.name = bytes.Text();
    node.comment = bytes.Text();
    node.current = (bytes.Byte() & 1) != 0;
  }
  std::vector<VRHotSpotDescription> hotSpots(bytes.Byte() % 10);
  for (VRHotSpotDescription& hotSpot : hotSpots) {
    hotSpot.node = bytes.Small();
    hotSpot.id = bytes.Small();
    hotSpot.name = bytes.Text();
    hotSpot.comment = bytes.Text();
    uint8_t flags = bytes.Byte();
    hotSpot.visible = (flags & 1) != 0;
    hotSpot.enabled = (flags & 2) != 0;
    // The region's eight bytes are taken just when this bit is set; otherwise the next byte is
    // already the type.
    if (flags & 4) hotSpot.region = bytes.Rectangle();
    hotSpot.type = bytes.Byte() % 2;
  }
  std::ostringstream out;
  PlayerVRInstance vr(nodes, hotSpots, out);
  // A false result means the world was accepted. A refused one cannot be compared: with two nodes
  // of one ID, the lookup by ID could not give back both names. It still goes through the calls
  // below.
  if (!PlayerVRInstance::CheckWorld(nodes, hotSpots)) CheckRoundTrip(vr, nodes, hotSpots);

  NullPainter painter;
  // Each pass takes at least the byte that picks the call, so the loop ends. The last call may get
  // zeros for its missing arguments.
  while (!bytes.Empty()) {
    switch (bytes.Byte() % 16) {
      case 0: vr.SetInteractionInteger(bytes.Byte(), static_cast<int32_t>(bytes.Word())); break;
      case 1: vr.SetInteractionFloat(bytes.Byte(), bytes.Float()); break;
      case 2: vr.SetImagingProperty(bytes.Small(), bytes.Byte(), static_cast<int32_t>(bytes.Word())); break;
      // The kind runs from 0 to 3, one beyond the constraints that kKeys lists.
      case 3: vr.SetConstraints(bytes.Byte() % 4, bytes.Float(), bytes.Float()); break;
      case 4: vr.SetPanAngle(bytes.Float()); break;
      case 5: vr.SetTiltAngle(bytes.Float()); break;
      case 6: vr.SetFieldOfView(bytes.Float()); break;
      case 7: vr.BeginUpdateStream(bytes.Small()); break;
      case 8: vr.EndUpdateStream(); break;
      case 9: vr.EnableHotSpot(bytes.Byte() % 4, static_cast<uint32_t>(bytes.Small()), bytes.Byte() & 1); break;
      case 10: vr.TriggerHotSpot(bytes.Small()); break;
      case 11:
        vr.PointToAngles({bytes.Coordinate(), bytes.Coordinate()});
        vr.CoordToAngles(bytes.Float(), bytes.Float());
        vr.AnglesToCoord(bytes.Float(), bytes.Float());
        break;
      case 12:
        vr.InstallBackBufferImaging({bytes.Float(), bytes.Float(), bytes.Float(), bytes.Float(), bytes.Word()},
                                    &painter);
        break;
      case 13: vr.PaintBackBuffer(bytes.Byte() & 1, bytes.Byte() & 2); break;
      case 14: vr.SetViewRect(bytes.Rectangle()); break;
      default:
        vr.HotSpotRegion(bytes.Small());
        vr.VisibleHotSpots();
        vr.NodeInformation(bytes.Small());
        vr.EnableTransition(bytes.Byte() % 3, bytes.Byte() & 1);
        vr.SetTransitionProperty(bytes.Byte() % 3, bytes.Byte() % 4, static_cast<int32_t>(bytes.Word()));
        vr.Update(bytes.Small());
        break;
    }
  }
  // This comes before the lines below, which dereference what Show returns.
  for (const char* key : kKeys) Check(vr.Show(key).has_value());
  // The view stays a view: finite angles, tilt between the poles, a field of view.
  const float tilt = std::strtof(vr.Show("tilt")->c_str(), nullptr);
  const float fieldOfView = std::strtof(vr.Show("fov")->c_str(), nullptr);
  Check(std::isfinite(std::strtof(vr.Show("pan")->c_str(), nullptr)));
  // A NaN fails both comparisons, so tilt and field of view need no separate test for being
  // finite.
  Check(tilt >= -90 && tilt <= 90);
  Check(fieldOfView >= 1 && fieldOfView <= 180);
  return 0;
}
