#pragma once
// The player's QuickTime VR instance: the nodes and hot spots a script gives a `vr`
// track, and the viewer state that VR commands change, kept so that scripts can show it.
//
// Geometry. The panorama is a 3600 x 1800 pixel image of the full circle: a panorama
// coordinate (x, y) lies at pan x / 10 and tilt 90 - y / 10, so pan grows to the right
// and tilt upward. Coordinates outside the image give angles outside 0..360 and -90..90
// (the map is linear, which keeps an area's right edge at 360 rather than 0); angles
// turned into coordinates take their pan into 0..360 first. The view shows the field of
// view vertically across the view rectangle, centred on the current pan and tilt, with
// square pixels and no projection: a window point (h, v) lies at pan + (h - centre h) x
// field of view / view height and tilt - (v - centre v) x the same, the pan taken into
// 0..360 and the tilt no further than the poles. The back buffer is the panorama image
// with its top-left corner at (0, 0).
//
// The view starts at pan 0, tilt 0, field of view 60 in a view of 320 x 240 pixels at
// the window's origin. Pan stays within its constraint, taken around the circle (the
// full circle by default): an angle outside a partial range goes to the nearer end.
// Tilt (-90..90) and field of view (5..120) are clamped to theirs. A constraint takes
// effect at once on the view, and its limits are cut to tilt -90..90 and field of view
// 1..180.
//
// Properties start at the values a movie reads without a VR instance. Imaging modes: 1
// static, 2 motion, 0 the current one (static, except inside an update stream in
// motion), 100 both (to set only). Imaging properties 1 correction, 2 quality and 3
// direct draw start at 2, 768, 1 when static and 1, 512, 1 in motion; property 100
// reads the current mode. The swing transition (type 1) has speed (1) and direction (2),
// starting at 1 and 0.
//
// Hot spots belong to their node; every hot spot operation acts on the current node,
// which no operation changes. Hot spot selectors: 0 by ID, 1 by type, 2 all.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/vr.h"
#include "platform/atoms.h"
#include "platform/fourcc.h"
#include "platform/quickdraw.h"
#include "player/model/call_record.h"

namespace pelo::player {

struct VRNodeDescription {
  int32_t id = 0;
  std::string name;
  std::string comment;
  bool current = false;
};

struct VRHotSpotDescription {
  int32_t node = 0;
  int32_t id = 0;
  std::string name;
  std::string comment;
  bool visible = true;
  bool enabled = true;
  std::optional<platform::Rect> region;
  uint32_t type = platform::FourCC("undf");  // what EnableHotSpot selects by type
};

// The VR world and node information containers of those descriptions, in the layout of
// the VR file format (see vr_world.cpp), as the player's VR instances answer with them.
// A text is cut at 65,535 bytes, what its 16-bit length counts.
platform::AtomContainer BuildWorldInformation(const std::vector<VRNodeDescription>& nodes, int32_t defaultNode);
platform::AtomContainer BuildNodeInformation(const VRNodeDescription& node,
                                             const std::vector<VRHotSpotDescription>& hotSpots);

class PlayerVRInstance : public host::VRInstance {
 public:
  // What one VR world may hold. Names and comments are bytes.
  static constexpr size_t kMaxNodes = 256;
  static constexpr size_t kMaxHotSpots = 1024;  // over all nodes
  static constexpr size_t kMaxTextLength = 4096;
  // The VR calls that `calls` keeps between two shows; older ones are counted only.
  static constexpr size_t kMaxRecordedCalls = CallRecord::kMaxCalls;

  // The first problem of a world description, as a message for the script's check pass:
  // too many nodes or hot spots, a text too long, node ID 0 (it names the current node),
  // a node ID twice, more than one current node, a hot spot of a node the world does not
  // have or an ID twice in one node. Nothing when the world can be built as described.
  static std::optional<std::string> CheckWorld(const std::vector<VRNodeDescription>& nodes,
                                               const std::vector<VRHotSpotDescription>& hotSpots);

  // Nodes and hot spots of one `vr` track, as the script's `node` and `hotspot` lines
  // give them. The first node is current unless another says current. A description
  // that CheckWorld refuses is built as far as it goes: what passes a bound, repeats an
  // ID or names no node is left out, texts are cut at kMaxTextLength.
  PlayerVRInstance(std::vector<VRNodeDescription> nodes, std::vector<VRHotSpotDescription> hotSpots,
                   std::ostream& out);

  // The rectangle the view fills in the window, for PointToAngles.
  void SetViewRect(const platform::Rect& view) { view_ = view; }

