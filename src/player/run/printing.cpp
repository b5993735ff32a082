/*
 * Prints tracks and movies into PDF documents drawn by cairo, and logs each step. The printing
 * object hands out numbered sessions and wraps tracks and movies as pictures; a session opens a
 * document, gives out its pages and gathers the PDF's bytes in memory; a page renders what it is
 * given and paints it scaled into a rectangle. The document must be begun before a page, and its
 * pages ended before it is, as they draw on the session's surface. The file is written when the
 * document ends. Refusal flags can turn away the session, the document, its pages or their
 * drawing.
 */
#include "player/run/printing.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <vector>

#include "player/model/conversions.h"
#include "player/model/movie.h"
#include "player/model/properties.h"

namespace pelo::player {

namespace {

// The sides are widened to 64 bits before subtracting, so the result cannot overflow. A rectangle
// with its sides swapped gives a negative size, which the drawing methods turn away with their
// test for zero or less.
int64_t WidthOf(const platform::Rect& rect) { return int64_t{rect.right} - rect.left; }
int64_t HeightOf(const platform::Rect& rect) { return int64_t{rect.bottom} - rect.top; }

// What a track shows at a time, where it lies in its movie.
class PlayerTrackPicture final : public host::TrackPicture {
 public:
  PlayerTrackPicture(PlayerTrack& track, host::TimeValue time, const platform::Rect& frame)
      : track_(&track), time_(time), frame_(frame) {}

  platform::Rect Frame() const override { return frame_; }
  // May be null once the track is gone, so callers check it.
  PlayerTrack* Track() const { return track_.get(); }
  host::TrackID TrackID() const { return id_; }
  host::TimeValue Time() const { return time_; }

 private:
  host::HostRef<PlayerTrack> track_;
  // The number is kept apart so that the log can still name a track that is gone. It is read
  // through track_, which must therefore stay declared before it.
  host::TrackID id_ = track_.get()->ID();
  host::TimeValue time_;
  platform::Rect frame_;
};

// The player's copy of a movie for printing is the movie itself, showing only the tracks
// printed: each page shows it as it is when the page prints.
class PlayerMovieSnapshot final : public host::MovieSnapshot {
 public:
  PlayerMovieSnapshot(PlayerMovie& movie, std::span<const host::TrackID> printed)
      : movie_(&movie), printed_(printed.begin(), printed.end()) {}

  platform::Rect NaturalBounds() const override {
    // A movie that is gone has an empty box; the other methods likewise give a scale of 0 and no
    // next sample.
    PlayerMovie* movie = movie_.get();
    return movie ? movie->NaturalBox().value_or(platform::Rect{}) : platform::Rect{};
  }
  int32_t TimeScale() const override {
    PlayerMovie* movie = movie_.get();
    return movie ? movie->TimeScale() : 0;
  }
  // The earliest next sample of the printed tracks.
  std::optional<host::TimeValue> NextSyncSampleTime(host::TimeValue time) const override {
    PlayerMovie* movie = movie_.get();
    if (!movie) return std::nullopt;
    std::optional<host::TimeValue> next;
    for (host::TrackID id : printed_) {
      PlayerTrack* track = movie->FindTrack(id);
      // Printed tracks that are gone or have no further sample are passed over. With next samples
      // at 600 and 450 the answer is 450, and with none at all it is no value.
      std::optional<host::TimeValue> of = track ? track->NextSampleTime(time) : std::nullopt;
      if (of && (!next || *of < *next)) next = of;
    }
    return next;
  }

  PlayerMovie* Movie() const { return movie_.get(); }
  const std::vector<host::TrackID>& Printed() const { return printed_; }

 private:
  host::HostRef<PlayerMovie> movie_;
  std::vector<host::TrackID> printed_;
};

struct ContextRelease {
  void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};

}  // namespace

// Declared ahead because a page refers to its session while the session makes pages.
class PlayerPrintSession;

// A page is its own drawing surface: Drawing hands out the page itself, or null when drawing is
// refused. It holds a plain reference to its session and must not outlive it.
class PlayerPrintPage final : public host::PrintPage, public host::PageDrawing {
 public:
  PlayerPrintPage(PlayerPrintSession& session, int32_t number, cairo_surface_t* document, bool drawing);

