// StepTweens over 10,000 active tweens, each sliding a sprite of its own by a matrix
// tween, against its floor: a loop that interpolates the same tween for 10,000 sprites
// and reads and sets each sprite's matrix through the same host calls (the tween reads
// the matrix to set it only when it differs). Each iteration is one tick on. The tweens
// must cost within 2x the floor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "media/tween_list.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"
#include "platform/tween.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr int32_t kTweenCount = 10000;
constexpr host::TrackID kTweenTrack = 2;
constexpr int32_t kTweenTarget = 0x12000001;
constexpr int32_t kFirstSpriteTarget = 0x12000010;
constexpr int32_t kFirstTween = 0x1E000001;
constexpr int32_t kDuration = 6000;  // ticks: the tweens never end while measured
constexpr int32_t kSpriteMatrix = 6;
constexpr int32_t kStartFromTheStart = 12;

platform::MatrixRecord Translation(int32_t x, int32_t y) {
  platform::MatrixRecord matrix;
  matrix.matrix[2][0] = x * platform::kFixedOne;
  matrix.matrix[2][1] = y * platform::kFixedOne;
  return matrix;
}

std::vector<uint8_t> SlideData() {
  return platform::EncodeTweenData(platform::tween_type::kMatrix, platform::MatrixRecord{}, Translation(300, 200));
}

// A movie of kTweenCount sprites and a tween track with one matrix tween.
void DescribeMovie(BenchMovie& movie) {
  for (int32_t id = 1; id <= kTweenCount; ++id) movie.Sprite().AddSprite({id});
  player::TrackStatement tweens;
  tweens.id = kTweenTrack;
  tweens.kind = player::TrackKind::kTween;
  player::PlayerTrack& track = movie.AddTrack(tweens);
  track.Tween()->AddTween(0, 600, 1, platform::tween_type::kMatrix, SlideData());
  track.EndDescription();
}

// Every tween loaded, attached to its sprite's matrix and started, through the commands.
void StartTweens(BenchMovie& movie) {
  movie.Execute(BenchMovie::Action(FourCC("W312"), {kTweenTarget, kTweenTrack}));
  movie.Execute(BenchMovie::Action(FourCC("W31;"), {kTweenTarget, 1}));
  for (int32_t k = 0; k < kTweenCount; ++k) {
    const int32_t tween = kFirstTween + k;
    const int32_t sprite = kFirstSpriteTarget + k;
    movie.Execute(BenchMovie::Action(FourCC("WG01"), {tween, kTweenTarget}));
    movie.Execute(BenchMovie::Action(FourCC("W312"), {sprite, kSpriteTrack}));
    movie.Execute(BenchMovie::Action(FourCC("W315"), {sprite, k + 1}));
    movie.Execute(BenchMovie::Action(FourCC("WG11"), {tween, kDuration}));
    movie.Execute(BenchMovie::Action(FourCC("WG15"), {tween, sprite, kSpriteMatrix, kStartFromTheStart}));
  }
}

void BM_Tweens_StepTweens(benchmark::State& state) {
  BenchMovie movie;
  DescribeMovie(movie);
  StartTweens(movie);
  const player::WiredAction step = BenchMovie::Action(FourCC("W00F"), {});
  uint64_t now = 0;
  for (auto _ : state) {
    movie.Host().Clock().SetNow(++now % kDuration);
    movie.Execute(step);
  }
  benchmark::DoNotOptimize(movie.Sprite().SpriteMatrix(kTweenCount));
  state.SetItemsProcessed(state.iterations() * kTweenCount);
}
BENCHMARK(BM_Tweens_StepTweens)->Unit(benchmark::kMicrosecond);

// The floor: the same interpolation and host calls, without tweens.
void BM_Tweens_InterpolateAndSetFloor(benchmark::State& state) {
  BenchMovie movie;
  DescribeMovie(movie);
  platform::AtomTreeBuilder builder;
  platform::AddTweenAtom(builder, platform::AtomTreeBuilder::kRoot, 1, platform::tween_type::kMatrix, SlideData());
  const platform::AtomContainer container = builder.Build();
  const platform::Atom atom = container.FindChildByIndex(platform::kParentIsContainer, platform::kTweenAtomType, 1);
  const platform::Tween tween = platform::ReadTween(container, atom);
  host::SpriteMedia& sprites = movie.Sprite();
  uint64_t now = 0;
  for (auto _ : state) {
    ++now;
    for (int32_t id = 1; id <= kTweenCount; ++id) {
      const float percent = static_cast<float>(static_cast<double>(now % kDuration) * 100.0 / kDuration);
      std::optional<platform::TweenValue> value = tween.ValueAt(static_cast<int32_t>(percent * 100), 10000);
      const auto& matrix = std::get<platform::MatrixRecord>(*value);
      if (sprites.SpriteMatrix(id) != matrix) sprites.SetSpriteMatrix(id, matrix);
    }
  }
  benchmark::DoNotOptimize(sprites.SpriteMatrix(kTweenCount));
  state.SetItemsProcessed(state.iterations() * kTweenCount);
}
BENCHMARK(BM_Tweens_InterpolateAndSetFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelo::bench
