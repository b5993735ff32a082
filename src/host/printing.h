#pragma once
// Printing, as print jobs need it: a session per job with its page format and print
// settings, the page-setup and print dialogs, a document of pages, each page with its
// rectangle and a drawing context that may be missing; the picture a track shows at a
// time; and a copy of a movie made to print it frame by frame.
//
// Every operation has an answer for a host that cannot print: no session, no picture, no
// copy.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "host/movie.h"
#include "platform/quickdraw.h"

namespace pelo::host {

// What a track shows at one time, as a picture: its frame is where the track lies in its
// movie. The track draws whatever its usage says.
class TrackPicture {
 public:
  virtual ~TrackPicture() = default;
  virtual platform::Rect Frame() const = 0;
};

// A copy of a movie made to print it: only the tracks it was asked to print show, and it
// starts at its beginning, played into a picture of its natural bounds.
class MovieSnapshot {
 public:
  virtual ~MovieSnapshot() = default;
  virtual platform::Rect NaturalBounds() const = 0;
  virtual int32_t TimeScale() const = 0;
  // The time of the movie's next sync sample after `time` (over all its media, at rate
  // 1), in its time units; nothing after the last one.
  virtual std::optional<TimeValue> NextSyncSampleTime(TimeValue time) const = 0;
};

// Where one page draws.
class PageDrawing {
 public:
  virtual ~PageDrawing() = default;
  // The picture scaled into the destination, in the page's coordinates.
  virtual void DrawPicture(const TrackPicture& picture, const platform::Rect& destination) = 0;
  // The copy at a time (in its time units), its natural bounds shown in the box.
  virtual void DrawMovie(MovieSnapshot& movie, TimeValue time, const platform::Rect& box) = 0;
};

class PrintPage {
 public:
  virtual ~PrintPage() = default;
  // The page's rectangle, in the coordinates its drawing takes.
  virtual platform::Rect Bounds() const = 0;
  // Null when the page has no drawing context.
  virtual PageDrawing* Drawing() = 0;
};

// One job's session: its page format and print settings with the session's defaults.
// Destroying it releases them, ending a document that is still open.
class PrintSession {
 public:
  virtual ~PrintSession() = default;
  // Each true when the user accepts, false when the user cancels.
  virtual bool RunPageSetupDialog() = 0;
  virtual bool RunPrintDialog() = 0;
  virtual bool BeginDocument() = 0;
  // A new page of the open document; null when it cannot begin.
  virtual std::unique_ptr<PrintPage> BeginPage() = 0;
  virtual void EndPage(std::unique_ptr<PrintPage> page) = 0;
  virtual void EndDocument() = 0;
};

class Printing {
 public:
  virtual ~Printing() = default;
  // Null when no session can be made.
  virtual std::unique_ptr<PrintSession> NewSession() { return nullptr; }
  // What the track shows at a time of its movie; null when it shows nothing then.
  virtual std::unique_ptr<TrackPicture> PictureOfTrack(Track& /*track*/, TimeValue /*time*/) { return nullptr; }
  // A copy of the movie that shows only the tracks given; null when it cannot be made.
  virtual std::unique_ptr<MovieSnapshot> SnapshotMovie(Movie& /*movie*/, std::span<const TrackID> /*printed*/) {
    return nullptr;
  }
};

}  // namespace pelo::host
