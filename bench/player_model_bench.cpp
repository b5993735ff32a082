// The player's movie model under a large movie: 1,000 tracks, one of them with 10,000
// sprites. Tracks by ID, sprites by ID and by index, a sprite's name, and a Target that
// the component resolves by the sprite's name and by its ID, all through the host
// interfaces the component uses.

#include <benchmark/benchmark.h>

#include <memory>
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

constexpr int32_t kTrackCount = 1000;
constexpr int32_t kSpriteCount = 10000;
constexpr host::TrackID kSpriteTrackID = 1000;  // the last track
constexpr int32_t kTargetID = 0x12000001;
constexpr size_t kLookups = 4096;

// Track IDs 1 to 1000 in a shuffled order; sprite IDs 100 apart, so that none is its index.
class LargeMovie {
 public:
  LargeMovie() {
    std::vector<int32_t> order = RandomPositions(kTrackCount, kTrackCount);
    for (int32_t k = 1; k <= kTrackCount; ++k) {
      player::TrackStatement track;
      track.id = k == kTrackCount ? kSpriteTrackID : (k * 7919) % (kTrackCount - 1) + 1;
      track.kind = k == kTrackCount ? player::TrackKind::kSprite : player::TrackKind::kText;
      track.name = "track " + std::to_string(order[static_cast<size_t>(k) - 1]);
      stage_.Movie().AddTrack(track);
    }
    sprites_ = stage_.Movie().FindTrack(kSpriteTrackID)->Sprite();
    for (int32_t k = 1; k <= kSpriteCount; ++k) {
      player::SpriteTrackMedia::Sprite sprite;
      sprite.id = k * 100;
      sprite.name = "sprite " + std::to_string(k);
      sprites_->AddSprite(std::move(sprite));
    }
    stage_.Open(stage_.Movie().FindTrack(kSpriteTrackID));
    Send(FourCC("W312"), {kTargetID, kSpriteTrackID});
  }

  player::PlayerMovie& Movie() { return stage_.Movie(); }
  player::SpriteTrackMedia& Sprites() { return *sprites_; }

  void Execute(const player::WiredAction& action) { stage_.Execute(action); }
  void Send(uint32_t code, std::vector<player::Literal> arguments) {
    Execute(LiteralAction(code, std::move(arguments)));
  }

 private:
  BenchStage stage_;
  player::SpriteTrackMedia* sprites_ = nullptr;
};

LargeMovie& Shared() {
  static LargeMovie movie;
  return movie;
}

void BM_PlayerModel_TrackByID(benchmark::State& state) {
  host::Movie& movie = Shared().Movie();
  const std::vector<int32_t> ids = RandomPositions(kTrackCount, kLookups);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(movie.TrackByID(ids[next]));
    next = (next + 1) % ids.size();
  }
}
BENCHMARK(BM_PlayerModel_TrackByID);

void BM_PlayerModel_SpriteByIDAndIndex(benchmark::State& state) {
  host::SpriteMedia& sprites = Shared().Sprites();
  const std::vector<int32_t> indexes = RandomPositions(kSpriteCount, kLookups);
  size_t next = 0;
  for (auto _ : state) {
    int32_t id = sprites.SpriteIDOfIndex(static_cast<int16_t>(indexes[next]));
    benchmark::DoNotOptimize(sprites.SpriteIndexOfID(id));
    benchmark::DoNotOptimize(sprites.SpriteName(id));
    next = (next + 1) % indexes.size();
  }
}
BENCHMARK(BM_PlayerModel_SpriteByIDAndIndex);

// SetSpriteNamed resolves at once: the component asks the host for the sprite of that
// name, which the player finds in its index. "per_sprite" is the time per sprite that a
// walk by index would have passed, falling as the index makes the walk needless.
void BM_PlayerModel_ResolveSpriteNamed(benchmark::State& state) {
  LargeMovie& movie = Shared();
  const std::vector<int32_t> which = RandomPositions(kSpriteCount, kLookups);
  size_t next = 0;
  double walked = 0;
  for (auto _ : state) {
    movie.Send(FourCC("W317"), {kTargetID, "sprite " + std::to_string(which[next])});
    walked += which[next];
    next = (next + 1) % which.size();
  }
  state.counters["per_sprite"] = benchmark::Counter(walked, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerModel_ResolveSpriteNamed)->Unit(benchmark::kMicrosecond);

void BM_PlayerModel_ResolveSpriteOfID(benchmark::State& state) {
  LargeMovie& movie = Shared();
  const std::vector<int32_t> which = RandomPositions(kSpriteCount, kLookups);
  size_t next = 0;
  for (auto _ : state) {
    movie.Send(FourCC("W315"), {kTargetID, which[next] * 100});
    next = (next + 1) % which.size();
  }
}
BENCHMARK(BM_PlayerModel_ResolveSpriteOfID);

// SetTrackNamed asks the host for the track of that name; the tracks were named in a
// shuffled order, so "per_track" is the time per track that a walk would have passed.
void BM_PlayerModel_ResolveTrackNamed(benchmark::State& state) {
  LargeMovie& movie = Shared();
  const std::vector<int32_t> which = RandomPositions(kTrackCount, kLookups);
  std::vector<int32_t> positions(kTrackCount + 1);
  for (int32_t index = 1; index <= kTrackCount; ++index) {
    const std::string name = movie.Movie().TrackAt(index)->Name();
    positions[static_cast<size_t>(std::stoi(name.substr(6)))] = index;
  }
  size_t next = 0;
  double walked = 0;
  for (auto _ : state) {
    movie.Send(FourCC("W313"), {kTargetID, "track " + std::to_string(which[next])});
    walked += positions[static_cast<size_t>(which[next])];
    next = (next + 1) % which.size();
  }
  state.counters["per_track"] = benchmark::Counter(walked, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerModel_ResolveTrackNamed)->Unit(benchmark::kMicrosecond);

// Once a Target has found its sprite by name, commands on it use what it found: the last
// of the 10,000 sprites costs what the first does. The floor is a list read through the
// entry point, with the same two parameters and one result.
void BM_PlayerModel_CachedSpriteTargetCommand(benchmark::State& state) {
  LargeMovie& movie = Shared();
  constexpr int32_t kSpriteTarget = 0x12000002;
  movie.Send(FourCC("W312"), {kSpriteTarget, kSpriteTrackID});
  movie.Send(FourCC("W317"), {kSpriteTarget, "sprite " + std::to_string(kSpriteCount)});
  const player::WiredAction canResolve = BenchMovie::Action(FourCC("W31<"), {kSpriteTarget, 1});
  for (auto _ : state) movie.Execute(canResolve);
  if (movie.Sprites().GetActionVariable(1) != 1.0f) state.SkipWithError("the sprite target did not resolve");
}
BENCHMARK(BM_PlayerModel_CachedSpriteTargetCommand);

void BM_PlayerModel_ListReadFloor(benchmark::State& state) {
  LargeMovie& movie = Shared();
  constexpr int32_t kList = 0x18000001;
  movie.Send(FourCC("W91@"), {kList, "a,b,c", ","});
  const player::WiredAction getCount = BenchMovie::Action(FourCC("W916"), {kList, 2});
  for (auto _ : state) movie.Execute(getCount);
  if (movie.Sprites().GetActionVariable(2) != 3.0f) state.SkipWithError("the list was not read");
}
BENCHMARK(BM_PlayerModel_ListReadFloor);

}  // namespace
}  // namespace pelo::bench
