// A Target that finds its sprite or its track by name, beside the same Target finding it
// by ID, in a track of 1,000, 10,000 and 32,767 sprites (as many as a track holds) and
// in a movie of 1,000 and 10,000 tracks (as many as a movie holds). Each iteration sends
// the setter ('W317' SetSpriteNamed or 'W315' SetSpriteOfID; 'W313' SetTrackNamed or
// 'W312' SetTrackOfID), which resolves at once, then CanResolve ('W31<') on the Target,
// all through the entry point, for sprites and tracks picked at random. Last, every one
// of 10,000 tracks found by name once, beside every one found by ID.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "pelo/platform/fourcc.h"
#include "player/model/movie.h"
#include "player/run/controller.h"
#include "player/run/wired_action.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr int32_t kTargetID = 0x12000001;
constexpr size_t kPicks = 4096;

// One movie of `trackCount` tracks, the first a sprite track of `spriteCount` sprites.
// Sprite IDs are 100 apart and track IDs 7 apart, so that no ID is an index; every
// name ends in its number, so that names share their first bytes as a movie's do.
class NamedMovie {
 public:
  NamedMovie(int32_t spriteCount, int32_t trackCount) {
    for (int32_t k = 1; k <= trackCount; ++k) {
      player::TrackStatement track;
      track.id = TrackID(k);
      track.kind = k == 1 ? player::TrackKind::kSprite : player::TrackKind::kText;
      track.name = TrackName(k);
      stage_.Movie().AddTrack(track);
    }
    sprites_ = stage_.Movie().FindTrack(TrackID(1))->Sprite();
    for (int32_t k = 1; k <= spriteCount; ++k) {
      player::SpriteTrackMedia::Sprite sprite;
      sprite.id = SpriteID(k);
      sprite.name = SpriteName(k);
      sprites_->AddSprite(std::move(sprite));
    }
    stage_.Open(stage_.Movie().FindTrack(TrackID(1)));
    Execute(Action(FourCC("W312"), {kTargetID, TrackID(1)}));
  }

  static int32_t TrackID(int32_t k) { return 7 * k; }
  static int32_t SpriteID(int32_t k) { return 100 * k; }
  static std::string TrackName(int32_t k) { return "track number " + std::to_string(k); }
  static std::string SpriteName(int32_t k) { return "sprite number " + std::to_string(k); }

  static player::WiredAction Action(uint32_t code, std::vector<player::Literal> arguments) {
    return LiteralAction(code, std::move(arguments));
  }
  void Execute(const player::WiredAction& action) { stage_.Execute(action); }
  float Result() const { return sprites_->GetActionVariable(1).value_or(0); }

 private:
  BenchStage stage_;
  player::SpriteTrackMedia* sprites_ = nullptr;
};

enum class By { kName, kID };

// The setters for `kPicks` random picks among `count`, built once.
std::vector<player::WiredAction> Setters(int32_t count, By by, bool sprites) {
  std::vector<player::WiredAction> setters;
  for (int32_t k : RandomPositions(static_cast<size_t>(count), kPicks)) {
    if (sprites) {
      setters.push_back(by == By::kName
                            ? NamedMovie::Action(FourCC("W317"), {kTargetID, NamedMovie::SpriteName(k)})
                            : NamedMovie::Action(FourCC("W315"), {kTargetID, NamedMovie::SpriteID(k)}));
    } else {
      setters.push_back(by == By::kName
                            ? NamedMovie::Action(FourCC("W313"), {kTargetID, NamedMovie::TrackName(k)})
                            : NamedMovie::Action(FourCC("W312"), {kTargetID, NamedMovie::TrackID(k)}));
    }
  }
  return setters;
}

void RunSetters(benchmark::State& state, NamedMovie& movie, const std::vector<player::WiredAction>& setters) {
  const player::WiredAction canResolve = NamedMovie::Action(FourCC("W31<"), {kTargetID, 1});
  size_t next = 0;
  for (auto _ : state) {
    movie.Execute(setters[next]);
    movie.Execute(canResolve);
    next = (next + 1) % setters.size();
  }
  if (movie.Result() != 1.0f) state.SkipWithError("the target did not resolve");
}

void BM_TargetLookup_Sprite(benchmark::State& state, By by) {
  const auto count = static_cast<int32_t>(state.range(0));
  NamedMovie movie(count, 1);
  RunSetters(state, movie, Setters(count, by, true));
}
BENCHMARK_CAPTURE(BM_TargetLookup_Sprite, ByName, By::kName)->Arg(1000)->Arg(10000)->Arg(32767);
BENCHMARK_CAPTURE(BM_TargetLookup_Sprite, ByIDFloor, By::kID)->Arg(1000)->Arg(10000)->Arg(32767);

void BM_TargetLookup_Track(benchmark::State& state, By by) {
  const auto count = static_cast<int32_t>(state.range(0));
  NamedMovie movie(1, count);
  RunSetters(state, movie, Setters(count, by, false));
}
BENCHMARK_CAPTURE(BM_TargetLookup_Track, ByName, By::kName)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_TargetLookup_Track, ByIDFloor, By::kID)->Arg(1000)->Arg(10000);

// Every track of the largest movie found once, in order; "per_track" is the time for one.
void BM_TargetLookup_EveryTrack(benchmark::State& state, By by) {
  constexpr int32_t kTracks = 10000;
  NamedMovie movie(1, kTracks);
  std::vector<player::WiredAction> setters;
  for (int32_t k = 1; k <= kTracks; ++k) {
    setters.push_back(by == By::kName ? NamedMovie::Action(FourCC("W313"), {kTargetID, NamedMovie::TrackName(k)})
                                      : NamedMovie::Action(FourCC("W312"), {kTargetID, NamedMovie::TrackID(k)}));
  }
  const player::WiredAction canResolve = NamedMovie::Action(FourCC("W31<"), {kTargetID, 1});
  for (auto _ : state) {
    for (const player::WiredAction& setter : setters) movie.Execute(setter);
  }
  movie.Execute(canResolve);
  if (movie.Result() != 1.0f) state.SkipWithError("the target did not resolve");
  state.counters["per_track"] = benchmark::Counter(kTracks, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_TargetLookup_EveryTrack, ByName, By::kName)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TargetLookup_EveryTrack, ByIDFloor, By::kID)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
