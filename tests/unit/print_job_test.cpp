// Print jobs through the entry point and the player's printing: where a job could print
// for ever, divide by zero or leave its document open, it ends instead, with its
// document.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "component/instance_globals.h"
#include "component_fixture.h"
#include "media/event.h"
#include "player/model/description.h"

namespace pelo::component_testing {
namespace {

constexpr uint32_t kPrintTrack = FourCC("W008");
constexpr uint32_t kPrintMovie = FourCC("W00M");
constexpr uint32_t kStopEvent = FourCC("W00:");
constexpr int32_t kPrintedTrack = 2;
constexpr int32_t kTrackTarget = 0x12000002;

class PrintJobTest : public ComponentFixture {
 protected:
  // A sprite track of 100 x 50 pixels with samples of equal length over the duration.
  void AddPrintedTrack(int32_t samples, int32_t duration) {
    player::TrackStatement track{kPrintedTrack, player::TrackKind::kSprite, "printed", {}, std::nullopt};
    // Width and height are fixed-point numbers with 16 fraction bits, so 100 << 16 is 100 pixels,
    // printed as the 100 in frame=0,0,100,50.
    track.width = 100 << 16;
    track.height = 50 << 16;
    track.sampleCount = samples;
    track.duration = duration;
    track.printable = 1;
    movie.AddTrack(track).EndDescription();
    // The message names the track by its ID, so it is sent after the movie has the track.
    Send(FourCC("W312"), {kTrackTarget, kPrintedTrack});
  }

  // As the expected lines show, fitting 0 leaves the frame at its own place and 1 centres it on
  // the paper; 2 scales it to fit.
  void PrintTrack(int32_t fitting, int32_t start, int32_t end, int32_t flags = 0) {
    Send(kPrintTrack, {kTrackTarget, fitting, start, end, flags});
  }

  // What the printing printed since the last call, a line each.
  std::vector<std::string> PrintedLines() {
    std::vector<std::string> lines;
    std::istringstream text(printed.str());
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Emptying the stream makes each call report only what is new, so a call whose result is
    // ignored discards earlier output.
    printed.str("");
    return lines;
  }

