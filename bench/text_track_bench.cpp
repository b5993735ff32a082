// Text added to a text track whose text is near the 16 MiB that a media holds: one byte
// and 4 KiB at a time, as the component adds text to a track (a message track, a
// Target's AppendString), and one byte through the entry point ('W00K' AppendString on a
// Target naming the track). The floor adds the same bytes to a string of the same size
// as a plain buffer grows. The text starts at 15 MiB and is set back there, outside the
// timing, before it would reach the bound.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "objects/text_output.h"
#include "pelo/platform/fourcc.h"
#include "player/model/movie.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr host::TrackID kTextTrack = 2;
constexpr int32_t kTargetID = 0x12000001;
constexpr size_t kStart = size_t{15} << 20;
constexpr size_t kLast = (size_t{16} << 20) - (size_t{64} << 10);  // set back beyond this

// Both the track and the floor are set back by one copy of this text.
const std::string& StartingText() {
  static const std::string text(kStart, 't');
  return text;
}

class TextTrackMovie {
 public:
  TextTrackMovie() {
    player::PlayerTrack& sprites = stage_.Movie().AddTrack({1, player::TrackKind::kSprite, "sprites", "", std::nullopt});
    track_ = &stage_.Movie().AddTrack({kTextTrack, player::TrackKind::kText, "text", StartingText(), std::nullopt});
    stage_.Open(&sprites);
    Execute(LiteralAction(FourCC("W312"), {kTargetID, kTextTrack}));
  }

  void Execute(const player::WiredAction& action) { stage_.Execute(action); }
  size_t Size() { return track_->Text()->TextAt(0)->size(); }
  // Back to where the text started, outside the timing.
  void SetBackIfNear(benchmark::State& state, size_t& size, size_t piece) {
    size += piece;
    if (size + piece <= kLast) return;
    state.PauseTiming();
    track_->Text()->ReplaceTextAt(0, StartingText());
    size = kStart;
    state.ResumeTiming();
  }
  host::Movie* Movie() { return &stage_.Movie(); }
  host::Track* Track() { return track_; }

 private:
  BenchStage stage_;
  player::PlayerTrack* track_ = nullptr;
};

void BM_TextTrackAppend_AppendTextToTrack(benchmark::State& state) {
  TextTrackMovie movie;
  const std::string piece(static_cast<size_t>(state.range(0)), 'p');
  size_t size = kStart;
  for (auto _ : state) {
    AppendTextToTrack(movie.Movie(), movie.Track(), piece);
    movie.SetBackIfNear(state, size, piece.size());
  }
  if (movie.Size() != size) state.SkipWithError("the text did not grow");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TextTrackAppend_AppendTextToTrack)->Arg(1)->Arg(4096);

void BM_TextTrackAppend_W00KCommand(benchmark::State& state) {
  TextTrackMovie movie;
  const player::WiredAction append = LiteralAction(FourCC("W00K"), {"p", kTargetID});
  size_t size = kStart;
  for (auto _ : state) {
    movie.Execute(append);
    movie.SetBackIfNear(state, size, 1);
  }
  if (movie.Size() != size) state.SkipWithError("the text did not grow");
}
BENCHMARK(BM_TextTrackAppend_W00KCommand);

// The floor: the same bytes added to a plain string of the same size.
void BM_TextTrackAppend_MemcpyFloor(benchmark::State& state) {
  const std::string piece(static_cast<size_t>(state.range(0)), 'p');
  std::string text = StartingText();
  for (auto _ : state) {
    text.append(piece);
    benchmark::DoNotOptimize(text.data());
    if (text.size() + piece.size() > kLast) {
      state.PauseTiming();
      text.assign(StartingText());
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TextTrackAppend_MemcpyFloor)->Arg(1)->Arg(4096);

}  // namespace
}  // namespace pelo::bench