  platform::Rect Bounds() const override;
  host::PageDrawing* Drawing() override { return drawing_ ? this : nullptr; }
  void DrawPicture(const host::TrackPicture& picture, const platform::Rect& destination) override;
  void DrawMovie(host::MovieSnapshot& movie, host::TimeValue time, const platform::Rect& box) override;

  int32_t Number() const { return number_; }
  bool HasDrawing() const { return drawing_; }
  // Puts the page into its document.
  void Show() {
    // Cairo emits the page here; destroying the context alone would not add it to the document.
    if (cairo_) cairo_show_page(cairo_.get());
  }

 private:
  PlayerPrintSession& session_;
  int32_t number_;
  bool drawing_;
  std::unique_ptr<cairo_t, ContextRelease> cairo_;

  void PaintPicture(cairo_surface_t* picture, const platform::Rect& destination);
};

class PlayerPrintSession final : public host::PrintSession {
 public:
  // Paper and refusals are copied, so later changes to the printing do not reach a job already
  // started.
  PlayerPrintSession(PlayerPrinting& printing, int32_t job)
      : printing_(printing), job_(job), paper_(printing.paper_), refusals_(printing.refusals_) {}
  // A document left open is still finished and written. The surface holds a pointer to this
  // session for its output, so it has to be finished before the session goes.
  ~PlayerPrintSession() override { EndDocument(); }

  bool RunPageSetupDialog() override { return Dialog(DialogKind::kPageSetup, "page-setup"); }
  bool RunPrintDialog() override { return Dialog(DialogKind::kPrint, "print"); }
  bool BeginDocument() override;
  std::unique_ptr<host::PrintPage> BeginPage() override;
  void EndPage(std::unique_ptr<host::PrintPage> page) override;
  void EndDocument() override;

  std::ostream& Out() const { return printing_.out_; }
  FrameRenderer& Renderer() const { return printing_.renderer_; }
  const platform::Rect& Paper() const { return paper_; }
  // "print job N"
  std::string Name() const { return "print job " + std::to_string(job_); }

 private:
  PlayerPrinting& printing_;
  int32_t job_;
  platform::Rect paper_;
  uint32_t refusals_;
  bool documentOpen_ = false;
  int32_t pagesBegun_ = 0;
  // Counts the pages put into the document, which can be fewer than those begun. This is the count
  // logged, and it decides whether there is a file.
  int32_t pagesEnded_ = 0;
  std::string document_;  // the PDF's bytes as cairo writes them
  bool documentTooLarge_ = false;
  // Owned by the session from BeginDocument to EndDocument, and null outside that span.
  cairo_surface_t* surface_ = nullptr;

  bool Dialog(DialogKind kind, std::string_view dialog);
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);
};

// ---- the session ----

bool PlayerPrintSession::Dialog(DialogKind kind, std::string_view dialog) {
  const std::string asking = Name() + " dialog " + std::string(dialog);
  const bool accepted = printing_.dialogs_.Accepts(kind, "dialog " + std::string(dialog), asking);
  Out() << asking << " -> " << (accepted ? "ok" : "cancel") << '\n';
  return accepted;
}