  // For the check pass of `show vr PATH KEY`.
  static bool IsShowKey(std::string_view key);
  // The VALUE text printed after "vr PATH KEY = "; nullopt for a key that is not one.
  // Showing `calls` starts its record again.
  std::optional<std::string> Show(std::string_view key) const;

  // `paint vr PATH [visible] [refreshed]`: the host draws the installed back-buffer area
  // now, calling the installed painter with flags in (1 visible, 2 refreshed) and a
  // back-buffer port, then prints "vr backbuffer paint in=F out=G"; with no painter
  // installed it prints "vr backbuffer paint in=F: none installed".
  void PaintBackBuffer(bool visible, bool refreshed);
  // The painter is about to go (its component instance closes): when it is the one
  // installed, the area goes with it, so that no later paint calls it.
  void ForgetPainter(const host::BackBufferPainter* painter);

  // host::VRInstance
  std::optional<int32_t> GetInteractionInteger(uint32_t property) const override;
  bool SetInteractionInteger(uint32_t property, int32_t value) override;
  std::optional<float> GetInteractionFloat(uint32_t property) const override;
  bool SetInteractionFloat(uint32_t property, float value) override;
  std::optional<int32_t> GetImagingProperty(int32_t mode, uint32_t property) const override;
  bool SetImagingProperty(int32_t mode, uint32_t property, int32_t value) override;
  bool SetConstraints(uint16_t kind, float minimum, float maximum) override;
  bool EnableTransition(uint32_t type, bool enable) override;
  bool SetTransitionProperty(uint32_t type, uint32_t property, int32_t value) override;
  bool BeginUpdateStream(int32_t mode) override;
  bool EndUpdateStream() override;
  bool Update(int32_t mode) override;
  bool SetPanAngle(float degrees) override;
  bool SetTiltAngle(float degrees) override;
  bool SetFieldOfView(float degrees) override;
  std::optional<float> PanAngle() const override { return pan_; }
  std::optional<float> TiltAngle() const override { return tilt_; }
  std::optional<float> FieldOfView() const override { return fieldOfView_; }
  bool EnableHotSpot(uint32_t selector, uint32_t value, bool enable) override;
  bool TriggerHotSpot(int32_t hotSpotID) override;
  std::vector<int32_t> VisibleHotSpots() const override;
  std::optional<platform::Region> HotSpotRegion(int32_t hotSpotID) const override;
  std::optional<std::pair<float, float>> PointToAngles(platform::Point point) const override;
  std::optional<std::pair<float, float>> CoordToAngles(float x, float y) const override;
  std::optional<std::pair<float, float>> AnglesToCoord(float pan, float tilt) const override;
  std::optional<platform::AtomContainer> WorldInformation() const override;
  std::optional<platform::AtomContainer> NodeInformation(int32_t nodeID) const override;
  void RemoveBackBufferImaging() override;
  void RefreshBackBuffer() override;
  bool InstallBackBufferImaging(const host::BackBufferArea& area, host::BackBufferPainter* painter) override;

 private:
  struct Node {
    VRNodeDescription description;
    std::vector<VRHotSpotDescription> hotSpots;  // in description order
    platform::AtomContainer information;
  };
  struct Range {
    float minimum;
    float maximum;
  };

  std::ostream& out_;
  std::vector<Node> nodes_;
  size_t current_ = 0;  // index into nodes_, when there are any
  platform::AtomContainer world_;

  std::map<uint32_t, int32_t> interaction_;  // the integer properties, by number
  float mouseMotionScale_ = 180.0f;
  std::map<std::pair<int32_t, uint32_t>, int32_t> imaging_;  // (static or motion mode, property)
  float pan_ = 0;
  float tilt_ = 0;
  float fieldOfView_ = 60;
  Range panRange_{0, 360};
  Range tiltRange_{-90, 90};
  Range fieldOfViewRange_{5, 120};
  bool swingEnabled_ = false;
  std::map<uint32_t, int32_t> swingProperties_;
  std::optional<int32_t> updateStreamMode_;
  platform::Rect view_{0, 0, 240, 320};
  std::optional<host::BackBufferArea> area_;
  host::BackBufferPainter* painter_ = nullptr;

  mutable CallRecord calls_;

  void Record(std::string call, bool done) const;
  int32_t CurrentImagingMode() const;
  VRHotSpotDescription* FindHotSpot(int32_t hotSpotID);
  const VRHotSpotDescription* FindHotSpot(int32_t hotSpotID) const;
  const Node* FindNode(int32_t nodeID) const;
  std::string ShowCalls() const;
};

}  // namespace pelo::player
