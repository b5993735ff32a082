#pragma once
// The player's offscreens and ports. Nothing is rasterised: an offscreen is its bounds
// and depth, and every offscreen made, moved or disposed, every track drawing and every
// copy is written to the output, so that scripts can check what was drawn where.
//
// Output lines (rectangles as left,top,right,bottom):
//   imaging offscreen N made bounds=L,T,R,B depth=D
//   imaging offscreen N picture track=ID time=T bounds=L,T,R,B depth=D
//   imaging offscreen refused bounds=L,T,R,B depth=D
//   imaging track ID has no picture at T
//   imaging offscreen N moved bounds=L,T,R,B
//   imaging offscreen N disposed
//   imaging track ID draws into offscreen N
//   imaging track ID does not draw into offscreen N  (the host refuses track drawing)
//   imaging track ID stops drawing into offscreen N
//   imaging track ID drew into offscreen N        (then what its observer copies)
//   imaging track ID drew on screen
//   imaging copy offscreen=N source=L,T,R,B depth=D port=P destination=L,T,R,B mode=M color=R,G,B
// Offscreens are numbered from 1 in the order they are made; P is "backbuffer" or
// "window". Both ports have their top-left corner at (0, 0).

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/host/imaging.h"
#include "pelo/host/movie.h"
#include "pelo/platform/quickdraw.h"
#include "player/model/description.h"

namespace pelo::player {

class PlayerImaging;

class PlayerOffscreen : public host::Offscreen {
 public:
  ~PlayerOffscreen() override;
  PlayerOffscreen(const PlayerOffscreen&) = delete;
  PlayerOffscreen& operator=(const PlayerOffscreen&) = delete;

  platform::Rect Bounds() const override { return bounds_; }
  int16_t Depth() const override { return depth_; }
  void MoveTo(int16_t left, int16_t top) override;

  int32_t Number() const { return number_; }

 private:
  friend class PlayerImaging;
  struct Shared;

  PlayerOffscreen(std::shared_ptr<Shared> shared, int32_t number, const platform::Rect& bounds, int16_t depth);

  // The imaging's state: offscreens may outlive their imaging, and then write nothing.
  std::weak_ptr<Shared> shared_;
  int32_t number_;
  platform::Rect bounds_;
  int16_t depth_;
};

// Prints one line for each copy into it.
class PlayerPort : public host::Port {
 public:
  PlayerPort(std::ostream& out, std::string_view name) : out_(out), name_(name) {}

  platform::Point Origin() const override { return {}; }
  void CopyBits(const host::Offscreen& source, const platform::Rect& destination,
                const host::GraphicsMode& mode) override;

 private:
  std::ostream& out_;
  std::string name_;
};

class PlayerImaging : public host::Imaging {
 public:
  // An offscreen spans at most this many pixels either way and in all, and has one of
  // the depths QuickDraw's offscreens take: 1, 2, 4, 8, 16, 24 or 32 bits, or 34, 36 or
  // 40 (grays of 2, 4 and 8 bits). At most kMaxOffscreens exist at a time.
  static constexpr int32_t kMaxOffscreenSide = 8192;
  static constexpr int64_t kMaxOffscreenPixels = int64_t{1} << 24;
  static constexpr size_t kMaxOffscreens = 1024;

  explicit PlayerImaging(std::ostream& out);
  ~PlayerImaging() override;
  PlayerImaging(const PlayerImaging&) = delete;
  PlayerImaging& operator=(const PlayerImaging&) = delete;

  static bool AcceptsOffscreen(const platform::Rect& bounds, int16_t depth);

  // What it refuses to do: refusal::kOffscreens (it makes none, as if past a bound) and
  // refusal::kTrackDrawing (no track draws offscreen).
  void SetRefusals(uint32_t refusals) { refusals_ = refusals; }
  // How many of its offscreens live now.
  size_t LiveOffscreens() const;

  // `draw track PATH`: the track draws once. When it draws into an offscreen, its
  // observer is told, with the window as the track's own port; true then. False (and
  // "drew on screen") when it draws in its own place.
  bool DrawTrack(host::Track& track);
  // The offscreen the track draws into now, by number.
  std::optional<int32_t> DrawingOffscreenOf(const host::Track& track) const;

  // host::Imaging
  std::unique_ptr<host::Offscreen> NewOffscreen(const platform::Rect& bounds, int16_t depth) override;
  bool DrawTrackInto(host::Track& track, host::Offscreen& offscreen, host::TrackDrawnObserver* observer) override;
  void StopDrawingTrackOffscreen(host::Track& track) override;
  // A track has a picture at the times it covers: from 0 to before its duration, when it
  // has media.
  std::unique_ptr<host::Offscreen> TrackPicture(host::Track& track, host::TimeValue time, const platform::Rect& bounds,
                                                int16_t depth) override;

 private:
  std::shared_ptr<PlayerOffscreen::Shared> shared_;
  PlayerPort window_;
  uint32_t refusals_ = 0;

  std::unique_ptr<PlayerOffscreen> Make(const platform::Rect& bounds, int16_t depth);
};

}  // namespace pelo::player
