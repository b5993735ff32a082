/*
 * Paints pictures and live tracks into the back buffer of a VR track, from a fixed table of slots.
 * A set command reads its operands, empties the slot, fills it with a track's offscreen or a
 * picture time, and installs the imaging procedure again over the union of the slots in use.
 * PaintBackBuffer then copies slots into the buffer, and TrackDrew marks the slots of a track
 * dirty. Slots of one track share an offscreen, so removing, moving or remaking it has to look
 * through the whole table. installedOn_ remembers the VR track that carries the procedure.
 */
#include "movie/back_buffer.h"

#include <cmath>
#include <memory>
#include <optional>

#include "component/command.h"
#include "geometry/drawing_mode.h"
#include "geometry/object_geometry.h"
#include "geometry/rectangle.h"
#include "movie/vr_commands.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// Serves tracks without a usable video depth, and the pictures made in PaintBackBuffer.
constexpr int16_t kDefaultDepth = 24;
constexpr uint32_t kTrackAreaFlags = BackBufferImages::kEveryUpdate | BackBufferImages::kEveryIdle |
                                     BackBufferImages::kHorizontal;  // 11
constexpr uint32_t kPictureAreaFlags = BackBufferImages::kHorizontal;  // 8
// Holds the bits of both sets above (11 and 8), so a blending mode adds bits to the plain flags
// and takes none away.
constexpr uint32_t kBlendingAreaFlags = 15;
// This and kRefreshed are bits tested in the flags PaintBackBuffer receives; kDidDraw is a value
// it returns.
constexpr uint32_t kRectangleVisible = 1;
constexpr uint32_t kRefreshed = 2;
constexpr uint32_t kDidDraw = 1;

bool SameSize(const platform::Rect& a, const platform::Rect& b) {
  return a.right - a.left == b.right - b.left && a.bottom - a.top == b.bottom - b.top;
}

// The depth a track's offscreen takes: its video's, else 24.
int16_t DepthOf(host::Track& track) {
  host::Media* media = track.GetMedia();
  host::VideoMedia* video = media ? media->AsVideo() : nullptr;
  std::optional<int16_t> depth = video ? video->Depth() : std::nullopt;
  return depth && *depth > 0 ? *depth : kDefaultDepth;
}

}  // namespace

std::optional<platform::Rect> BackBufferImages::TrackWindowRect(const host::Movie& movie, const host::Track& track) {
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track.Dimensions();
  if (!dimensions) return std::nullopt;
  // A rectangle is written top, left, bottom, right, so the height (second) goes in before the
  // width (first): a track 320 wide and 240 high starts as 0, 0, 240, 320.
  platform::Rect rect{0, 0, platform::PinToCoordinate(platform::RoundFixedToWhole(dimensions->second)),
                      platform::PinToCoordinate(platform::RoundFixedToWhole(dimensions->first))};
  // The track's matrix has to come before the movie's. With a track offset of 10 in a movie scaled
  // by 2, the left edge lands at 20; the other way round it would land at 10.
  platform::TransformRect(track.Matrix().value_or(platform::MatrixRecord{}), rect);
  platform::TransformRect(movie.Matrix(), rect);
  return rect;
}

uint32_t BackBufferImages::AreaFlags(int32_t mode, uint32_t plain) {
  return mode == kSourceCopy || mode == kDitherCopy ? plain : kBlendingAreaFlags;
}

int32_t BackBufferImages::InUseCount() const {
  int32_t count = 0;
  for (const Slot& slot : slots_) count += slot.inUse ? 1 : 0;
  return count;
}

