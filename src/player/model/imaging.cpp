/*
 * Makes offscreens that carry only a number, bounds and depth, and reports on a stream what would
 * have been drawn. The imaging owns one shared state and its offscreens hold weak references to
 * it, so either side may go first. DrawTrackInto enters a track in that state's table, DrawTrack
 * looks it up there and tells the observer, and the entry goes when the drawing is stopped, the
 * offscreen dies or the track is found disposed. Refused requests change neither the numbering nor
 * the table.
 */
#include "player/model/imaging.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "player/model/properties.h"

namespace pelo::player {

// What the imaging and its offscreens share: where lines go, the numbering, and which
// track draws into which offscreen.
struct PlayerOffscreen::Shared {
  // The track reference turns null when the track is disposed, which is how stale entries are
  // told. The offscreen pointer needs no such check, because ~PlayerOffscreen erases the entries
  // that name it.
  struct Drawing {
    host::HostRef<host::Track> track;
    PlayerOffscreen* offscreen;
    host::TrackDrawnObserver* observer;
  };

  explicit Shared(std::ostream& stream) : out(stream) {}

  std::ostream& out;
  int32_t nextNumber = 1;
  size_t liveOffscreens = 0;
  // Keyed by address for lookup alone. An address can be reused by a later track, so go through
  // DrawingOf rather than trusting a key that is found.
  std::map<const host::Track*, Drawing> drawings;

  // The drawing of a track that still exists.
  Drawing* DrawingOf(const host::Track& track) {
    auto found = drawings.find(&track);
    if (found == drawings.end()) return nullptr;
    if (found->second.track.get() != &track) {  // a disposed track whose address came back
      drawings.erase(found);
      return nullptr;
    }
    // Points into the map: good until this entry is erased, so callers finish with it before
    // erasing.
    return &found->second;
  }

