#pragma once
// PeloEvent: something the component watches for between commands and answers by running
// a sprite's actions (a timer that elapses, a cookie rewritten, a movie that reaches a
// load state, a date that comes, a download that completes), and the two print jobs,
// which print the frames of a track or of the whole movie page by page. An event object
// only describes; a started copy of it runs in the instance's running events, which the
// timer checks once a second.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "component/running_events.h"
#include "host/movie.h"
#include "host/printing.h"
#include "objects/pelo_object.h"
#include "platform/fourcc.h"

namespace pelo {

class PeloDate;
class PeloTarget;

namespace event_type {
constexpr int32_t kNone = 0;  // never due
constexpr int32_t kPrintTrack = 1;
constexpr int32_t kPrintMovie = 2;
constexpr int32_t kTimer = 3;
constexpr int32_t kCookie = 4;
constexpr int32_t kLoadState = 5;
constexpr int32_t kDate = 6;
constexpr int32_t kDownload = 7;
}  // namespace event_type

// The running ID of every print job.
constexpr int32_t kPrintJobRunningID = -1;

class PeloEvent final : public PeloObject, public RunningEvent {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wevt");
  // A print job prints at most this many pages; then it ends as if its last page came.
  static constexpr int32_t kMaxPrintPages = 10000;

  // Print flags: bit 0 asks for the page-setup dialog, bit 1 for the print dialog.
  static constexpr int32_t kPageSetupDialog = 1;
  static constexpr int32_t kPrintDialog = 2;

  explicit PeloEvent(ObjectContext* context);
  ~PeloEvent() override;

  // The setters of the commands; untraced.
  void SetCookieEvent(const char* applicationID, const char* dataID);
  void SetLoadStateEvent(const PeloTarget* target, int32_t loadState);
  void SetDateEvent(const PeloDate* date);
  void SetTimerEvent(int32_t seconds, int32_t repeating);
  void SetCallBack(const PeloTarget* target);
  void SetDownloadEvent();

  // What the global commands use; untraced. The copy that SetFromObject makes, without
  // its check; a source without a target, call-back or date leaves this event's own.
  void CopyEventFields(const PeloEvent& source);
  // Replaces the Target by a copy of the given one; nothing when it is missing.
  void SetTarget(const PeloTarget* target);
  // Describes a print job of the Target track (kPrintTrack) or of the movie
  // (kPrintMovie), times in 1/600 s.
  void SetPrintJob(int32_t type, int32_t fitting, int32_t start, int32_t end, int32_t printFlags);
  // Makes this event a running copy: the movie of the command that started it (which it
  // keeps only while the host does), its running ID, and armed at the tick count now.
  void StartRunning(int32_t runningID, host::Movie* movie, uint32_t ticks);

  // RunningEvent.
  bool CheckDue(const EventCheck& check) override;
  std::optional<CallBack> ResolveCallBack() override;
  bool Finished() const override { return finished_; }
  int32_t RunningID() const override { return runningID_; }
  DueHint Hint() const override;

  // The described fields, as the storage text names them.
  int32_t EventType() const { return eventType_; }
  int32_t Timer() const { return timer_; }
  bool Repeating() const { return repeating_; }
  int32_t Start() const { return start_; }
  int32_t End() const { return end_; }
  int32_t LoadState() const { return loadState_; }
  int32_t Fitting() const { return fitting_; }
  const PeloTarget* CallBackTarget() const;
  const PeloTarget* Target() const;
  const PeloDate* Date() const;
  const std::optional<std::string>& ApplicationID() const { return applicationID_; }
  const std::optional<std::string>& DataID() const { return dataID_; }

 private:
  // A print job's state while it runs.
  enum class PrintState { kNotStarted, kPrinting, kFinished, kInDialog };
  struct PrintJob {
    PrintState state = PrintState::kNotStarted;
    int32_t pages = 0;
    bool documentOpen = false;
    std::unique_ptr<host::PrintSession> session;
    std::unique_ptr<host::MovieSnapshot> snapshot;
  };

  int32_t eventType_ = event_type::kNone;
  int32_t timer_ = 0;
  bool repeating_ = false;
  int32_t start_ = 0;
  int32_t end_ = 0;
  int32_t loadState_ = 0;
  ObjectRef callBack_;  // a PeloTarget of this event's own
  ObjectRef target_;    // likewise
  std::optional<std::string> applicationID_;
  std::optional<std::string> dataID_;
  int32_t fitting_ = 1;
  ObjectRef date_;  // a PeloDate of this event's own

  // Run-time fields: not stored, not copied.
  int32_t runningID_ = 0;
  bool finished_ = false;
  uint32_t lastCookieStamp_ = 0;
  uint32_t startTick_ = 0;
  bool fired_ = false;
  bool running_ = false;
  host::HostRef<host::Movie> runningMovie_;
  int32_t printFlags_ = 0;
  std::unique_ptr<PrintJob> print_;

  // The movie the event acts on: a running copy's own while the host keeps it, else the
  // object's movie; null when the running copy's movie is gone.
  host::Movie* LiveMovie() const;
  // An owned target pointed at the live movie; null without one or without the movie.
  PeloTarget* Aimed(const ObjectRef& target) const;
  void Arm(uint32_t ticks);
  void ChargeStrings();
  uint32_t CookieStamp() const;
  std::optional<int32_t> WatchedLoadState() const;
  uint32_t SecondsNow() const;

  // The print job (print_job.cpp).
  void StepPrintJob();
  void BeginPrinting();
  bool RunDialog(bool (host::PrintSession::*dialog)());
  void PrintNextPage();
  void PrintTrackPage(host::PageDrawing& drawing, const platform::Rect& page);
  void PrintMoviePage(host::PageDrawing& drawing, const platform::Rect& page);
  void AdvancePrintStart(std::optional<host::TimeValue> next, host::TimeValue time, int32_t timeScale);
  void EndPrintJob();
};

}  // namespace pelo
