// Region set operations on regions of 1,000 rectangles, each beside pixman called
// directly on the same regions: into a result kept between calls, and in place as a
// region object combines itself with another (the difference is the bound on the
// result, the room made for it and the empty-region rule). The flattened data beside the
// plain copy of the rectangles it is made from; the matrix routines per call beside the
// same products in plain 64-bit arithmetic, without rounding or saturation.

#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/region.h"

namespace pelo::bench {
namespace {

using platform::Fixed;
using platform::MatrixRecord;
using platform::Rect;
using platform::Region;

constexpr int kGridRows = 25;
constexpr int kGridColumns = 40;
constexpr int kCell = 24;

// 25 bands of 40 rectangles of random widths, one to a cell, so that the region has
// exactly 1,000 rectangles; the second grid sits half a cell off the first.
Region Grid(uint64_t seed, int offsetH, int offsetV) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> inset(1, 6);
  std::uniform_int_distribution<int> width(6, 16);
  Region grid;
  for (int row = 0; row < kGridRows; ++row) {
    int top = row * kCell + offsetV;
    for (int column = 0; column < kGridColumns; ++column) {
      int left = column * kCell + offsetH + inset(random);
      Rect rect{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + 16),
                static_cast<int16_t>(left + width(random))};
      platform::UnionRgn(grid, Region(rect), grid);
    }
  }
  return grid;
}

struct RegionPair {
  Region a = Grid(kSeed, 0, 0);
  Region b = Grid(kSeed + 1, kCell / 2, kCell / 3);
};

const RegionPair& Pair() {
  static const RegionPair pair;
  return pair;
}

// pixman's own copies of the same regions, and a result region kept between calls as a
// caller of pixman would keep it.
class PixmanRegions {
 public:
  PixmanRegions() {
    pixman_region_init(&a);
    pixman_region_init(&b);
    pixman_region_init(&result);
    pixman_region_copy(&a, &Pair().a.Pixman());
    pixman_region_copy(&b, &Pair().b.Pixman());
  }
  ~PixmanRegions() {
    pixman_region_fini(&a);
    pixman_region_fini(&b);
    pixman_region_fini(&result);
  }
  PixmanRegions(const PixmanRegions&) = delete;
  PixmanRegions& operator=(const PixmanRegions&) = delete;

  pixman_region16_t a, b, result;
};

void CountResult(benchmark::State& state, size_t rectangles) {
  state.counters["input_rects"] = static_cast<double>(Pair().a.RectangleCount());
  state.counters["result_rects"] = static_cast<double>(rectangles);
}

using RegionOperation = bool (*)(const Region&, const Region&, Region&);
using PixmanOperation = pixman_bool_t (*)(pixman_region16_t*, const pixman_region16_t*, const pixman_region16_t*);

void RunOperation(benchmark::State& state, RegionOperation operation) {
  const RegionPair& pair = Pair();
  Region result;
  for (auto _ : state) {
    if (!operation(pair.a, pair.b, result)) state.SkipWithError("the operation failed");
    benchmark::DoNotOptimize(result);
  }
  CountResult(state, result.RectangleCount());
}

void RunPixman(benchmark::State& state, PixmanOperation operation) {
  PixmanRegions regions;
  for (auto _ : state) {
    if (!operation(&regions.result, &regions.a, &regions.b)) state.SkipWithError("pixman failed");
    benchmark::DoNotOptimize(regions.result);
  }
  CountResult(state, static_cast<size_t>(pixman_region_n_rects(&regions.result)));
}

// In place, as a region object combines itself with another: a fresh copy of the
// first region each time, then the operation into it.
void RunInPlace(benchmark::State& state, RegionOperation operation) {
  const RegionPair& pair = Pair();
  Region region;
  for (auto _ : state) {
    region = pair.a;
    if (!operation(region, pair.b, region)) state.SkipWithError("the operation failed");
    benchmark::DoNotOptimize(region);
  }
  CountResult(state, region.RectangleCount());
}