// What both set operations do around what is their own (`fill`): the checks, the slot
// emptied and set to paint the track at the destination in the mode, then the imaging
// procedure installed again with the slot in use.
template <class Fill>
void BackBufferImages::SetSlot(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
                               const platform::Rect& destination, const host::GraphicsMode& mode,
                               uint32_t plainAreaFlags, Fill fill) {
  // Both refusals come before anything changes, so a slot number out of range or a track without a
  // VR instance leaves the table as it was.
  if (slot < 0 || slot >= kSlotCount) return;
  host::VRInstance* vr = VRInstanceOfTrack(vrTrack);
  if (!vr) return;
  initialised_ = true;  // the slots start empty, and ReleaseAll leaves them so
  // Remove needs the old contents to find out whether their track must stop drawing offscreen, so
  // it runs before the slot is overwritten.
  Remove(slot, vrTrack);
  Slot& entry = slots_[static_cast<size_t>(slot)];
  entry = Slot{};
  entry.track = &track;
  entry.movie = &movie;
  entry.mode = mode;
  entry.destination = destination;
  entry.areaFlags = AreaFlags(mode.mode, plainAreaFlags);
  fill(entry);
  // Has to be set before InstallImaging, which passes over slots not in use and would leave this
  // destination out of the installed area.
  entry.inUse = true;
  InstallImaging(*vrTrack, *vr);
}

void BackBufferImages::SetTrack(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
                                const platform::Rect& destination, const host::GraphicsMode& mode, uint32_t flags) {
  SetSlot(slot, vrTrack, movie, track, destination, mode, kTrackAreaFlags,
          [&](Slot& entry) { DrawTrackOffscreen(entry, movie, track, flags); });
}

void BackBufferImages::SetPicture(int32_t slot, host::Track* vrTrack, host::Movie& movie, host::Track& track,
                                  const platform::Rect& destination, const host::GraphicsMode& mode,
                                  int32_t pictureTime) {
  SetSlot(slot, vrTrack, movie, track, destination, mode, kPictureAreaFlags, [&](Slot& entry) {
    // Only the time is noted here; the first paint that reaches the slot makes the picture, and
    // the dirty mark brings that paint about.
    entry.dirty = true;
    entry.pictureTime = pictureTime;
  });
}

void BackBufferImages::DrawTrackOffscreen(Slot& entry, host::Movie& movie, host::Track& track, uint32_t flags) {
  // Bit 0 keeps the track visible in its own place as well; TrackDrew acts on it.
  entry.showTrack = (flags & 1) != 0;
  std::optional<platform::Rect> bounds = TrackWindowRect(movie, track);
  entry.trackBounds = bounds.value_or(platform::Rect{});
  // A track draws into one offscreen, which every slot of that track shares. Picture slots
  // of the track have none to lend: a track slot after one still gets its own.
  const Slot* sharing = nullptr;
  for (const Slot& other : slots_) {
    if (&other != &entry && other.inUse && other.trackOffscreen && other.track.get() == &track) {
      sharing = &other;
      break;
    }
  }
  // The bounds are taken along with the offscreen, even if the track has moved since. They tell
  // where the offscreen lies, and RefreshTrackOffscreens compares them with the track's present
  // place.
  if (sharing) {
    entry.trackOffscreen = sharing->trackOffscreen;
    entry.trackBounds = sharing->trackBounds;
  } else if (bounds) {
    host::Imaging& imaging = host_.GetImaging();
    std::unique_ptr<host::Offscreen> offscreen = imaging.NewOffscreen(*bounds, DepthOf(track));
    // The offscreen is kept only when the track could be drawn into it. Otherwise the slot has
    // none, and the loops that look for one pass it by.
    if (offscreen && imaging.DrawTrackInto(track, *offscreen, this)) entry.trackOffscreen = std::move(offscreen);
  }
}

void BackBufferImages::RemoveSlot(int32_t slot) {
  Slot& entry = slots_[static_cast<size_t>(slot)];
  // Cleared before the search below, so that the slot does not count itself as a sharer.
  entry.inUse = false;
  entry.pictureOffscreen.reset();
  if (entry.trackOffscreen) {
    // The local reference keeps the offscreen alive until the track has been told to stop drawing
    // into it.
    std::shared_ptr<host::Offscreen> offscreen = std::move(entry.trackOffscreen);
    bool shared = false;
    for (const Slot& other : slots_) shared = shared || (other.inUse && other.trackOffscreen == offscreen);
    if (!shared) {
      if (host::Track* track = entry.track.get()) host_.GetImaging().StopDrawingTrackOffscreen(*track);
    }
  }
}

