// The print jobs of events: a session with the host's printing, the dialogs the print
// flags ask for, then one page a tick, each showing the track's picture or the movie's
// frame at the job's next time, placed on the page as the job's fitting says.
//
// A job ends (and its document with it) when its start reaches its end, and also when it
// could go on for ever or fail in the middle: a page that cannot begin or has no drawing,
// a start that does not advance, a time that leaves 32 bits, a movie without a time
// scale, a frame that cannot be fitted, or kMaxPrintPages pages. A job that ends stays in
// the running events (it is never due) until StopEvent -1 or the instance closes.

#include <limits>
#include <vector>

#include "geometry/object_geometry.h"
#include "media/event.h"
#include "objects/object_context.h"
#include "platform/fitting.h"
#include "targets/target.h"

namespace pelo {

namespace {

constexpr int64_t kPrintTimeScale = 600;  // Start and End count 1/600 s
constexpr uint32_t kPrintableFlag = 0x80;

// A time in 1/600 s in a movie's time units; nothing when it leaves 32 bits.
std::optional<host::TimeValue> MovieTimeOf(int64_t printTime, int32_t timeScale) {
  const int64_t time = printTime * timeScale / kPrintTimeScale;
  if (time < std::numeric_limits<host::TimeValue>::min() || time > std::numeric_limits<host::TimeValue>::max())
    return std::nullopt;
  return static_cast<host::TimeValue>(time);
}

// The tracks of the movie that a movie print job prints.
std::vector<host::TrackID> PrintedTracks(host::Movie& movie) {
  std::vector<host::TrackID> printed;
  const int32_t count = movie.TrackCount();
  for (int32_t index = 1; index <= count; ++index) {
    host::Track* track = movie.TrackAt(index);
    if (track && (IsTrackPrintable(*track) & kPrintableFlag)) printed.push_back(track->ID());
  }
  return printed;
}

}  // namespace

// A job destroyed while it prints (stopped, or its instance closing) ends its document
// with the pages printed so far.
PeloEvent::~PeloEvent() {
  if (print_) EndPrintJob();
}

void PeloEvent::StepPrintJob() {
  if (!print_) print_ = std::make_unique<PrintJob>();
  switch (print_->state) {
    case PrintState::kNotStarted: BeginPrinting(); break;
    case PrintState::kPrinting: PrintNextPage(); break;
    case PrintState::kInDialog: break;  // a firing while the job's dialog is open waits for it
    case PrintState::kFinished: break;
  }
  finished_ = print_->state == PrintState::kFinished;
}

void PeloEvent::EndPrintJob() {
  PrintJob& job = *print_;
  if (job.documentOpen && job.session) job.session->EndDocument();
  job.documentOpen = false;
  job.session.reset();
  job.snapshot.reset();
  job.state = PrintState::kFinished;
}

void PeloEvent::BeginPrinting() {
  PrintJob& job = *print_;
  job.state = PrintState::kFinished;
  host::Movie* movie = LiveMovie();
  if (!movie || !Context() || !Context()->host) return;
  host::Printing& printing = Context()->host->GetPrinting();
  if (eventType_ == event_type::kPrintMovie) {
    const std::vector<host::TrackID> printed = PrintedTracks(*movie);
    job.snapshot = printing.SnapshotMovie(*movie, printed);
    if (!job.snapshot) return;
  } else {
    PeloTarget* target = Aimed(target_);
    if (!target || !target->ResolveTrack()) return;
  }
  job.session = printing.NewSession();
  if (!job.session) return EndPrintJob();
  // The print dialog follows unless the page-setup dialog was cancelled.
  if ((printFlags_ & kPageSetupDialog) && !RunDialog(&host::PrintSession::RunPageSetupDialog)) return EndPrintJob();
  if ((printFlags_ & kPrintDialog) && !RunDialog(&host::PrintSession::RunPrintDialog)) return EndPrintJob();
  if (!job.session->BeginDocument()) return EndPrintJob();
  job.documentOpen = true;
  job.state = PrintState::kPrinting;
}

// While the dialog is open the job is marked as inside it: a firing that the dialog lets
// happen finds the job waiting.
bool PeloEvent::RunDialog(bool (host::PrintSession::*dialog)()) {
  PrintJob& job = *print_;
  job.state = PrintState::kInDialog;
  const bool accepted = (*job.session.*dialog)();
  job.state = PrintState::kFinished;
  return accepted;
}

void PeloEvent::PrintNextPage() {
  PrintJob& job = *print_;
  job.state = PrintState::kFinished;
  if (job.pages >= kMaxPrintPages) return EndPrintJob();
  std::unique_ptr<host::PrintPage> page = job.session->BeginPage();
  if (!page) return EndPrintJob();
  ++job.pages;
  host::PageDrawing* drawing = page->Drawing();
  if (!drawing) {
    job.session->EndPage(std::move(page));
    return EndPrintJob();
  }
  if (eventType_ == event_type::kPrintMovie) {
    PrintMoviePage(*drawing, page->Bounds());
  } else {
    PrintTrackPage(*drawing, page->Bounds());
  }
  job.session->EndPage(std::move(page));
  job.state = PrintState::kPrinting;
  if (start_ >= end_) EndPrintJob();
}

// Without the track, a time scale or a place on the page, nothing is drawn and this
// page is the last.
void PeloEvent::PrintTrackPage(host::PageDrawing& drawing, const platform::Rect& page) {
  PeloTarget* target = Aimed(target_);
  TrackRef track = target ? target->ResolveTrackTarget() : TrackRef{};
  const int32_t timeScale = track ? track.movie->TimeScale() : 0;
  std::optional<host::TimeValue> time = timeScale > 0 ? MovieTimeOf(start_, timeScale) : std::nullopt;
  if (!time) {
    start_ = end_;
    return;
  }
  if (std::unique_ptr<host::TrackPicture> picture = Context()->host->GetPrinting().PictureOfTrack(*track.track, *time)) {
    std::optional<platform::Rect> placed = platform::PlaceFrame(picture->Frame(), page, fitting_);
    if (!placed) {
      start_ = end_;
      return;
    }
    drawing.DrawPicture(*picture, *placed);
  }
  AdvancePrintStart(track.track->NextSampleTime(*time), *time, timeScale);
}

void PeloEvent::PrintMoviePage(host::PageDrawing& drawing, const platform::Rect& page) {
  host::MovieSnapshot& movie = *print_->snapshot;
  const int32_t timeScale = movie.TimeScale();
  std::optional<host::TimeValue> time = timeScale > 0 ? MovieTimeOf(start_, timeScale) : std::nullopt;
  std::optional<platform::Rect> placed = platform::PlaceFrame(movie.NaturalBounds(), page, fitting_);
  if (!time || !placed) {
    start_ = end_;
    return;
  }
  drawing.DrawMovie(movie, *time, *placed);
  AdvancePrintStart(movie.NextSyncSampleTime(*time), *time, timeScale);
}

// The next page shows the next sample; a job whose start would not move forward (no
// next sample, one at or before this time, or one whose 1/600 s truncate back to the
// same start) ends with this page.
void PeloEvent::AdvancePrintStart(std::optional<host::TimeValue> next, host::TimeValue time, int32_t timeScale) {
  if (!next || *next == time || *next < 0) {
    start_ = end_;
    return;
  }
  const int64_t start = int64_t{*next} * kPrintTimeScale / timeScale;
  if (start <= start_ || start > std::numeric_limits<int32_t>::max()) {
    start_ = end_;
    return;
  }
  start_ = static_cast<int32_t>(start);
}

}  // namespace pelo
