// FindCollisions of two lists of rectangles, and of two lists of sprite Targets in the
// same places (sprites cost their host's property reads on top, once per item and
// search), beside a plain nested loop over the same
// rectangles that tests every pair with SectRect. Both report the time per pair of the
// two lists, so the figures compare directly; the collision search compares only the
// pairs whose boxes overlap, so its time per pair falls as the lists grow apart. Scenes:
// sparse (small rectangles over a large plane, few hits) and crowded (most pairs hit).
// One larger scene of 100,000 against 100,000 shows the search does not grow with the
// product of the lists' lengths; the plain loop is not run there. The floor of the
// search is a plain sweep over the same boxes (PlainSweep), measured beside it at every
// size and hit count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "collections/list.h"
#include "collections/text.h"
#include "geometry/object_geometry.h"
#include "geometry/rectangle.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/quickdraw.h"
#include "targets/target.h"

namespace pelo::bench {
namespace {

using platform::Rect;

struct Scene {
  int plane;    // rectangles' corners fall in 0 .. plane
  int largest;  // and they are up to this wide and high
  bool common = false;  // every rectangle covers the plane's centre, so that all pairs overlap
};

constexpr Scene kSparse{4000, 40};
constexpr Scene kCrowded{200, 150};

std::vector<Rect> RandomRectangles(size_t count, const Scene& scene, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> corner(0, scene.plane);
  std::uniform_int_distribution<int> extent(1, scene.largest);
  std::vector<Rect> rects(count);
  std::uniform_int_distribution<int> offset(0, scene.largest - 1);
  const int centre = scene.plane / 2;
  for (Rect& rect : rects) {
    if (scene.common) {
      // From up to `largest` before the centre to past it.
      const int left = centre - offset(random), top = centre - offset(random);
      rect = {static_cast<int16_t>(top), static_cast<int16_t>(left),
              static_cast<int16_t>(centre + 1 + offset(random)), static_cast<int16_t>(centre + 1 + offset(random))};
      continue;
    }
    const int left = corner(random), top = corner(random);
    rect = {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(top + extent(random)),
            static_cast<int16_t>(left + extent(random))};
  }
  return rects;
}

// A list of rectangle objects in the instance of the bench movie.
class RectangleList {
 public:
  RectangleList(ObjectContext* context, const std::vector<Rect>& rects) : list_(new PeloList(context)) {
    for (const Rect& rect : rects) {
      auto* rectangle = new PeloRectangle(context);
      rectangle->SetBounds(rect);
      List().Append(ObjectRef(rectangle));
    }
  }
  PeloList& List() const { return *As<PeloList>(list_.get()); }

 private:
  ObjectRef list_;
};

// Sprites of the bench movie's sprite track where the rectangles lie, each with an image
// of the rectangle's size placed by the sprite's matrix, and lists of Targets naming
// them: what a movie hands FindCollisions when its sprites are to collide.
class SpriteTargetList {
 public:
  SpriteTargetList(BenchMovie& movie, const std::vector<Rect>& rects, int32_t firstID)
      : list_(new PeloList(Context(movie))) {
    player::SpriteTrackMedia& sprites = movie.Sprite();
    for (size_t k = 0; k < rects.size(); ++k) {
      const Rect& rect = rects[k];
      const int32_t id = firstID + static_cast<int32_t>(k);
      sprites.AddImage({static_cast<int16_t>(rect.right - rect.left), static_cast<int16_t>(rect.bottom - rect.top),
                        {}, {}});
      player::SpriteTrackMedia::Sprite sprite;
      sprite.id = id;
      sprite.image = static_cast<int16_t>(*sprites.ImageCount());
      platform::TranslateMatrix(sprite.matrix, platform::WholeToFixed(rect.left), platform::WholeToFixed(rect.top));
      sprites.AddSprite(std::move(sprite));
      auto* target = new PeloTarget(Context(movie));
      ObjectRef held(target);
      target->SetMovie(movie.Movie());
      target->SetTrackOfID(kSpriteTrack);
      target->SetSpriteOfID(id);
      List().Append(std::move(held));
    }
  }
  PeloList& List() const { return *As<PeloList>(list_.get()); }