void RunPixmanInPlace(benchmark::State& state, PixmanOperation operation) {
  PixmanRegions regions;
  for (auto _ : state) {
    pixman_region_copy(&regions.result, &regions.a);
    if (!operation(&regions.result, &regions.result, &regions.b)) state.SkipWithError("pixman failed");
    benchmark::DoNotOptimize(regions.result);
  }
  CountResult(state, static_cast<size_t>(pixman_region_n_rects(&regions.result)));
}

void BM_RegionUnion(benchmark::State& state) { RunOperation(state, platform::UnionRgn); }
void BM_RegionUnion_PixmanDirect(benchmark::State& state) { RunPixman(state, pixman_region_union); }
void BM_RegionIntersection(benchmark::State& state) { RunOperation(state, platform::SectRgn); }
void BM_RegionIntersection_PixmanDirect(benchmark::State& state) { RunPixman(state, pixman_region_intersect); }
void BM_RegionDifference(benchmark::State& state) { RunOperation(state, platform::DiffRgn); }
void BM_RegionDifference_PixmanDirect(benchmark::State& state) { RunPixman(state, pixman_region_subtract); }
BENCHMARK(BM_RegionUnion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionUnion_PixmanDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionIntersection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionIntersection_PixmanDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionDifference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionDifference_PixmanDirect)->Unit(benchmark::kMicrosecond);

void BM_RegionUnionInPlace(benchmark::State& state) { RunInPlace(state, platform::UnionRgn); }
void BM_RegionUnionInPlace_PixmanDirect(benchmark::State& state) { RunPixmanInPlace(state, pixman_region_union); }
void BM_RegionIntersectionInPlace(benchmark::State& state) { RunInPlace(state, platform::SectRgn); }
void BM_RegionIntersectionInPlace_PixmanDirect(benchmark::State& state) {
  RunPixmanInPlace(state, pixman_region_intersect);
}
void BM_RegionDifferenceInPlace(benchmark::State& state) { RunInPlace(state, platform::DiffRgn); }
void BM_RegionDifferenceInPlace_PixmanDirect(benchmark::State& state) {
  RunPixmanInPlace(state, pixman_region_subtract);
}
BENCHMARK(BM_RegionUnionInPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionUnionInPlace_PixmanDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionIntersectionInPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionIntersectionInPlace_PixmanDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionDifferenceInPlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionDifferenceInPlace_PixmanDirect)->Unit(benchmark::kMicrosecond);

// Exclusive or: pixman has none; its floor is the two differences and their union.
void BM_RegionXor(benchmark::State& state) { RunOperation(state, platform::XorRgn); }
void BM_RegionXor_PixmanDirect(benchmark::State& state) {
  PixmanRegions regions;
  pixman_region16_t onlyA, onlyB;
  pixman_region_init(&onlyA);
  pixman_region_init(&onlyB);
  for (auto _ : state) {
    pixman_region_subtract(&onlyA, &regions.a, &regions.b);
    pixman_region_subtract(&onlyB, &regions.b, &regions.a);
    pixman_region_union(&regions.result, &onlyA, &onlyB);
    benchmark::DoNotOptimize(regions.result);
  }
  CountResult(state, static_cast<size_t>(pixman_region_n_rects(&regions.result)));
  pixman_region_fini(&onlyA);
  pixman_region_fini(&onlyB);
}
BENCHMARK(BM_RegionXor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegionXor_PixmanDirect)->Unit(benchmark::kMicrosecond);