cairo_status_t PlayerPrintSession::Write(void* closure, const unsigned char* data, unsigned int length) {
  auto& session = *static_cast<PlayerPrintSession*>(closure);
  // The piece is compared with the room left, which cannot wrap because the text never passes the
  // limit: with 100 bytes left, 100 fit and 101 do not. After one refusal the flag turns away
  // later pieces too, or a small one could follow a gap.
  if (session.documentTooLarge_ || length > PlayerPrinting::kMaxDocumentBytes - session.document_.size()) {
    session.documentTooLarge_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  session.document_.append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

bool PlayerPrintSession::BeginDocument() {
  if (documentOpen_ || (refusals_ & refusal::kPrintDocument)) return false;
  // A page of no extent is still a page: a point square.
  const double width = static_cast<double>(std::max<int64_t>(WidthOf(paper_), 1));
  const double height = static_cast<double>(std::max<int64_t>(HeightOf(paper_), 1));
  // Cairo measures PDF pages in points, so one unit of the paper is one point. The session's
  // address goes along for Write, so the session must stay in place until the surface is finished.
  surface_ = cairo_pdf_surface_create_for_stream(&Write, this, width, height);
  documentOpen_ = true;
  Out() << Name() << " document begun\n";
  return true;
}

std::unique_ptr<host::PrintPage> PlayerPrintSession::BeginPage() {
  if (!documentOpen_) return nullptr;
  const int32_t number = pagesBegun_ + 1;
  // A refused page does not use up its number; the next request is logged with the same one.
  if (refusals_ & refusal::kPrintPages) {
    Out() << Name() << " page " << number << " refused\n";
    return nullptr;
  }
  pagesBegun_ = number;
  return std::make_unique<PlayerPrintPage>(*this, number, surface_, !(refusals_ & refusal::kPrintDrawing));
}

void PlayerPrintSession::EndPage(std::unique_ptr<host::PrintPage> page) {
  // Null or a page of another kind is ignored and not counted. The page is owned here and
  // destroyed on return, after it has been shown.
  auto* ours = dynamic_cast<PlayerPrintPage*>(page.get());
  if (!ours) return;
  // A page without drawing still goes into the document, as a blank one.
  if (!ours->HasDrawing()) Out() << Name() << " page " << ours->Number() << " no drawing\n";
  ours->Show();
  ++pagesEnded_;
}

void PlayerPrintSession::EndDocument() {
  if (!documentOpen_) return;
  // Cleared first, so that a second call, such as the destructor's, does nothing.
  documentOpen_ = false;
  // Finishing sends the last bytes through Write, so the document and its too-large flag are final
  // only after this. The status must be read before the surface is destroyed.
  cairo_surface_finish(surface_);
  const bool written = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !documentTooLarge_;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  Out() << Name() << " document ended pages=" << pagesEnded_;
  // A document without pages leaves no file, and neither does a job with no output set.
  std::optional<std::filesystem::path> file = pagesEnded_ > 0 ? printing_.FileOfJob(job_) : std::nullopt;
  if (file && !written) {
    if (printing_.report_)
      printing_.report_(Name() + ": its PDF would pass " + std::to_string(PlayerPrinting::kMaxDocumentBytes) +
                        " bytes; it is not written");
  } else if (file) {
    std::error_code ignored;
    // A failure here needs no report of its own: the stream below then fails to open, and that is
    // reported.
    if (file->has_parent_path()) std::filesystem::create_directories(file->parent_path(), ignored);
    std::ofstream out(*file, std::ios::binary | std::ios::trunc);
    out.write(document_.data(), static_cast<std::streamsize>(document_.size()));
    // Closing writes out what is buffered, so the test of the stream after it also catches a late
    // failure.
    out.close();
    if (out) {
      Out() << " file=" << QuoteText(file->string());
    } else if (printing_.report_) {
      printing_.report_(Name() + ": cannot write " + QuoteText(file->string()));
    }
  }
  // Ends the line begun with the page count; the file's name stands between them when the write
  // succeeded.
  Out() << '\n';
  document_.clear();
  document_.shrink_to_fit();
}

// ---- pages ----

PlayerPrintPage::PlayerPrintPage(PlayerPrintSession& session, int32_t number, cairo_surface_t* document, bool drawing)
    : session_(session), number_(number), drawing_(drawing), cairo_(cairo_create(document)) {
  const platform::Rect& paper = session_.Paper();
  // Moves the paper's top left corner to the page's origin, so drawing can use the paper's own
  // coordinates. With left -18 and top -30, the point -18, -30 lands at 0, 0.
  cairo_translate(cairo_.get(), -paper.left, -paper.top);
}

platform::Rect PlayerPrintPage::Bounds() const { return session_.Paper(); }

// The picture at the frame's size, scaled onto the page.
void PlayerPrintPage::PaintPicture(cairo_surface_t* picture, const platform::Rect& destination) {
  // Rendering may give no picture; the page then stays as it was.
  if (!picture) return;
  cairo_t* cairo = cairo_.get();
  // Saved and restored around the painting, so that this clip and scale do not carry over to the
  // next picture on the page.
  cairo_save(cairo);
  cairo_rectangle(cairo, destination.left, destination.top, WidthOf(destination), HeightOf(destination));
  cairo_clip(cairo);
  cairo_translate(cairo, destination.left, destination.top);
  // A picture 320 wide placed in 160 is scaled by 0.5. Both callers turn away an empty destination
  // first, since cairo puts a context given a scale of zero into a lasting error.
  cairo_scale(cairo, double(WidthOf(destination)) / cairo_image_surface_get_width(picture),
              double(HeightOf(destination)) / cairo_image_surface_get_height(picture));
  cairo_set_source_surface(cairo, picture, 0, 0);
  // Takes the nearest pixel instead of blending, so enlarged pixels keep hard edges.
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
  cairo_paint(cairo);
  cairo_restore(cairo);
}

void PlayerPrintPage::DrawPicture(const host::TrackPicture& picture, const platform::Rect& destination) {
  const auto* ours = dynamic_cast<const PlayerTrackPicture*>(&picture);
  if (!ours) return;
  // Logged before the checks below, so a request shows in the output even when the track is gone
  // or its rectangle is empty and nothing is painted.
  session_.Out() << session_.Name() << " page " << number_ << " rect=" << FormatRect(Bounds())
                 << " track=" << ours->TrackID() << " time=" << ours->Time() << " frame=" << FormatRect(ours->Frame())
                 << " placed=" << FormatRect(destination) << '\n';
  PlayerTrack* track = ours->Track();
  if (!track || WidthOf(destination) <= 0 || HeightOf(destination) <= 0) return;
  // The scene is limited to this one track, so others that overlap its frame do not show in the
  // picture.
  Scene scene{&track->Movie(), ours->Time(), false, std::vector<host::TrackID>{track->ID()}};
  Surface drawn = session_.Renderer().Render(scene, ours->Frame());
  PaintPicture(drawn.get(), destination);
}

void PlayerPrintPage::DrawMovie(host::MovieSnapshot& movie, host::TimeValue time, const platform::Rect& box) {
  auto* ours = dynamic_cast<PlayerMovieSnapshot*>(&movie);
  if (!ours) return;
  const platform::Rect frame = ours->NaturalBounds();
  session_.Out() << session_.Name() << " page " << number_ << " rect=" << FormatRect(Bounds()) << " movie time=" << time
                 << " frame=" << FormatRect(frame) << " placed=" << FormatRect(box) << '\n';
  if (!ours->Movie() || WidthOf(box) <= 0 || HeightOf(box) <= 0) return;
  // Unlike a track's picture, the scene takes the list of printed tracks, and the frame is the
  // movie's box at this moment.
  Scene scene{ours->Movie(), time, false, ours->Printed()};
  Surface drawn = session_.Renderer().Render(scene, frame);
  PaintPicture(drawn.get(), box);
}

// ---- the printing ----

std::unique_ptr<host::PrintSession> PlayerPrinting::NewSession() {
  // A refused session takes no job number, so the files of later jobs are numbered without a gap.
  if (refusals_ & refusal::kPrintSetup) return nullptr;
  return std::make_unique<PlayerPrintSession>(*this, ++jobs_);
}

std::unique_ptr<host::TrackPicture> PlayerPrinting::PictureOfTrack(host::Track& track, host::TimeValue time) {
  auto* ours = dynamic_cast<PlayerTrack*>(&track);
  // A track of another kind, or one with no place in its movie, has no picture.
  std::optional<platform::Rect> frame = ours ? ours->PlacedBounds() : std::nullopt;
  if (!frame) return nullptr;
  return std::make_unique<PlayerTrackPicture>(*ours, time, *frame);
}

std::unique_ptr<host::MovieSnapshot> PlayerPrinting::SnapshotMovie(host::Movie& movie,
                                                                   std::span<const host::TrackID> printed) {
  auto* ours = dynamic_cast<PlayerMovie*>(&movie);
  if (!ours) return nullptr;
  return std::make_unique<PlayerMovieSnapshot>(*ours, printed);
}

std::optional<std::filesystem::path> PlayerPrinting::FileOfJob(int32_t job) const {
  if (!output_) return std::nullopt;
  const std::string number = std::to_string(job);
  // An output ending in .pdf names the first job's file, and later jobs put their number before
  // the ending: out.pdf, then out-2.pdf. Any other output is taken as a folder, where job 2
  // becomes job-2.pdf.
  if (output_->extension() == ".pdf") {
    if (job == 1) return *output_;
    std::filesystem::path file = *output_;
    return file.replace_filename(output_->stem().string() + "-" + number + ".pdf");
  }
  return *output_ / ("job-" + number + ".pdf");
}

}  // namespace pelo::player