  // Lookups drop a stale entry only when its own address is asked for, so DrawTrackInto sweeps
  // here to keep dead tracks from piling up.
  void ForgetDisposedTracks() {
    std::erase_if(drawings, [](const auto& entry) { return !entry.second.track; });
  }
};

namespace {

constexpr int16_t kGrayDepths[] = {34, 36, 40};
constexpr int16_t kColourDepths[] = {1, 2, 4, 8, 16, 24, 32};

}  // namespace

// ---- Offscreens -----------------------------------------------------------------------

PlayerOffscreen::PlayerOffscreen(std::shared_ptr<Shared> shared, int32_t number, const platform::Rect& bounds,
                                 int16_t depth)
    : shared_(shared), number_(number), bounds_(bounds), depth_(depth) {
  // Paired with the decrement in the destructor. Make checks the bound before constructing, so the
  // count stays within kMaxOffscreens.
  ++shared->liveOffscreens;
}

// A track still drawing into the offscreen stops: it has nowhere to draw.
PlayerOffscreen::~PlayerOffscreen() {
  // Once the imaging is gone this gives null, and there is no count, table or stream left to
  // update.
  std::shared_ptr<Shared> shared = shared_.lock();
  if (!shared) return;
  --shared->liveOffscreens;
  std::erase_if(shared->drawings, [this](const auto& entry) { return entry.second.offscreen == this; });
  shared->out << "imaging offscreen " << number_ << " disposed\n";
}

void PlayerOffscreen::MoveTo(int16_t left, int16_t top) {
  // Taken in 32 bits because the difference of two 16-bit coordinates may not fit in 16. Bounds of
  // 0,0,100,50 (left, top, right, bottom) moved to (10, 20) become 10,20,110,70; far edges beyond
  // the coordinate range are pinned.
  const int32_t width = bounds_.right - bounds_.left;
  const int32_t height = bounds_.bottom - bounds_.top;
  bounds_ = {top, left, platform::PinToCoordinate(int64_t{top} + height),
             platform::PinToCoordinate(int64_t{left} + width)};
  if (std::shared_ptr<Shared> shared = shared_.lock())
    shared->out << "imaging offscreen " << number_ << " moved bounds=" << FormatRect(bounds_) << '\n';
}

// ---- Ports ----------------------------------------------------------------------------

void PlayerPort::CopyBits(const host::Offscreen& source, const platform::Rect& destination,
                          const host::GraphicsMode& mode) {
  // Offscreens of another imaging are numbered 0.
  const auto* offscreen = dynamic_cast<const PlayerOffscreen*>(&source);
  // Bounds and depth are read through the host interface, so they are printed for a foreign
  // offscreen too.
  out_ << "imaging copy offscreen=" << (offscreen ? offscreen->Number() : 0)
       << " source=" << FormatRect(source.Bounds()) << " depth=" << source.Depth() << " port=" << name_
       << " destination=" << FormatRect(destination)
       << " mode=" << mode.mode << " color=" << FormatColor(mode) << '\n';
}

// ---- Imaging --------------------------------------------------------------------------

PlayerImaging::PlayerImaging(std::ostream& out)
    : shared_(std::make_shared<PlayerOffscreen::Shared>(out)), window_(out, "window") {}

// Releasing shared_ here is what silences offscreens that live on: their weak references no longer
// lock.
PlayerImaging::~PlayerImaging() = default;

bool PlayerImaging::AcceptsOffscreen(const platform::Rect& bounds, int16_t depth) {
  const int32_t width = bounds.right - bounds.left;
  const int32_t height = bounds.bottom - bounds.top;
  // An empty or inverted rectangle gives a side of 0 or less and is refused.
  if (width <= 0 || height <= 0 || width > kMaxOffscreenSide || height > kMaxOffscreenSide) return false;
  // The area can refuse what both sides allow: 8192 by 2048 is exactly 1 << 24 and passes, 8192 by
  // 2049 does not.
  if (int64_t{width} * height > kMaxOffscreenPixels) return false;
  return std::ranges::find(kColourDepths, depth) != std::end(kColourDepths) ||
         std::ranges::find(kGrayDepths, depth) != std::end(kGrayDepths);
}

// Writes the refusal itself but leaves success to the caller, since NewOffscreen and TrackPicture
// word that line differently.
std::unique_ptr<PlayerOffscreen> PlayerImaging::Make(const platform::Rect& bounds, int16_t depth) {
  PlayerOffscreen::Shared& shared = *shared_;
  // Stopping at the largest number keeps the increment below from overflowing.
  if ((refusals_ & refusal::kOffscreens) || !AcceptsOffscreen(bounds, depth) ||
      shared.liveOffscreens >= kMaxOffscreens || shared.nextNumber == std::numeric_limits<int32_t>::max()) {
    shared.out << "imaging offscreen refused bounds=" << FormatRect(bounds) << " depth=" << depth << '\n';
    return nullptr;
  }
  // The constructor is private, so make_unique cannot reach it. The number is used up only here,
  // so a refusal leaves no gap.
  return std::unique_ptr<PlayerOffscreen>(new PlayerOffscreen(shared_, shared.nextNumber++, bounds, depth));
}

size_t PlayerImaging::LiveOffscreens() const { return shared_->liveOffscreens; }

std::unique_ptr<host::Offscreen> PlayerImaging::NewOffscreen(const platform::Rect& bounds, int16_t depth) {
  std::unique_ptr<PlayerOffscreen> offscreen = Make(bounds, depth);
  if (offscreen)
    shared_->out << "imaging offscreen " << offscreen->Number() << " made bounds=" << FormatRect(bounds)
                 << " depth=" << depth << '\n';
  return offscreen;
}

// A track draws into one offscreen at a time: a new one takes the former's place.
bool PlayerImaging::DrawTrackInto(host::Track& track, host::Offscreen& offscreen, host::TrackDrawnObserver* observer) {
  auto* ours = dynamic_cast<PlayerOffscreen*>(&offscreen);
  // An offscreen of another imaging would erase itself from that imaging's table when it dies,
  // leaving a dangling pointer in this one.
  if (!ours || ours->shared_.lock() != shared_) return false;
  // A refusal leaves an earlier drawing of the track as it was.
  if (refusals_ & refusal::kTrackDrawing) {
    shared_->out << "imaging track " << track.ID() << " does not draw into offscreen " << ours->Number() << '\n';
    return false;
  }
  shared_->ForgetDisposedTracks();
  // The observer is not owned and may be null; DrawTrack tests it.
  shared_->drawings.insert_or_assign(&track, PlayerOffscreen::Shared::Drawing{&track, ours, observer});
  shared_->out << "imaging track " << track.ID() << " draws into offscreen " << ours->Number() << '\n';
  return true;
}

void PlayerImaging::StopDrawingTrackOffscreen(host::Track& track) {
  PlayerOffscreen::Shared::Drawing* drawing = shared_->DrawingOf(track);
  if (!drawing) return;
  // Written before the erase, which destroys what `drawing` points to.
  shared_->out << "imaging track " << track.ID() << " stops drawing into offscreen " << drawing->offscreen->Number()
               << '\n';
  shared_->drawings.erase(&track);
}

std::optional<int32_t> PlayerImaging::DrawingOffscreenOf(const host::Track& track) const {
  // The lookup may erase a stale entry even in this const method, because the table lies behind
  // the shared pointer.
  PlayerOffscreen::Shared::Drawing* drawing = shared_->DrawingOf(track);
  if (!drawing) return std::nullopt;
  return drawing->offscreen->Number();
}

bool PlayerImaging::DrawTrack(host::Track& track) {
  PlayerOffscreen::Shared::Drawing* drawing = shared_->DrawingOf(track);
  if (!drawing) {
    shared_->out << "imaging track " << track.ID() << " drew on screen\n";
    return false;
  }
  // Written first, so that the observer's copies follow it in the output. `drawing` is not used
  // after the observer's call, which may have erased it.
  shared_->out << "imaging track " << track.ID() << " drew into offscreen " << drawing->offscreen->Number() << '\n';
  // The observer may stop the drawing or start another while it is told.
  if (host::TrackDrawnObserver* observer = drawing->observer) observer->TrackDrew(track, window_);
  return true;
}

std::unique_ptr<host::Offscreen> PlayerImaging::TrackPicture(host::Track& track, host::TimeValue time,
                                                             const platform::Rect& bounds, int16_t depth) {
  // The end is exclusive: a track of duration 600 has a picture at 599 and none at 600.
  if (!track.GetMedia() || time < 0 || time >= track.Duration()) {
    shared_->out << "imaging track " << track.ID() << " has no picture at " << time << '\n';
    return nullptr;
  }
  // The picture is not entered in the table, so the track goes on drawing where it did.
  std::unique_ptr<PlayerOffscreen> offscreen = Make(bounds, depth);
  if (offscreen)
    shared_->out << "imaging offscreen " << offscreen->Number() << " picture track=" << track.ID() << " time=" << time
                 << " bounds=" << FormatRect(bounds) << " depth=" << depth << '\n';
  return offscreen;
}

}  // namespace pelo::player