// The flattened data of the first grid, and reading it back; the floors copy the same
// rectangles as bytes and hand them to pixman.
void BM_RgnToHandle(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(platform::RgnToHandle(Pair().a));
  state.counters["bytes"] = static_cast<double>(platform::RgnToHandle(Pair().a).size());
}
void BM_RgnToHandle_CopyRectangles(benchmark::State& state) {
  int count = 0;
  const pixman_box16_t* boxes = pixman_region_rectangles(&Pair().a.Pixman(), &count);
  for (auto _ : state) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * sizeof(pixman_box16_t));
    std::memcpy(bytes.data(), boxes, bytes.size());
    benchmark::DoNotOptimize(bytes);
  }
}
void BM_HandleToRgn(benchmark::State& state) {
  const std::vector<uint8_t> data = platform::RgnToHandle(Pair().a);
  for (auto _ : state) {
    std::optional<Region> region = platform::HandleToRgn(data);
    if (!region) state.SkipWithError("not read back");
    benchmark::DoNotOptimize(region);
  }
}
void BM_HandleToRgn_PixmanFromRectangles(benchmark::State& state) {
  int count = 0;
  const pixman_box16_t* boxes = pixman_region_rectangles(&Pair().a.Pixman(), &count);
  std::vector<pixman_box16_t> copy(boxes, boxes + count);
  for (auto _ : state) {
    pixman_region16_t region;
    pixman_region_init_rects(&region, copy.data(), count);
    benchmark::DoNotOptimize(region);
    pixman_region_fini(&region);
  }
}
BENCHMARK(BM_RgnToHandle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RgnToHandle_CopyRectangles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleToRgn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandleToRgn_PixmanFromRectangles)->Unit(benchmark::kMicrosecond);

// ---- matrices ----

// A rotation by 30 degrees, a scale and a translation: every element of the linear
// part in use.
MatrixRecord Turned() {
  MatrixRecord m;
  platform::ScaleMatrix(m, 0x18000, 0x14000, 0, 0);
  platform::RotateMatrix(m, 30 << 16, 10 << 16, 20 << 16);
  platform::TranslateMatrix(m, 5 << 16, -7 << 16);
  return m;
}

// The floor: the same 27 products, shifted down and summed in 64 bits.
MatrixRecord PlainProduct(const MatrixRecord& a, const MatrixRecord& b) {
  constexpr int kShift[3] = {16, 16, 30};
  MatrixRecord product;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      int64_t sum = 0;
      for (int k = 0; k < 3; ++k) sum += (int64_t{a.matrix[row][k]} * b.matrix[k][column]) >> kShift[k];
      product.matrix[row][column] = static_cast<int32_t>(sum);
    }
  return product;
}

void BM_ConcatMatrix(benchmark::State& state) {
  MatrixRecord a = Turned();
  MatrixRecord b = Turned();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    MatrixRecord result = b;
    platform::ConcatMatrix(a, result);
    benchmark::DoNotOptimize(result);
  }
}
void BM_ConcatMatrix_PlainInt64(benchmark::State& state) {
  MatrixRecord a = Turned();
  MatrixRecord b = Turned();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    MatrixRecord result = PlainProduct(a, b);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_ConcatMatrix);
BENCHMARK(BM_ConcatMatrix_PlainInt64);

// The bounding box of four corners through the affine part, truncated.
Rect PlainTransformRect(const MatrixRecord& m, const Rect& rect) {
  const auto& e = m.matrix;
  std::array<std::array<int64_t, 2>, 4> corners = {{{rect.left, rect.top}, {rect.right, rect.top},
                                                    {rect.left, rect.bottom}, {rect.right, rect.bottom}}};
  int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;
  for (const auto& [x, y] : corners) {
    int64_t h = (e[0][0] * x + e[1][0] * y + e[2][0]) >> 16;
    int64_t v = (e[0][1] * x + e[1][1] * y + e[2][1]) >> 16;
    left = std::min(left, h), right = std::max(right, h);
    top = std::min(top, v), bottom = std::max(bottom, v);
  }
  return {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
          static_cast<int16_t>(right)};
}

void BM_TransformRect(benchmark::State& state) {
  MatrixRecord m = Turned();
  Rect source{-40, 10, 120, 300};
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    Rect rect = source;
    benchmark::DoNotOptimize(platform::TransformRect(m, rect));
    benchmark::DoNotOptimize(rect);
  }
}
void BM_TransformRect_PlainInt64(benchmark::State& state) {
  MatrixRecord m = Turned();
  Rect source{-40, 10, 120, 300};
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    Rect rect = PlainTransformRect(m, source);
    benchmark::DoNotOptimize(rect);
  }
}
BENCHMARK(BM_TransformRect);
BENCHMARK(BM_TransformRect_PlainInt64);

}  // namespace
}  // namespace pelo::bench