void BackBufferImages::Remove(int32_t slot, host::Track* vrTrack) {
  if (slot < 0 || slot >= kSlotCount || !slots_[static_cast<size_t>(slot)].inUse) return;
  Slot& entry = slots_[static_cast<size_t>(slot)];
  // Another slot still painting the same offscreen keeps everything else as it is.
  bool sharedOffscreen = false;
  if (entry.trackOffscreen) {
    for (const Slot& other : slots_)
      sharedOffscreen =
          sharedOffscreen || (&other != &entry && other.inUse && other.trackOffscreen == entry.trackOffscreen);
  }
  RemoveSlot(slot);
  if (sharedOffscreen) return;
  // The slots left are painted again on the next visible paint, since the back buffer is refreshed
  // when the procedure is installed anew.
  for (Slot& other : slots_)
    if (other.inUse) other.dirty = true;
  if (host::VRInstance* vr = VRInstanceOfTrack(vrTrack)) InstallImaging(*vrTrack, *vr);
}

// Takes the procedure off the VR instance that has it, unless that is `unless`.
void BackBufferImages::TakeImagingOff(host::VRInstance* unless) {
  host::VRInstance* former = VRInstanceOfTrack(installedOn_.get());
  installedOn_.reset();
  installedArea_.reset();
  // InstallImaging passes its own instance, where it removes the procedure and refreshes by
  // itself; ReleaseAll passes null, so that no instance is spared.
  if (!former || former == unless) return;
  former->RemoveBackBufferImaging();
  former->RefreshBackBuffer();
}

void BackBufferImages::InstallImaging(host::Track& vrTrack, host::VRInstance& vr) {
  TakeImagingOff(&vr);
  vr.RemoveBackBufferImaging();
  vr.RefreshBackBuffer();
  platform::Rect area;
  bool first = true;
  uint32_t flags = 0;
  int32_t inUse = 0;
  int32_t withOffscreen = 0;
  // One procedure serves the whole table: its area is the union of the destinations, and its flags
  // are those of the slots combined.
  for (const Slot& slot : slots_) {
    if (!slot.inUse) continue;
    if (first) {
      area = slot.destination;
      first = false;
    } else {
      platform::UnionRect(area, slot.destination, area);
    }
    flags |= slot.areaFlags;
    ++inUse;
    if (slot.trackOffscreen) ++withOffscreen;
  }
  if (inUse == 0) return;
  // The bit goes to the installed area alone. The slots' own areaFlags, which PaintBackBuffer
  // tests after painting a picture, stay unchanged.
  if (inUse > 1 && withOffscreen > 0) flags |= kAlwaysRefresh;
  std::optional<std::pair<float, float>> topLeft = vr.CoordToAngles(area.left, area.top);
  std::optional<std::pair<float, float>> bottomRight = vr.CoordToAngles(area.right, area.bottom);
  if (!topLeft || !bottomRight) return;
  // The first angle is turned round and the extent is taken from the unturned values: 200 at the
  // left and 260 at the right give 160 and 60.
  host::BackBufferArea installed{360.0f - topLeft->first, topLeft->second, bottomRight->first - topLeft->first,
                                 std::fabs(bottomRight->second - topLeft->second), flags};
  if (!vr.InstallBackBufferImaging(installed, this)) return;
  installedArea_ = installed;
  // Recorded only after a successful install, so TakeImagingOff has nothing to undo after a failed
  // one.
  installedOn_ = &vrTrack;
}

