#pragma once
// A QuickTime VR movie playing inside a movie track, as the VR commands drive it: its
// interaction and imaging properties, the view (pan, tilt, field of view) and how it
// swings there, hot spots, the world and node information atoms, and the back buffer
// that other tracks and pictures can be painted into.
//
// Properties, imaging modes, constraint kinds, transition types and properties and hot
// spot selectors are the VR manager's numbers, passed through unchanged. Angles are in
// degrees. Every operation has an answer for a host that cannot do it.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/atoms.h"
#include "platform/quickdraw.h"
#include "platform/region.h"

namespace pelo::host {

class Port;
class Track;

// Where the back buffer's imaging procedure paints: an area of the panorama in angles,
// and the back-buffer area flags (1 every update, 2 every idle, 4 always refresh, 8
// horizontal).
struct BackBufferArea {
  float pan = 0;
  float tilt = 0;
  float width = 0;
  float height = 0;
  uint32_t flags = 0;
};

// The component's side of the back buffer: the host calls it when it draws the area,
// with the back buffer as the port; it answers the flags out (1: it drew). Flags in: 1
// the area is visible, 2 the back buffer was refreshed.
class BackBufferPainter {
 public:
  virtual ~BackBufferPainter() = default;
  virtual uint32_t PaintBackBuffer(uint32_t flagsIn, Port& backBuffer) = 0;
};

class VRInstance {
 public:
  virtual ~VRInstance() = default;

  // Interaction properties hold 16-bit, 32-bit, boolean or float values by property.
  virtual std::optional<int32_t> GetInteractionInteger(uint32_t /*property*/) const { return std::nullopt; }
  virtual bool SetInteractionInteger(uint32_t /*property*/, int32_t /*value*/) { return false; }
  virtual std::optional<float> GetInteractionFloat(uint32_t /*property*/) const { return std::nullopt; }
  virtual bool SetInteractionFloat(uint32_t /*property*/, float /*value*/) { return false; }

  virtual std::optional<int32_t> GetImagingProperty(int32_t /*mode*/, uint32_t /*property*/) const {
    return std::nullopt;
  }
  virtual bool SetImagingProperty(int32_t /*mode*/, uint32_t /*property*/, int32_t /*value*/) { return false; }
  virtual bool SetConstraints(uint16_t /*kind*/, float /*minimum*/, float /*maximum*/) { return false; }

  // Swinging to a view: the transition is enabled and given properties, the angles set
  // inside an update stream, and the view updated.
  virtual bool EnableTransition(uint32_t /*type*/, bool /*enable*/) { return false; }
  virtual bool SetTransitionProperty(uint32_t /*type*/, uint32_t /*property*/, int32_t /*value*/) { return false; }
  virtual bool BeginUpdateStream(int32_t /*mode*/) { return false; }
  virtual bool EndUpdateStream() { return false; }
  virtual bool Update(int32_t /*mode*/) { return false; }
  virtual bool SetPanAngle(float /*degrees*/) { return false; }
  virtual bool SetTiltAngle(float /*degrees*/) { return false; }
  virtual bool SetFieldOfView(float /*degrees*/) { return false; }
  // The view as it is now.
  virtual std::optional<float> PanAngle() const { return std::nullopt; }
  virtual std::optional<float> TiltAngle() const { return std::nullopt; }
  virtual std::optional<float> FieldOfView() const { return std::nullopt; }

  virtual bool EnableHotSpot(uint32_t /*selector*/, uint32_t /*value*/, bool /*enable*/) { return false; }
  virtual bool TriggerHotSpot(int32_t /*hotSpotID*/) { return false; }
  virtual std::vector<int32_t> VisibleHotSpots() const { return {}; }
  virtual std::optional<platform::Region> HotSpotRegion(int32_t /*hotSpotID*/) const { return std::nullopt; }

  // Window points and panorama coordinates to angles (pan, tilt), and back.
  virtual std::optional<std::pair<float, float>> PointToAngles(platform::Point /*point*/) const { return std::nullopt; }
  virtual std::optional<std::pair<float, float>> CoordToAngles(float /*x*/, float /*y*/) const { return std::nullopt; }
  virtual std::optional<std::pair<float, float>> AnglesToCoord(float /*pan*/, float /*tilt*/) const {
    return std::nullopt;
  }

  // The VR world and the information of a node (0: the current one).
  virtual std::optional<platform::AtomContainer> WorldInformation() const { return std::nullopt; }
  virtual std::optional<platform::AtomContainer> NodeInformation(int32_t /*nodeID*/) const { return std::nullopt; }

  // The back buffer: one imaging procedure with one area of interest, or none.
  virtual void RemoveBackBufferImaging() {}
  virtual void RefreshBackBuffer() {}
  virtual bool InstallBackBufferImaging(const BackBufferArea& /*area*/, BackBufferPainter* /*painter*/) {
    return false;
  }
};

}  // namespace pelo::host