 private:
  static ObjectContext* Context(BenchMovie& movie) { return movie.Globals().context.get(); }
  ObjectRef list_;
};

void CountPairs(benchmark::State& state, size_t countA, size_t countB, size_t hits) {
  const double pairs = static_cast<double>(countA) * static_cast<double>(countB);
  state.counters["pair"] = benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.counters["hits"] = static_cast<double>(hits);
}

// FindOverlappingObjects of two lists of `count` objects, again and again.
void SearchOverlaps(benchmark::State& state, ObjectContext* context, PeloList& a, PeloList& b, size_t count) {
  ObjectRef key(new PeloText(context));
  RectangleList hitsA(context, {});
  RectangleList hitsB(context, {});
  for (auto _ : state) {
    FindOverlappingObjects(&a, &b, As<PeloText>(key.get()), As<PeloText>(key.get()), &hitsA.List(), &hitsB.List());
    benchmark::DoNotOptimize(hitsA.List().Items().data());
  }
  CountPairs(state, count, count, hitsA.List().Items().size());
}

void FindCollisions(benchmark::State& state, const Scene& scene, size_t count) {
  BenchMovie movie;
  ObjectContext* context = movie.Globals().context.get();
  RectangleList a(context, RandomRectangles(count, scene, kSeed));
  RectangleList b(context, RandomRectangles(count, scene, kSeed + 1));
  SearchOverlaps(state, context, a.List(), b.List(), count);
}

// The same scene as sprites: each sprite's bounds come from its image description and
// matrix through the host, once per sprite and search.
void FindSpriteCollisions(benchmark::State& state, const Scene& scene, size_t count) {
  BenchMovie movie;
  ObjectContext* context = movie.Globals().context.get();
  SpriteTargetList a(movie, RandomRectangles(count, scene, kSeed), 1);
  SpriteTargetList b(movie, RandomRectangles(count, scene, kSeed + 1), 1 + static_cast<int32_t>(count));
  SearchOverlaps(state, context, a.List(), b.List(), count);
}

// What a program that only wants the pairs would write: one sweep from the top over the
// same boxes, each box tested against the open boxes of the other set, which are dropped
// once the sweep passes their bottoms. Its buffers and hit arrays are kept from one run
// to the next. This is the floor FindCollisions is measured against.
class PlainSweep {
 public:
  void Run(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    boxes_.clear();
    for (uint32_t i = 0; i < a.size(); ++i)
      if (!platform::EmptyRect(a[i])) boxes_.push_back({a[i], 0, i});
    for (uint32_t j = 0; j < b.size(); ++j)
      if (!platform::EmptyRect(b[j])) boxes_.push_back({b[j], 1, j});
    std::sort(boxes_.begin(), boxes_.end(), [](const Box& x, const Box& y) { return x.rect.top < y.rect.top; });
    open_[0].clear();
    open_[1].clear();
    hitsA_.clear();
    hitsB_.clear();
    for (const Box& box : boxes_) {
      std::vector<Box>& other = open_[1 - box.set];
      for (size_t k = 0; k < other.size();) {
        const Box& open = other[k];
        if (open.rect.bottom <= box.rect.top) {
          other[k] = other.back();
          other.pop_back();
          continue;
        }
        if (open.rect.left < box.rect.right && box.rect.left < open.rect.right) {
          hitsA_.push_back(box.set == 0 ? box.id : open.id);
          hitsB_.push_back(box.set == 0 ? open.id : box.id);
        }
        ++k;
      }
      open_[box.set].push_back(box);
    }
  }
  size_t Hits() const { return hitsA_.size(); }
  const uint32_t* Data() const { return hitsA_.data(); }

