#pragma once
// The back-buffer image table of an instance: up to 256 slots, each painting a track (as
// it draws, through an offscreen shared by every slot of that track) or a track's picture
// at a time into a QuickTime VR movie's back buffer, with a transfer mode and op colour.
// The table installs one imaging procedure with one area of interest, the union of what
// the slots paint, on the VR instance of the last operation. Each operation names the VR
// movie by the movie track that plays it, and the table remembers that track, not the
// instance: the procedure is taken off the VR instance again when it moves to another one
// and when the table is released, so that no VR movie keeps painting through a table
// that is gone.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "component/instance_globals.h"
#include "host/imaging.h"
#include "host/movie.h"
#include "host/system.h"
#include "host/vr.h"
#include "objects/class_description.h"
#include "platform/quickdraw.h"

namespace pelo {

class BackBufferImages final : public InstanceState, public host::BackBufferPainter, public host::TrackDrawnObserver {
 public:
  static constexpr int32_t kSlotCount = 256;
  // Area flags.
  static constexpr uint32_t kEveryUpdate = 1;
  static constexpr uint32_t kEveryIdle = 2;
  static constexpr uint32_t kAlwaysRefresh = 4;
  static constexpr uint32_t kHorizontal = 8;
  // Transfer modes that copy without blending.
  static constexpr int32_t kSourceCopy = 0;
  static constexpr int32_t kDitherCopy = 64;

  struct Slot {
    bool inUse = false;
    bool dirty = false;
    bool showTrack = false;
    host::GraphicsMode mode;
    platform::Rect destination;
    int32_t pictureTime = -1;  // -1 for a track slot
    host::HostRef<host::Track> track;
    host::HostRef<host::Movie> movie;  // the track's
    platform::Rect trackBounds;
    std::shared_ptr<host::Offscreen> trackOffscreen;  // shared by the slots of one track
    std::unique_ptr<host::Offscreen> pictureOffscreen;
    uint32_t areaFlags = 0;
  };

  explicit BackBufferImages(host::Host& host) : host_(host) {}
  ~BackBufferImages() override { ReleaseAll(); }
  BackBufferImages(const BackBufferImages&) = delete;
  BackBufferImages& operator=(const BackBufferImages&) = delete;

  // `vrTrack` is the movie track that plays the VR movie. Nothing happens for a slot
  // outside 0..255 or a track that plays no VR movie.
  void SetTrack(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
                const platform::Rect& destination, const host::GraphicsMode& mode, uint32_t flags);
  void SetPicture(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
                  const platform::Rect& destination, const host::GraphicsMode& mode, int32_t pictureTime);
  // The slot goes whatever `vrTrack` is; the imaging procedure is installed again only on
  // a VR movie.
  void Remove(int32_t slot, host::Track* vrTrack);
  // At close: every slot goes, every track stops drawing offscreen, and the imaging
  // procedure is taken off its VR instance.
  void ReleaseAll();

  bool Initialised() const { return initialised_; }
  const Slot& At(int32_t slot) const { return slots_[static_cast<size_t>(slot)]; }
  // The area installed with the imaging procedure; none while no procedure is installed.
  const std::optional<host::BackBufferArea>& InstalledArea() const { return installedArea_; }

  // A track's rectangle in window coordinates: its dimensions through its matrix and its
  // movie's.
  static std::optional<platform::Rect> TrackWindowRect(const host::Movie& movie, const host::Track& track);

  uint32_t PaintBackBuffer(uint32_t flagsIn, host::Port& backBuffer) override;
  void TrackDrew(host::Track& track, host::Port& port) override;

 private:
  host::Host& host_;
  bool initialised_ = false;
  std::array<Slot, kSlotCount> slots_;
  std::optional<host::BackBufferArea> installedArea_;
  host::HostRef<host::Track> installedOn_;  // the movie track of the VR movie that has the procedure

  template <class Fill>
  void SetSlot(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
               const platform::Rect& destination, const host::GraphicsMode& mode, uint32_t plainAreaFlags, Fill fill);
  // A track slot's own part: the offscreen the track draws into, shared by every slot of
  // the track.
  void DrawTrackOffscreen(Slot& entry, host::Movie& movie, host::Track& track, uint32_t flags);
  void RemoveSlot(int32_t slot);
  void InstallImaging(host::Track& vrTrack, host::VRInstance& vr);
  void TakeImagingOff(host::VRInstance* unless);
  void RefreshTrackOffscreens();
  int32_t InUseCount() const;
  static uint32_t AreaFlags(int32_t mode, uint32_t plain);
};

// The back-buffer image commands: a slot (0 to 255), the Target naming the VR movie's
// movie track, and for the set operations the Target of the track to paint, a Rectangle
// for where it goes, a DrawingMode and the flags or the picture time.
extern const GlobalCommandTable kBackBufferCommands;

}  // namespace pelo