// Offscreens follow their tracks: made anew when the track's size changed, moved when only
// its place did.
void BackBufferImages::RefreshTrackOffscreens() {
  for (Slot& slot : slots_) {
    if (!slot.inUse || !slot.trackOffscreen) continue;
    host::Track* track = slot.track.get();
    host::Movie* movie = slot.movie.get();
    if (!track || !movie) continue;
    std::optional<platform::Rect> bounds = TrackWindowRect(*movie, *track);
    if (!bounds || *bounds == slot.trackBounds) continue;
    // Holds the old offscreen while the loops below compare against it; this slot's own pointer is
    // replaced on the way.
    std::shared_ptr<host::Offscreen> former = slot.trackOffscreen;
    // Bounds going from 0–100 to 10–110 on an axis keep their size, so the offscreen is only
    // moved. The new bounds go to each sharing slot, which this walk then finds up to date.
    if (SameSize(*bounds, slot.trackBounds)) {
      former->MoveTo(bounds->left, bounds->top);
      for (Slot& other : slots_)
        if (other.inUse && other.trackOffscreen == former) other.trackBounds = *bounds;
      continue;
    }
    host::Imaging& imaging = host_.GetImaging();
    std::shared_ptr<host::Offscreen> remade = imaging.NewOffscreen(*bounds, DepthOf(*track));
    // On failure the old offscreen and the old bounds both stay, so the difference remains and the
    // next paint tries again.
    if (!remade || !imaging.DrawTrackInto(*track, *remade, this)) continue;
    for (Slot& other : slots_) {
      if (!other.inUse || other.trackOffscreen != former) continue;
      other.trackOffscreen = remade;
      other.trackBounds = *bounds;
    }
  }
}

uint32_t BackBufferImages::PaintBackBuffer(uint32_t flagsIn, host::Port& backBuffer) {
  // Runs even when the rectangle is not visible, so offscreens keep up with their tracks
  // meanwhile.
  RefreshTrackOffscreens();
  if (!(flagsIn & kRectangleVisible)) return 0;
  // With several slots in use, each is painted every time, in slot order: where destinations
  // overlap, a later slot covers an earlier one, and painting just the dirty one would upset that.
  const bool all = InUseCount() > 1;
  const bool refreshed = (flagsIn & kRefreshed) != 0;
  const platform::Point origin = backBuffer.Origin();
  for (Slot& slot : slots_) {
    if (!slot.inUse || !(slot.dirty || refreshed || all)) continue;
    platform::Rect destination = slot.destination;
    platform::OffsetRect(destination, origin.h, origin.v);
    if (slot.trackOffscreen) {
      backBuffer.CopyBits(*slot.trackOffscreen, destination, slot.mode);
      slot.dirty = false;
    }
    // A time of -1 means there is no picture to paint.
    if (slot.pictureTime != -1) {
      host::Track* track = slot.track.get();
      if (!slot.pictureOffscreen && track) {
        // The destination's size moved to the origin: top 10, left 20, bottom 110, right 220
        // becomes 0, 0, 100, 200. The picture made is kept until the slot is removed.
        platform::Rect size{0, 0, static_cast<int16_t>(slot.destination.bottom - slot.destination.top),
                            static_cast<int16_t>(slot.destination.right - slot.destination.left)};
        slot.pictureOffscreen = host_.GetImaging().TrackPicture(*track, slot.pictureTime, size, kDefaultDepth);
      }
      // The slot's dirty mark is not cleared here, so a picture that could not be made is tried
      // again.
      if (!slot.pictureOffscreen) continue;
      backBuffer.CopyBits(*slot.pictureOffscreen, destination, slot.mode);
      // Slots that always refresh stay dirty.
      slot.dirty = (slot.areaFlags & kAlwaysRefresh) != 0;
    }
  }
  return kDidDraw;
}

void BackBufferImages::TrackDrew(host::Track& track, host::Port& port) {
  bool shown = false;
  for (Slot& slot : slots_) {
    if (!slot.inUse || slot.track.get() != &track) continue;
    // Each slot of the track is marked, while the copy below happens at most once per call,
    // because they share one offscreen.
    slot.dirty = true;
    if (shown || !slot.trackOffscreen || !slot.showTrack) continue;
    // The track stays visible in its own place, drawn with its media's graphics mode.
    host::Media* media = track.GetMedia();
    host::GraphicsMode mode = media ? media->GetGraphicsMode().value_or(host::GraphicsMode{}) : host::GraphicsMode{};
    port.CopyBits(*slot.trackOffscreen, slot.trackBounds, mode);
    shown = true;
  }
}

