#pragma once
// The player's printing: every print session is a job, numbered from 1 in the order
// sessions are made, whose dialogs are answered by the script (or the terminal) and whose
// document becomes a PDF of the paper's size, one page for each page the job prints, the
// track's picture or the movie's frame drawn by the renderer where the job placed it.
// With --print-to the PDF is written as a file once its document ends with a page at
// least; without it, it is made and let go.
//
// Output lines (rectangles as L,T,R,B, times in movie time units):
//   print job N dialog page-setup -> ok|cancel
//   print job N dialog print -> ok|cancel
//   print job N document begun
//   print job N page P rect=L,T,R,B track=ID time=T frame=L,T,R,B placed=L,T,R,B
//   print job N page P rect=L,T,R,B movie time=T frame=L,T,R,B placed=L,T,R,B
//   print job N page P refused
//   print job N page P no drawing
//   print job N document ended pages=P [file="NAME.pdf"]

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/printing.h"
#include "platform/quickdraw.h"
#include "player/model/render.h"
#include "player/run/dialogs.h"

namespace pelo::player {

// The paper a host prints on when the script gives none: US Letter in points.
constexpr platform::Rect kDefaultPaper{0, 0, 792, 612};

class PlayerPrinting final : public host::Printing {
 public:
  // A job's PDF holds at most this many bytes; a larger one is not written.
  static constexpr size_t kMaxDocumentBytes = size_t{256} << 20;

  PlayerPrinting(std::ostream& out, DialogAnswers& dialogs, FrameRenderer& renderer)
      : out_(out), dialogs_(dialogs), renderer_(renderer) {}

  // Of refusal::kPrintSetup, kPrintDocument, kPrintPages and kPrintDrawing.
  void SetRefusals(uint32_t refusals) { refusals_ = refusals; }
  void SetPaper(const platform::Rect& paper) { paper_ = paper; }
  // Where PDFs go: a folder (job N writes job-N.pdf there) or a file NAME.pdf (job 1
  // writes it, job N NAME-N.pdf); nothing writes none.
  void SetOutput(std::optional<std::filesystem::path> output) { output_ = std::move(output); }
  // How a PDF that cannot be written is reported.
  void SetProblemReporter(std::function<void(const std::string&)> report) { report_ = std::move(report); }

  std::unique_ptr<host::PrintSession> NewSession() override;
  std::unique_ptr<host::TrackPicture> PictureOfTrack(host::Track& track, host::TimeValue time) override;
  std::unique_ptr<host::MovieSnapshot> SnapshotMovie(host::Movie& movie, std::span<const host::TrackID> printed) override;

 private:
  friend class PlayerPrintSession;
  friend class PlayerPrintPage;

  std::ostream& out_;
  DialogAnswers& dialogs_;
  FrameRenderer& renderer_;
  uint32_t refusals_ = 0;
  platform::Rect paper_ = kDefaultPaper;
  std::optional<std::filesystem::path> output_;
  std::function<void(const std::string&)> report_;
  int32_t jobs_ = 0;

  std::optional<std::filesystem::path> FileOfJob(int32_t job) const;
};

}  // namespace pelo::player