  RunningEventList& Running() { return Globals().eventTimer.runningEvents; }
};

TEST_F(PrintJobTest, AJobThatCannotGoOnEndsWithItsDocument) {
  struct Case {
    const char* why;
    int32_t movieTimeScale;
    int32_t samples, duration;  // of the track, in movie time units
    platform::Rect paper;
    uint32_t refusals;
    int32_t fitting, start, end;
    std::vector<std::string> lines;  // after "document begun"
  };
  const platform::Rect letter = player::kDefaultPaper;
  // On paper of 612 x 792 a centred frame of 100 x 50 starts at (612 - 100) / 2 = 256 and (792 -
  // 50) / 2 = 371, hence placed=256,371,356,421.
  const std::string page = "print job 1 page 1 rect=0,0,612,792 track=2 time=0 frame=0,0,100,50 placed=";
  // In the first case a sample lasts 1/6000 s, a tenth of the job's unit of 1/600 s, so the next
  // start truncates to 0 again and the job would repeat its page. In the second, 2147483647 *
  // 1000000 / 600 is about 3.6e12 movie units, far beyond 32 bits.
  const Case cases[] = {
      {"samples shorter than 1/600 s truncate back to the same start", 6000, 3000, 3000, letter, 0, 1, 0, 600,
       {page + "256,371,356,421", "print job 1 document ended pages=1"}},
      {"a start whose movie time leaves 32 bits", 1000000, 1, 600, letter, 0, 0,
       std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
       {"print job 1 document ended pages=1"}},
      {"a movie without a time scale", 0, 2, 1200, letter, 0, 0, 0, 1200, {"print job 1 document ended pages=1"}},
      {"scaled to fit onto an empty page", 600, 2, 1200, platform::Rect{}, 0, 2, 0, 1200,
       {"print job 1 document ended pages=1"}},
      {"a page that cannot begin", 600, 2, 1200, letter, player::refusal::kPrintPages, 1, 0, 1200,
       {"print job 1 page 1 refused", "print job 1 document ended pages=0"}},
      {"a page without a drawing context", 600, 2, 1200, letter, player::refusal::kPrintDrawing, 1, 0, 1200,
       {"print job 1 page 1 no drawing", "print job 1 document ended pages=1"}},
      {"a start at its end prints one page", 600, 2, 1200, letter, 0, 1, 600, 600,
       {"print job 1 page 1 rect=0,0,612,792 track=2 time=600 frame=0,0,100,50 placed=256,371,356,421",
        "print job 1 document ended pages=1"}},
  };
  int32_t job = 0;  // the host numbers its jobs over every instance
  for (const Case& c : cases) {
    ++job;
    Close();
    movie.RemoveTrack(kPrintedTrack);
    // The instance opens with an ordinary time scale. The case's own, which may be 0, is set only
    // after the track has been added.
    movie.SetClock(600, 0);
    ASSERT_EQ(Open(), result::kNoError);
    host.Printing().SetPaper(c.paper);
    host.Printing().SetRefusals(c.refusals);
    AddPrintedTrack(c.samples, c.duration);
    movie.SetClock(c.movieTimeScale, 0);
    PrintedLines();
    PrintTrack(c.fitting, c.start, c.end);
    host.Timers().Advance(120);  // the document, then the first page
    std::vector<std::string> lines = PrintedLines();
    // The number is brought back to 1 so that the expected lines need not know the case's
    // position. The blank at the end keeps job 1 from matching a number that merely begins with 1.
    const std::string ours = "print job " + std::to_string(job) + " ";
    for (std::string& line : lines) {
      if (line.starts_with(ours)) line = "print job 1 " + line.substr(ours.size());
    }
    // This has to stop the test, because front() and begin() below need at least one line.
    ASSERT_FALSE(lines.empty()) << c.why;
    EXPECT_EQ(lines.front(), "print job 1 document begun") << c.why;
    lines.erase(lines.begin());
    EXPECT_EQ(lines, c.lines) << c.why;
    // Nothing more, ever: the job has ended.
    host.Timers().Advance(600);
    EXPECT_TRUE(PrintedLines().empty()) << c.why;
    host.Printing().SetRefusals(0);
    host.Printing().SetPaper(letter);
  }
}

TEST_F(PrintJobTest, AFinishedJobStaysRunningUntilStopEventMinusOne) {
  AddPrintedTrack(1, 600);
  // Start and end are both 0, which still prints one page.
  PrintTrack(0, 0, 0);
  Send(kPrintMovie, {0, 0, 0, 0});
  host.Timers().Advance(120);
  EXPECT_EQ(PrintedLines().back(), "print job 2 document ended pages=1");
  host.Timers().Advance(600);
  // Both documents have ended, yet both events are still listed. Each stop with -1 takes away one
  // of them, the track's job first, so the movie's job is the one left after the first stop.
  ASSERT_EQ(Running().Count(), 2u);
  Send(kStopEvent, {-1});
  ASSERT_EQ(Running().Count(), 1u);
  EXPECT_EQ(static_cast<PeloEvent*>(Running().FindFirst(-1)->object.get())->EventType(), event_type::kPrintMovie);
  Send(kStopEvent, {-1});
  EXPECT_TRUE(Running().Empty());
}

TEST_F(PrintJobTest, AJobStoppedWhilePrintingEndsItsDocument) {
  // Ten samples of 600 units would make ten pages. After 120 ticks one page is printed, so the
  // stop comes in the middle of the job and must still close the document.
  AddPrintedTrack(10, 6000);
  PrintTrack(0, 0, 6000);
  host.Timers().Advance(120);
  Send(kStopEvent, {-1});
  std::vector<std::string> lines = PrintedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "print job 1 document ended pages=1");
}

TEST_F(PrintJobTest, AJobPrintsAtMostItsBoundOfPages) {
  AddPrintedTrack(20000, 20000);  // a sample every unit: one page each
  movie.SetClock(600, 0);
  PrintTrack(0, 0, 20000);
  // A step takes 60 ticks: one for the document, one for each page up to the bound, and one more
  // in which a further page would show.
  host.Timers().Advance(60 * (PeloEvent::kMaxPrintPages + 2));
  std::vector<std::string> lines = PrintedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "print job 1 document ended pages=" + std::to_string(PeloEvent::kMaxPrintPages));
}

// A job whose track no longer resolves prints this page blank and ends.
TEST_F(PrintJobTest, ATrackRemovedMidJobEndsItAfterABlankPage) {
  // Four samples of 600 units leave three pages to print when the track goes. The next step counts
  // its blank page, giving pages=2, but prints no page line for it, so there are three lines in
  // all.
  AddPrintedTrack(4, 2400);
  PrintTrack(0, 0, 2400);
  host.Timers().Advance(120);
  movie.RemoveTrack(kPrintedTrack);
  host.Timers().Advance(60);
  std::vector<std::string> lines = PrintedLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "print job 1 page 1 rect=0,0,612,792 track=2 time=0 frame=0,0,100,50 placed=0,0,100,50");
  EXPECT_EQ(lines[2], "print job 1 document ended pages=2");
}

}  // namespace
}  // namespace pelo::component_testing