void BackBufferImages::ReleaseAll() {
  // A second call does nothing until SetSlot has used the table again.
  if (!initialised_) return;
  initialised_ = false;
  // The procedure comes off before the slots are emptied, while the table it paints from is still
  // whole.
  TakeImagingOff(nullptr);
  for (Slot& slot : slots_) {
    if (slot.trackOffscreen) {
      if (host::Track* track = slot.track.get()) host_.GetImaging().StopDrawingTrackOffscreen(*track);
    }
    slot = Slot{};
  }
}

namespace {

// The instance's table, made by the first set operation that gets as far as it.
BackBufferImages* Table(Command& command, bool make) {
  // Removing passes make as false: without a table there is nothing to remove, and none is made
  // for it.
  PeloGlobals& globals = command.globals;
  if (!globals.backBufferImages && make && globals.host)
    globals.backBufferImages = std::make_unique<BackBufferImages>(*globals.host);
  return static_cast<BackBufferImages*>(globals.backBufferImages.get());
}

// What both set operations need: all four objects, the track that will be painted, and
// the table, made once all the rest is there.
struct SetOperands {
  BackBufferImages* table = nullptr;
  host::Track* vrTrack = nullptr;
  TrackRef painted;
  platform::Rect destination;
  host::GraphicsMode mode;
};

// Parameter 0, the slot, and 5, a picture time or flags, are left to the callers, which read them
// differently. An object missing, or a track or mode that cannot be had, makes the command do
// nothing.
std::optional<SetOperands> ReadSetOperands(Command& command) {
  PeloTarget* vrTarget = command.GetObject<PeloTarget>(1);
  PeloTarget* trackTarget = command.GetObject<PeloTarget>(2);
  PeloRectangle* rectangle = command.GetObject<PeloRectangle>(3);
  PeloDrawingMode* drawingMode = command.GetObject<PeloDrawingMode>(4);
  if (!vrTarget || !trackTarget || !rectangle || !drawingMode) return std::nullopt;
  TrackRef painted = trackTarget->ResolveTrackTarget();
  if (!painted) return std::nullopt;
  std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(drawingMode);
  if (!mode) return std::nullopt;
  host::Track* vrTrack = vrTarget->ResolveTrack();
  // Asked for last, so that a command with missing operands does not create the table.
  BackBufferImages* table = Table(command, true);
  if (!table) return std::nullopt;
  return SetOperands{table, vrTrack, painted, rectangle->Bounds(), *mode};
}

void SetBackBufferPicture(Command& command) {
  if (std::optional<SetOperands> set = ReadSetOperands(command))
    set->table->SetPicture(command.Integer(0), set->vrTrack, *set->painted.movie, *set->painted.track, set->destination,
                           set->mode, command.Integer(5));
}

void SetBackBufferTrack(Command& command) {
  if (std::optional<SetOperands> set = ReadSetOperands(command))
    set->table->SetTrack(command.Integer(0), set->vrTrack, *set->painted.movie, *set->painted.track, set->destination,
                         set->mode, command.Unsigned(5));
}

void RemoveBackBufferImage(Command& command) {
  PeloTarget* vrTarget = command.GetObject<PeloTarget>(1);
  BackBufferImages* table = Table(command, false);
  if (!vrTarget || !table) return;
  table->Remove(command.Integer(0), vrTarget->ResolveTrack());
}

// Each n in a parameter string stands for one position the handler reads: slot, VR target, painted
// track, rectangle, drawing mode, then time or flags. Removal reads just the first two.
const GlobalCommand kRows[] = {
    {FourCC("W00b"), "SetBackBufferPicture", "nnnnnn", &SetBackBufferPicture},
    {FourCC("W00c"), "SetBackBufferTrack", "nnnnnn", &SetBackBufferTrack},
    {FourCC("W00d"), "RemoveBackBufferImage", "nn", &RemoveBackBufferImage},
};

}  // namespace

constexpr GlobalCommandTable kBackBufferCommands = kRows;

}  // namespace pelo
