#pragma once
// Offscreen pictures and drawing, as the back-buffer images need them: a track drawn
// into an offscreen instead of (or besides) its own place, a track's picture at a time,
// and offscreens copied into a port with a graphics mode.

#include <cstdint>
#include <memory>
#include <optional>

#include "pelo/export.h"
#include "pelo/host/movie.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::host {

// An offscreen graphics world: pixels of a depth over a rectangle, which the component
// owns once the host has made it.
class PELO_API Offscreen {
 public:
  virtual ~Offscreen() = default;
  virtual platform::Rect Bounds() const = 0;
  virtual int16_t Depth() const = 0;
  // Moves the offscreen's origin: its bounds keep their size and start at (left, top).
  virtual void MoveTo(int16_t left, int16_t top) = 0;
};

// Where drawing goes: the back buffer while the VR instance paints it, or a window.
class PELO_API Port {
 public:
  virtual ~Port() = default;
  // The port's own top-left corner, in the coordinates destinations are given in.
  virtual platform::Point Origin() const = 0;
  // Copies the whole offscreen onto the destination with the transfer mode and op colour
  // (foreground black, background white).
  virtual void CopyBits(const Offscreen& source, const platform::Rect& destination, const GraphicsMode& mode) = 0;
};

// Told after a track has drawn into the offscreen it was given (the track transfer
// procedure), with the port the track's own picture would have gone to.
class PELO_API TrackDrawnObserver {
 public:
  virtual ~TrackDrawnObserver() = default;
  virtual void TrackDrew(Track& track, Port& port) = 0;
};

// The drawing a host offers beyond its movies.
class PELO_API Imaging {
 public:
  virtual ~Imaging() = default;
  // A new offscreen over the bounds at the depth, pixels locked; null when none can be made.
  virtual std::unique_ptr<Offscreen> NewOffscreen(const platform::Rect& /*bounds*/, int16_t /*depth*/) {
    return nullptr;
  }
  // The track draws into the offscreen (and tells the observer after each drawing) until
  // it is told to stop; false when it cannot.
  virtual bool DrawTrackInto(Track& /*track*/, Offscreen& /*offscreen*/, TrackDrawnObserver* /*observer*/) {
    return false;
  }
  virtual void StopDrawingTrackOffscreen(Track& /*track*/) {}
  // The track's picture at a time (in its movie's time units) drawn into a new offscreen
  // of the given bounds and depth; null when there is no picture then.
  virtual std::unique_ptr<Offscreen> TrackPicture(Track& /*track*/, TimeValue /*time*/, const platform::Rect& /*bounds*/,
                                                  int16_t /*depth*/) {
    return nullptr;
  }
};

}  // namespace pelo::host
