#pragma once
// The back-buffer image table of an instance: up to 256 slots, each painting a track (as
// it draws, through an offscreen shared by every slot of that track) or a track's picture
// at a time into a QuickTime VR movie's back buffer, with a transfer mode and op colour.
// The table installs one imaging procedure with one area of interest, the union of what
// the slots paint, on the VR instance of the last operation.

#include <array>
#include <cstdint>
#include <memory>

#include "component/globals.h"
#include "host/imaging.h"
#include "host/movie.h"
#include "host/system.h"
#include "host/vr.h"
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

  // Nothing happens for a slot above 255, a VR instance or track that is missing.
  void SetTrack(int32_t slot, host::VRInstance* vr, host::Movie& movie, host::Track& track,
                const platform::Rect& destination, const host::GraphicsMode& mode, uint32_t flags);
  void SetPicture(int32_t slot, host::VRInstance* vr, host::Movie& movie, host::Track& track,
                  const platform::Rect& destination, const host::GraphicsMode& mode, int32_t pictureTime);
  void Remove(int32_t slot, host::VRInstance* vr);
  // At close: every slot goes, every track stops drawing offscreen.
  void ReleaseAll();

  bool Initialised() const { return initialised_; }
  const Slot& At(int32_t slot) const { return slots_[static_cast<size_t>(slot)]; }
  // The area last installed, and on which VR instance; none while no slot is in use.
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

  bool Prepare(int32_t slot, host::VRInstance* vr);
  void RemoveSlot(int32_t slot);
  void InstallImaging(host::VRInstance* vr);
  void RefreshTrackOffscreens();
  int32_t InUseCount() const;
  static uint32_t AreaFlags(int32_t mode, uint32_t plain);
};

}  // namespace pelo