 private:
  struct Box {
    Rect rect;
    uint32_t set;
    uint32_t id;
  };
  std::vector<Box> boxes_;
  std::vector<Box> open_[2];
  std::vector<uint32_t> hitsA_, hitsB_;
};

// What a movie author would write: every pair tested, hits kept in two arrays.
void PlainLoop(benchmark::State& state, const Scene& scene, size_t count) {
  const std::vector<Rect> a = RandomRectangles(count, scene, kSeed);
  const std::vector<Rect> b = RandomRectangles(count, scene, kSeed + 1);
  std::vector<const Rect*> hitsA, hitsB;
  for (auto _ : state) {
    hitsA.clear();
    hitsB.clear();
    for (const Rect& first : a) {
      for (const Rect& second : b) {
        Rect common;
        if (platform::SectRect(first, second, common)) {
          hitsA.push_back(&first);
          hitsB.push_back(&second);
        }
      }
    }
    benchmark::DoNotOptimize(hitsA.data());
  }
  CountPairs(state, count, count, hitsA.size());
}

// The same search against two lists B in turn, so that no search finds the hits of the
// one before it (which the hit lists would keep as they are), beside the sweep over the
// same two in turn.
void FindChangingCollisions(benchmark::State& state, const Scene& scene, size_t count) {
  BenchMovie movie;
  ObjectContext* context = movie.Globals().context.get();
  RectangleList a(context, RandomRectangles(count, scene, kSeed));
  RectangleList b(context, RandomRectangles(count, scene, kSeed + 1));
  RectangleList c(context, RandomRectangles(count, scene, kSeed + 2));
  ObjectRef key(new PeloText(context));
  RectangleList hitsA(context, {});
  RectangleList hitsB(context, {});
  bool second = false;
  for (auto _ : state) {
    PeloList& other = (second = !second) ? c.List() : b.List();
    FindOverlappingObjects(&a.List(), &other, As<PeloText>(key.get()), As<PeloText>(key.get()), &hitsA.List(),
                           &hitsB.List());
    benchmark::DoNotOptimize(hitsA.List().Items().data());
  }
  CountPairs(state, count, count, hitsA.List().Items().size());
}

void ChangingSweepFloor(benchmark::State& state, const Scene& scene, size_t count) {
  const std::vector<Rect> a = RandomRectangles(count, scene, kSeed);
  const std::vector<Rect> b = RandomRectangles(count, scene, kSeed + 1);
  const std::vector<Rect> c = RandomRectangles(count, scene, kSeed + 2);
  PlainSweep sweep;
  bool second = false;
  for (auto _ : state) {
    sweep.Run(a, (second = !second) ? c : b);
    benchmark::DoNotOptimize(sweep.Data());
  }
  CountPairs(state, count, count, sweep.Hits());
}

// The plain sweep over the rectangles FindCollisions(state, scene, count) searches.
void SweepFloor(benchmark::State& state, const Scene& scene, size_t count) {
  const std::vector<Rect> a = RandomRectangles(count, scene, kSeed);
  const std::vector<Rect> b = RandomRectangles(count, scene, kSeed + 1);
  PlainSweep sweep;
  for (auto _ : state) {
    sweep.Run(a, b);
    benchmark::DoNotOptimize(sweep.Data());
  }
  CountPairs(state, count, count, sweep.Hits());
}

// FindCollisions beside its floor, each scene at 1,000, 10,000 and 100,000 items a list
// (sprites up to 10,000):
// sparse (about as many hits per item at every size), dense (about 4 million hits in
// all at 10,000 and 100,000) and all overlapping (every pair, 1 and 4 million hits).
// Each figure is read beside its floor's in the same run.
const Scene kSparseAt[] = {{4000, 40}, {12650, 40}, {32000, 40}};
const Scene kDense10k{2000, 400};
const Scene kDense100k{20000, 400};
const Scene kAllOverlapping{8000, 1000, true};

void RegisterAgainstTheFloor() {
  const size_t counts[] = {1000, 10000, 100000};
  using Run = void (*)(benchmark::State&, const Scene&, size_t);
  auto add = [](const std::string& name, const Scene& scene, size_t count) {
    auto one = [&](const std::string& kind, Run run) {
      benchmark::RegisterBenchmark(("BM_Collisions_" + name + kind + "/" + std::to_string(count)).c_str(),
                                   [run, scene, count](benchmark::State& state) { run(state, scene, count); })
          ->Unit(benchmark::kMillisecond);
    };
    one("", &FindCollisions);
    // A sprite track finds sprites by a 16-bit index: at most 32,767 of them.
    if (count <= 32767) one("_Sprites", &FindSpriteCollisions);
    one("_SweepFloor", &SweepFloor);
    one("_Changing", &FindChangingCollisions);
    one("_Changing_SweepFloor", &ChangingSweepFloor);
  };
  for (size_t k = 0; k < 3; ++k) add("Sparse", kSparseAt[k], counts[k]);
  add("Dense", kDense10k, 10000);
  add("Dense", kDense100k, 100000);
  add("AllOverlapping", kAllOverlapping, 1000);
  add("AllOverlapping", kAllOverlapping, 2000);
}

const bool kRegistered = (RegisterAgainstTheFloor(), true);

void BM_FindCollisions_Sparse(benchmark::State& state) { FindCollisions(state, kSparse, 1000); }
void BM_FindCollisions_Sparse_PlainLoop(benchmark::State& state) { PlainLoop(state, kSparse, 1000); }
void BM_FindCollisions_SparseSprites(benchmark::State& state) { FindSpriteCollisions(state, kSparse, 1000); }
void BM_FindCollisions_Crowded(benchmark::State& state) { FindCollisions(state, kCrowded, 1000); }
void BM_FindCollisions_CrowdedSprites(benchmark::State& state) { FindSpriteCollisions(state, kCrowded, 1000); }
void BM_FindCollisions_Crowded_PlainLoop(benchmark::State& state) { PlainLoop(state, kCrowded, 1000); }
// 100 times the items of the sparse scene on 8 times its plane's width and height, about
// as crowded, so that each rectangle meets about as many others as there.
void BM_FindCollisions_Sparse100k(benchmark::State& state) { FindCollisions(state, {32000, 40}, 100000); }

BENCHMARK(BM_FindCollisions_Sparse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_Sparse_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_SparseSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_Crowded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_CrowdedSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_Crowded_PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindCollisions_Sparse100k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelo::bench
