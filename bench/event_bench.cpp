// The two costs of time: one firing of the event timer over 100,000 running events
// (timers not due yet, the checks every firing makes) beside a loop over as many plain
// records making the same check; and the picture of a frame of 1,000 sprites beside cairo
// drawing the same rectangles directly.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "media/event.h"
#include "platform/fourcc.h"
#include "player/model/render.h"

namespace pelo::bench {
namespace {

using platform::FourCC;

constexpr int32_t kEventID = 0x17000001;
// Handed to W312 along with the sprite track, and to W815 along with the event, so both actions
// must use the same value.
constexpr int32_t kCallBackTarget = 0x12000001;
// At 60 ticks to the second this is 600,000,000 ticks, so the plain records, started at tick 0,
// would first come due on the 10,000,000th pass.
constexpr int32_t kLongTimer = 10'000'000;  // seconds: never due while a benchmark runs
constexpr uint32_t kTicksPerFiring = 60;

void RunningEventCounts(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(100'000); }

// Set-up runs through the movie's own actions before the timed loop, so the loop measures nothing
// but Advance over a list that is already full.
void BM_EventTimer_Firing(benchmark::State& state) {
  BenchMovie movie;
  movie.Execute(BenchMovie::Action(FourCC("W312"), {kCallBackTarget, static_cast<int32_t>(kSpriteTrack)}));
  movie.Execute(BenchMovie::Action(FourCC("W814"), {kEventID, kLongTimer, 1}));
  movie.Execute(BenchMovie::Action(FourCC("W815"), {kEventID, kCallBackTarget}));
  const player::WiredAction start = BenchMovie::Action(FourCC("W009"), {kEventID, 1});
  for (int64_t k = 0; k < state.range(0); ++k) movie.Execute(start);
  // The cast is unchecked: it holds only while the bench movie's host really is a PlayerHost.
  auto& timers = static_cast<player::PlayerHost*>(movie.Globals().host)->Timers();
  for (auto _ : state) timers.Advance(kTicksPerFiring);
  // Each start must have added a running event of its own and none may have ended; otherwise the
  // time would belong to a shorter list.
  if (movie.Globals().eventTimer.runningEvents.Count() != static_cast<size_t>(state.range(0)))
    state.SkipWithError("events left the list");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventTimer_Firing)->Apply(RunningEventCounts);

// The same check on plain records: the type, then the ticks since the period began
// against the period in ticks, and the finished flag.
struct TimerRecord {
  int32_t type;
  int32_t seconds;
  uint32_t startTick;
  bool repeating;
  bool finished;
};

void BM_EventTimer_RecordsFloor(benchmark::State& state) {
  std::vector<TimerRecord> records(static_cast<size_t>(state.range(0)),
                                   TimerRecord{event_type::kTimer, kLongTimer, 0, true, false});
  uint32_t ticks = 0;
  for (auto _ : state) {
    ticks += kTicksPerFiring;
    int64_t due = 0;
    for (TimerRecord& record : records) {
      // Makes the compiler assume the record is read and changed here, so it can't work out the
      // checks beforehand from the identical initial values.
      benchmark::DoNotOptimize(record);
      if (record.type != event_type::kTimer) continue;
      // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 20 is
      // 36 ticks. The period is multiplied in 64 bits because above 71,582,788 seconds it would no
      // longer fit in 32.
      if (uint32_t{ticks - record.startTick} < uint64_t{static_cast<uint32_t>(record.seconds)} * 60) continue;
      record.startTick = ticks;
      record.finished = !record.repeating;
      ++due;
    }
    benchmark::DoNotOptimize(due);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventTimer_RecordsFloor)->Apply(RunningEventCounts);

// ---- a frame of 1,000 sprites ----

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kSpriteSide = 24;

struct PlacedSprite {
  int x, y;
  player::OpColor color;
};

// The fixed seed gives both frame benchmarks identical places and colours for the same count.
std::vector<PlacedSprite> RandomSprites(size_t count) {
  std::mt19937_64 random(kSeed);
  // Both limits are inclusive, so the left edge is at most 616 and the right edge at most 640: no
  // sprite is clipped.
  std::uniform_int_distribution<int> x(0, kWidth - kSpriteSide), y(0, kHeight - kSpriteSide);
  std::uniform_int_distribution<int> channel(0, 65535);
  std::vector<PlacedSprite> sprites(count);
  for (PlacedSprite& sprite : sprites) {
    // Braced initialisers are evaluated left to right, which keeps the order of the random draws
    // fixed.
    sprite = {x(random), y(random),
              {static_cast<uint16_t>(channel(random)), static_cast<uint16_t>(channel(random)),
               static_cast<uint16_t>(channel(random))}};
  }
  return sprites;
}

void SpriteCounts(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(1'000); }

void BM_Render_SpriteFrame(benchmark::State& state) {
  const std::vector<PlacedSprite> placed = RandomSprites(static_cast<size_t>(state.range(0)));
  player::PlayerMovie movie;
  player::TrackStatement track{1, player::TrackKind::kSprite, "sprites", {}, std::nullopt};
  // Track sizes and matrix offsets are 16.16 fixed point, hence the shifts by 16.
  track.width = kWidth << 16;
  track.height = kHeight << 16;
  player::SpriteTrackMedia& sprites = *movie.AddTrack(track).Sprite();
  for (size_t k = 0; k < placed.size(); ++k) {
    sprites.AddImage({kSpriteSide, kSpriteSide, "", {}, placed[k].color, ""});
    player::SpriteTrackMedia::Sprite sprite;
    sprite.id = static_cast<int32_t>(k + 1);
    // Images are numbered from 1 in the order they are added, so sprite k + 1 shows the image
    // added just above. The 16-bit index limits the count to 32,767.
    sprite.image = static_cast<int16_t>(k + 1);
    sprite.matrix.matrix[2][0] = placed[k].x << 16;
    sprite.matrix.matrix[2][1] = placed[k].y << 16;
    sprites.AddSprite(sprite);
  }
  player::FrameRenderer renderer;
  // Rect is ordered top, left, bottom, right, so the height comes before the width.
  const platform::Rect window{0, 0, kHeight, kWidth};
  for (auto _ : state) {
    // The picture is made and dropped within each pass, as in the cairo floor, so both times
    // include that cost.
    player::Surface picture = renderer.Render({&movie, 0, true, std::nullopt}, window);
    benchmark::DoNotOptimize(picture.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Render_SpriteFrame)->Apply(SpriteCounts);

// The same rectangles in the same colours onto a white picture of the window's size.
void BM_Render_CairoRectanglesFloor(benchmark::State& state) {
  const std::vector<PlacedSprite> placed = RandomSprites(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cairo = cairo_create(picture);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    // The rectangles lie on whole pixels, so smoothing their edges would add nothing to the
    // picture.
    cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    for (const PlacedSprite& sprite : placed) {
      cairo_set_source_rgb(cairo, sprite.color.red / 65535.0, sprite.color.green / 65535.0,
                           sprite.color.blue / 65535.0);
      cairo_rectangle(cairo, sprite.x, sprite.y, kSpriteSide, kSpriteSide);
      // Filling also clears the path; otherwise each rectangle would repaint all the earlier ones
      // in its own colour.
      cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    // Completes any pending drawing while still inside the timed pass.
    cairo_surface_flush(picture);
    benchmark::DoNotOptimize(picture);
    cairo_surface_destroy(picture);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Render_CairoRectanglesFloor)->Apply(SpriteCounts);

}  // namespace
}  // namespace pelo::bench
