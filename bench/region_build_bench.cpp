// A region built from 1,000 rectangles one Union ('WA14') at a time, by the region's
// method and through the entry point as a movie builds one, beside pixman adding the
// same rectangles to its own region one pixman_region_union_rect at a time, and beside
// pixman making the region from all of them at once. The rectangles are cells of 25 bands of 40, taken in reading
// order and in a shuffled one; "per_union" is the time per rectangle added.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench_support.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "pelo/platform/fourcc.h"
#include "pelo/platform/quickdraw.h"

namespace pelo::bench {
namespace {

using platform::FourCC;
using platform::Rect;

constexpr int kBands = 25;
constexpr int kColumns = 40;
constexpr int kCell = 24;
constexpr int32_t kRegion = 0x19000001;
constexpr int32_t kFirstRectangle = 0x10000001;

// One rectangle of a random width to a cell, inset from the cell's left edge.
std::vector<Rect> Cells(bool shuffled) {
  std::mt19937_64 random(kSeed);
  std::uniform_int_distribution<int> inset(1, 6);
  std::uniform_int_distribution<int> width(6, 16);
  std::vector<Rect> cells;
  for (int band = 0; band < kBands; ++band) {
    for (int column = 0; column < kColumns; ++column) {
      const int top = band * kCell;
      const int left = column * kCell + inset(random);
      cells.push_back({static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + 16),
                       static_cast<int16_t>(left + width(random))});
    }
  }
  if (shuffled) std::shuffle(cells.begin(), cells.end(), random);
  return cells;
}

void CountUnions(benchmark::State& state, size_t rectangles) {
  state.counters["per_union"] = benchmark::Counter(static_cast<double>(rectangles),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

// The region object's own method, given rectangle objects: the set operation and its
// frame, without the wired action around it.
void BM_RegionBuild_UnionMethod(benchmark::State& state, bool shuffled) {
  BenchMovie movie;
  ObjectContext* context = movie.Globals().context.get();
  const std::vector<Rect> cells = Cells(shuffled);
  std::vector<ObjectRef> rectangles;
  for (const Rect& cell : cells) {
    auto* rectangle = new PeloRectangle(context);
    rectangles.emplace_back(rectangle);
    rectangle->SetBounds(cell);
  }
  ObjectRef region(new PeloRegion(context));
  PeloRegion& shape = *As<PeloRegion>(region.get());
  for (auto _ : state) {
    shape.Clear();
    for (const ObjectRef& rectangle : rectangles) shape.Union(rectangle.get());
  }
  if (shape.Shape().RectangleCount() != cells.size()) state.SkipWithError("the region was not built");
  CountUnions(state, cells.size());
}
BENCHMARK_CAPTURE(BM_RegionBuild_UnionMethod, ReadingOrder, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionBuild_UnionMethod, Shuffled, true)->Unit(benchmark::kMicrosecond);

// A rectangle object for each cell, then in every iteration the region cleared and each
// rectangle added with its own Union action.
void BM_RegionBuild_UnionCommands(benchmark::State& state, bool shuffled) {
  BenchMovie movie;
  const std::vector<Rect> cells = Cells(shuffled);
  std::vector<player::WiredAction> unions;
  for (size_t k = 0; k < cells.size(); ++k) {
    const Rect& cell = cells[k];
    const int32_t id = kFirstRectangle + static_cast<int32_t>(k);
    movie.Execute(BenchMovie::Action(FourCC("W111"), {id, cell.left, cell.top, cell.right, cell.bottom}));
    unions.push_back(BenchMovie::Action(FourCC("WA14"), {kRegion, id}));
  }
  const player::WiredAction clear = BenchMovie::Action(FourCC("WA18"), {kRegion});
  const player::WiredAction isEmpty = BenchMovie::Action(FourCC("WA16"), {kRegion, 1});
  for (auto _ : state) {
    movie.Execute(clear);
    for (const player::WiredAction& action : unions) movie.Execute(action);
  }
  movie.Execute(isEmpty);
  if (movie.Sprite().GetActionVariable(1) != 0.0f) state.SkipWithError("the region was not built");
  CountUnions(state, cells.size());
}
BENCHMARK_CAPTURE(BM_RegionBuild_UnionCommands, ReadingOrder, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionBuild_UnionCommands, Shuffled, true)->Unit(benchmark::kMicrosecond);

// The floor: pixman's own region, each rectangle added in place.
void BM_RegionBuild_PixmanUnionRectFloor(benchmark::State& state, bool shuffled) {
  const std::vector<Rect> cells = Cells(shuffled);
  size_t rectangles = 0;
  for (auto _ : state) {
    pixman_region16_t region;
    pixman_region_init(&region);
    for (const Rect& cell : cells) {
      if (!pixman_region_union_rect(&region, &region, cell.left, cell.top, static_cast<unsigned>(cell.right - cell.left),
                                    static_cast<unsigned>(cell.bottom - cell.top)))
        state.SkipWithError("pixman failed");
    }
    rectangles = static_cast<size_t>(pixman_region_n_rects(&region));
    benchmark::DoNotOptimize(region);
    pixman_region_fini(&region);
  }
  if (rectangles != cells.size()) state.SkipWithError("the cells overlap");
  CountUnions(state, cells.size());
}
BENCHMARK_CAPTURE(BM_RegionBuild_PixmanUnionRectFloor, ReadingOrder, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionBuild_PixmanUnionRectFloor, Shuffled, true)->Unit(benchmark::kMicrosecond);

// What a caller with every rectangle at hand does instead: one call for all of them.
void BM_RegionBuild_PixmanAllAtOnce(benchmark::State& state, bool shuffled) {
  const std::vector<Rect> cells = Cells(shuffled);
  std::vector<pixman_box16_t> boxes;
  for (const Rect& cell : cells) boxes.push_back({cell.left, cell.top, cell.right, cell.bottom});
  for (auto _ : state) {
    pixman_region16_t region;
    pixman_region_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    benchmark::DoNotOptimize(region);
    pixman_region_fini(&region);
  }
  CountUnions(state, cells.size());
}
BENCHMARK_CAPTURE(BM_RegionBuild_PixmanAllAtOnce, ReadingOrder, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RegionBuild_PixmanAllAtOnce, Shuffled, true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelo::bench
