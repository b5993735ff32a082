/*
 * Tests regions, sets of pixels held as non-overlapping rectangles, through their set operations,
 * moves, insets, mappings and flattened bytes. The first tests compare results with regions that
 * Union builds from short lists of rectangles, and others cover the byte layout, bad data and very
 * large regions. The last test runs random operations on regions and on plain Bitmap models side
 * by side and compares them after each step. The operations return false when a result would be
 * too large, so the tests check that before they look at the result.
 */
#include "pelo/platform/region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace pelo::platform {

// Internal to this file, found by argument-dependent lookup.
static void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom << ")";
}
static void PrintTo(const Region& region, std::ostream* out) {
  *out << "{";
  for (const Rect& r : region.Rectangles()) PrintTo(r, out);
  *out << "}";
}

namespace {

// Narrows without pinning, so callers must pass values that fit 16 bits. Taking int32_t spares
// them a cast when they work the sides out.
Rect LTRB(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
          static_cast<int16_t>(right)};
}

// The union of the rectangles, halves first, so that thousands stay cheap.
Region Union(std::span<const Rect> rects) {
  // An empty list is handled here because the halving below would never end on it; a single
  // rectangle ends the recursion.
  if (rects.empty()) return Region();
  if (rects.size() == 1) return Region(rects[0]);
  // Halving merges each rectangle about log2(n) times. Adding them one at a time would go through
  // the growing region again for each of n steps.
  size_t half = rects.size() / 2;
  Region together;
  EXPECT_TRUE(UnionRgn(Union(rects.first(half)), Union(rects.subspan(half)), together));
  return together;
}
Region Union(std::initializer_list<Rect> rects) { return Union(std::span<const Rect>(rects.begin(), rects.size())); }

// 0 at the centre: a 30-pixel square with a 10-pixel hole.
Region Donut() {
  Region donut;
  EXPECT_TRUE(DiffRgn(Region(LTRB(0, 0, 30, 30)), Region(LTRB(10, 10, 20, 20)), donut));
  return donut;
}

// `count` columns one pixel wide, every other pixel from `left`, rows top to bottom.
Region Columns(int count, int32_t left, int32_t top, int32_t bottom) {
  std::vector<Rect> rects;
  // The one-pixel gaps keep neighbouring columns from merging, so a region of `count` columns
  // really holds `count` rectangles.
  for (int i = 0; i < count; ++i) rects.push_back(LTRB(left + 2 * i, top, left + 2 * i + 1, bottom));
  return Union(rects);
}
Region Rows(int count, int32_t top, int32_t left, int32_t right) {
  std::vector<Rect> rects;
  for (int i = 0; i < count; ++i) rects.push_back(LTRB(left, top + 2 * i, right, top + 2 * i + 1));
  return Union(rects);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) { return {bytes.begin(), bytes.end()}; }

// Big-endian words, as the layout is written down.
std::vector<uint8_t> Words(std::initializer_list<int> words) {
  std::vector<uint8_t> bytes;
  // Only the low 16 bits are written, so a negative coordinate can be given either way: 0xfffe
  // stands for -2.
  for (int word : words) {
    bytes.push_back(static_cast<uint8_t>((word >> 8) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(word & 0xFF));
  }
  return bytes;
}

// Goes from region to bytes and back, then to bytes again. Equal bytes the second time show that
// reading loses nothing and that a region has one flattened form. The ASSERT leaves only this
// helper, not the calling test.
void ExpectReadsBack(const Region& region) {
  std::vector<uint8_t> data = RgnToHandle(region);
  RegionDataError error = RegionDataError::kNone;
  std::optional<Region> back = HandleToRgn(data, &error);
  ASSERT_TRUE(back.has_value()) << "error " << static_cast<int>(error);
  EXPECT_TRUE(EqualRgn(*back, region));
  EXPECT_EQ(RgnToHandle(*back), data);
}

// ---- simple regions and the set operations ----

TEST(RegionTest, EmptyAndRectangularRegions) {
  Region empty;
  EXPECT_TRUE(EmptyRgn(empty));
  EXPECT_EQ(GetRegionBounds(empty), Rect{});
  EXPECT_EQ(empty.RectangleCount(), 0u);

  Region rect;
  RectRgn(rect, LTRB(10, 20, 30, 40));
  EXPECT_FALSE(EmptyRgn(rect));
  EXPECT_EQ(GetRegionBounds(rect), LTRB(10, 20, 30, 40));
  EXPECT_TRUE(PtInRgn({20, 10}, rect));
  EXPECT_TRUE(PtInRgn({39, 29}, rect));
  EXPECT_FALSE(PtInRgn({40, 29}, rect));
  EXPECT_FALSE(PtInRgn({39, 30}, rect));

  RectRgn(rect, LTRB(30, 0, 10, 10));  // inverted: nothing
  EXPECT_TRUE(EmptyRgn(rect));
  EXPECT_TRUE(EmptyRgn(Region(LTRB(5, 5, 5, 9))));

  // Empty results, wherever the operation ended, are the one empty region.
  Region apart;
  EXPECT_TRUE(SectRgn(Region(LTRB(100, 100, 110, 110)), Region(LTRB(200, 0, 210, 10)), apart));
  Region nothingLeft;
  EXPECT_TRUE(DiffRgn(Donut(), Region(LTRB(-5, -5, 35, 35)), nothingLeft));
  // Three routes to nothing, a disjoint intersection, a difference that removes everything and a
  // new region, must agree in bounds, comparison and bytes.
  for (const Region* region : {&apart, &nothingLeft}) {
    EXPECT_TRUE(EmptyRgn(*region));
    EXPECT_EQ(GetRegionBounds(*region), Rect{});
    EXPECT_TRUE(EqualRgn(*region, empty));
    EXPECT_EQ(RgnToHandle(*region), RgnToHandle(empty));
  }

  // The whole plane: the last column and row are outside every region.
  Region plane(LTRB(-32768, -32768, 32767, 32767));
  // Sides are at most 32767 and the right and bottom ones are exclusive, so 32766 is the last
  // coordinate a region can hold.
  EXPECT_TRUE(PtInRgn({-32768, -32768}, plane));
  EXPECT_TRUE(PtInRgn({32766, 32766}, plane));
  EXPECT_FALSE(PtInRgn({32767, 0}, plane));
}

TEST(RegionTest, SetOperationsOnShapesWithHoles) {
  const Region donut = Donut();
  // One full band above the hole, one below it, and a piece on either side between them.
  EXPECT_EQ(donut.RectangleCount(), 4u);
  EXPECT_EQ(GetRegionBounds(donut), LTRB(0, 0, 30, 30));
  EXPECT_TRUE(PtInRgn({5, 5}, donut));
  EXPECT_TRUE(PtInRgn({15, 25}, donut));
  EXPECT_FALSE(PtInRgn({15, 15}, donut));  // in the hole
  EXPECT_FALSE(PtInRgn({10, 10}, donut));
  // The ring pixel that touches the hole only at its corner; one step down and right is the hole's
  // first pixel.
  EXPECT_TRUE(PtInRgn({9, 9}, donut));

  const Region hole(LTRB(10, 10, 20, 20));
  const Region square(LTRB(0, 0, 30, 30));
  const Region bar(LTRB(5, 12, 25, 18));  // across the hole
  // The same ring built from four pieces.
  const Region frame = Union({LTRB(0, 0, 30, 10), LTRB(0, 20, 30, 30), LTRB(0, 10, 10, 20), LTRB(20, 10, 30, 20)});
  EXPECT_TRUE(EqualRgn(donut, frame));

  // The operation is a plain function pointer, so all four share one loop, and the sources are
  // pointers because the same few shapes recur.
  struct Case {
    bool (*operation)(const Region&, const Region&, Region&);
    const Region* a;
    const Region* b;
    Region expected;
    const char* why;
  };
  const Case cases[] = {
      {UnionRgn, &donut, &hole, Region(LTRB(0, 0, 30, 30)), "the hole filled"},
      {XorRgn, &donut, &square, Region(LTRB(10, 10, 20, 20)), "only the hole differs"},
      {XorRgn, &donut, &hole, Region(LTRB(0, 0, 30, 30)), "disjoint: xor is union"},
      {SectRgn, &donut, &hole, Region(), "nothing in the hole"},
      {SectRgn, &donut, &bar, Union({LTRB(5, 12, 10, 18), LTRB(20, 12, 25, 18)}), "the bar cut in two"},
      {DiffRgn, &bar, &donut, Region(LTRB(10, 12, 20, 18)), "the bar's middle"},
      {DiffRgn, &donut, &bar,
       Union({LTRB(0, 0, 30, 10), LTRB(0, 20, 30, 30), LTRB(0, 10, 5, 20), LTRB(25, 10, 30, 20),
              LTRB(5, 10, 10, 12), LTRB(5, 18, 10, 20), LTRB(20, 10, 25, 12), LTRB(20, 18, 25, 20)}),
       "two notches into the ring"},
      {UnionRgn, &donut, &bar, Union({LTRB(0, 0, 30, 10), LTRB(0, 20, 30, 30), LTRB(0, 10, 10, 20),
                                      LTRB(20, 10, 30, 20), LTRB(5, 12, 25, 18)}),
       "a bridge over the hole"},
  };
  for (const Case& c : cases) {
    // Starts as a pixel far away from every shape, so an operation that returned true without
    // writing its result would fail.
    Region result(LTRB(1000, 1000, 1001, 1001));
    ASSERT_TRUE(c.operation(*c.a, *c.b, result)) << c.why;
    // Some expected regions are unions of overlapping pieces, such as the bar laid across the
    // ring. They can match only because equality depends on the pixels covered and not on how the
    // region was built.
    EXPECT_TRUE(EqualRgn(result, c.expected)) << c.why << ": " << testing::PrintToString(result);
    EXPECT_EQ(GetRegionBounds(result), GetRegionBounds(c.expected)) << c.why;
  }
  // The bridge leaves two holes.
  Region bridged;
  ASSERT_TRUE(UnionRgn(donut, bar, bridged));
  // The bar fills v 12..17 of the hole, which leaves v 10..11 above it and v 18..19 below it.
  EXPECT_FALSE(PtInRgn({11, 15}, bridged));
  EXPECT_TRUE(PtInRgn({12, 15}, bridged));
  EXPECT_FALSE(PtInRgn({18, 15}, bridged));
}

TEST(RegionTest, ResultsMayBeASource) {
  Region region = Donut();
  // One region as both sources and as the result: the operation must finish reading before it
  // replaces anything.
  ASSERT_TRUE(XorRgn(region, region, region));
  EXPECT_TRUE(EmptyRgn(region));

  region = Donut();
  ASSERT_TRUE(UnionRgn(region, Region(LTRB(10, 10, 20, 20)), region));
  EXPECT_TRUE(EqualRgn(region, Region(LTRB(0, 0, 30, 30))));
  // Here the result is the second source, where the union above had it as the first.
  ASSERT_TRUE(SectRgn(Region(LTRB(25, 25, 40, 40)), region, region));
  EXPECT_TRUE(EqualRgn(region, Region(LTRB(25, 25, 30, 30))));

  Region copy = region;  // copies are independent
  ASSERT_TRUE(OffsetRgn(copy, 5, 0));
  EXPECT_EQ(GetRegionBounds(region), LTRB(25, 25, 30, 30));
  Region moved = std::move(copy);
  EXPECT_TRUE(EmptyRgn(copy));  // NOLINT: a moved-from region is empty
  EXPECT_EQ(GetRegionBounds(moved), LTRB(30, 25, 35, 30));
}

TEST(RegionTest, OffsetRgnClipsAtThePlaneEdges) {
  struct Case {
    Region region;
    int16_t dh, dv;
    Region expected;
    const char* why;
  };
  // Unlike OffsetRect, which squashes a rectangle against the edge, this cuts off whatever leaves
  // the plane: 32700..32760 moved by 20 becomes 32720..32780 and keeps 32720..32767. A piece that
  // starts at 32767 or beyond is gone.
  Case cases[] = {
      {Donut(), 5, -7, Union({LTRB(5, -7, 35, 3), LTRB(5, 13, 35, 23), LTRB(5, 3, 15, 13), LTRB(25, 3, 35, 13)}),
       "plain"},
      {Region(LTRB(32700, 0, 32760, 10)), 20, 0, Region(LTRB(32720, 0, 32767, 10)), "off the right"},
      {Region(LTRB(-32760, -32760, -32700, -32700)), -30, -100, Region(), "off the top entirely"},
      {Region(LTRB(-32760, -32760, -32700, -32700)), -30, -10, Region(LTRB(-32768, -32768, -32730, -32710)),
       "off the top-left"},
      {Region(LTRB(0, 0, 10, 10)), 32767, 0, Region(), "past the edge entirely"},
      {Region(LTRB(-32768, 0, 32767, 10)), -32768, 0, Region(LTRB(-32768, 0, -1, 10)), "the widest"},
      // Two bands that differ only past the edge become one rectangle.
      {Union({LTRB(0, 0, 10, 5), LTRB(0, 5, 20, 10)}), 32757, 0, Region(LTRB(32757, 0, 32767, 10)),
       "bands merge once clipped"},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(OffsetRgn(c.region, c.dh, c.dv)) << c.why;
    EXPECT_TRUE(EqualRgn(c.region, c.expected)) << c.why << ": " << testing::PrintToString(c.region);
    // The count shows that bands made equal by clipping were joined: 0..10 and 0..20 moved by
    // 32757 both end at 32767 and must become one rectangle, not two.
    EXPECT_EQ(c.region.RectangleCount(), c.expected.RectangleCount()) << c.why;
  }
}

TEST(RegionTest, InsetRgnMovesEdgesAlongRowsThenColumns) {
  struct Case {
    Region region;
    int16_t dh, dv;
    Region expected;
    const char* why;
  };
  // Positive distances shrink and negative ones grow. Along rows each run loses dh at both ends,
  // so by 3 the ring's 10-pixel sides become 3..7 and 23..27, and by 6 they vanish while the full
  // rows keep 6..24. Growing by 5 closes the 10-pixel hole from both sides. Pixels past the
  // plane's edge count as unset, so a region lying against the edge shrinks there too.
  Case cases[] = {
      {Donut(), 2, 2, Union({LTRB(2, 2, 28, 8), LTRB(2, 22, 28, 28), LTRB(2, 8, 8, 22), LTRB(22, 8, 28, 22)}),
       "a thinner ring"},
      {Donut(), -5, -5, Region(LTRB(-5, -5, 35, 35)), "grown over its hole"},
      {Donut(), 3, 0, Union({LTRB(3, 0, 27, 10), LTRB(3, 20, 27, 30), LTRB(3, 10, 7, 20), LTRB(23, 10, 27, 20)}),
       "along rows only"},
      {Donut(), 0, 3, Union({LTRB(0, 3, 10, 27), LTRB(20, 3, 30, 27), LTRB(10, 3, 20, 7), LTRB(10, 23, 20, 27)}),
       "along columns only"},
      {Donut(), 6, 0, Union({LTRB(6, 0, 24, 10), LTRB(6, 20, 24, 30)}), "the sides gone"},
      // An L: a tall column and a foot to its right.
      {Union({LTRB(0, 0, 4, 20), LTRB(4, 16, 20, 20)}), 0, 1, Union({LTRB(0, 1, 4, 19), LTRB(4, 17, 20, 19)}),
       "an L along columns"},
      {Union({LTRB(0, 0, 4, 20), LTRB(4, 16, 20, 20)}), -1, -1, Union({LTRB(-1, -1, 5, 21), LTRB(5, 15, 21, 21)}),
       "an L grown"},
      {Region(LTRB(32760, -32768, 32767, -32760)), -10, -10, Region(LTRB(32750, -32768, 32767, -32750)),
       "growing stops at the plane's edges"},
      {Region(LTRB(32760, 0, 32767, 10)), 1, 0, Region(LTRB(32761, 0, 32766, 10)),
       "the plane's edge is outside: shrinking works there too"},
      {Region(LTRB(0, 0, 4, 4)), 2, 0, Region(), "shrunk away"},
  };
  for (Case& c : cases) {
    ASSERT_TRUE(InsetRgn(c.region, c.dh, c.dv)) << c.why;
    EXPECT_TRUE(EqualRgn(c.region, c.expected)) << c.why << ": " << testing::PrintToString(c.region);
  }
}

TEST(RegionTest, MapRgnBetweenBoxesOfDifferentSizes) {
  struct Case {
    Rect source, destination;
    Region expected;
    const char* why;
  };
  // Every edge maps as MapPt maps a point, rounding down. Onto one pixel, the edges 0, 10 and 20
  // all go to 0 and only 30 goes to 1, so the top band and the hole collapse and the bottom band
  // alone fills the pixel. A box without width or height, on either side, gives the empty region.
  const Case cases[] = {
      {LTRB(0, 0, 30, 30), LTRB(0, 0, 60, 90),
       Union({LTRB(0, 0, 60, 30), LTRB(0, 60, 60, 90), LTRB(0, 30, 20, 60), LTRB(40, 30, 60, 60)}),
       "twice as wide, three times as high"},
      // 10 / 3 and 20 / 3 floor to 3 and 6.
      {LTRB(0, 0, 30, 30), LTRB(0, 0, 10, 10),
       Union({LTRB(0, 0, 10, 3), LTRB(0, 6, 10, 10), LTRB(0, 3, 3, 6), LTRB(6, 3, 10, 6)}), "a third"},
      {LTRB(0, 0, 30, 30), LTRB(100, -50, 115, -20),
       Union({LTRB(100, -50, 115, -40), LTRB(100, -30, 115, -20), LTRB(100, -40, 105, -30), LTRB(110, -40, 115, -30)}),
       "half as wide, elsewhere"},
      {LTRB(10, 10, 20, 20), LTRB(10, 10, 20, 20), Donut(), "onto itself"},
      // From the hole's box onto a box twice its size around the same centre: the hole
      // then covers what the ring had.
      {LTRB(10, 10, 20, 20), LTRB(5, 5, 25, 25),
       Union({LTRB(-15, -15, 45, 5), LTRB(-15, 25, 45, 45), LTRB(-15, 5, 5, 25), LTRB(25, 5, 45, 25)}),
       "scaled about the hole"},
      {LTRB(0, 0, 30, 30), LTRB(0, 0, 1, 1), Region(LTRB(0, 0, 1, 1)), "to one pixel"},
      {LTRB(0, 0, 0, 30), LTRB(0, 0, 10, 10), Region(), "from an empty box"},
      {LTRB(0, 0, 30, 30), LTRB(0, 0, 10, 0), Region(), "onto an empty box"},
  };
  for (const Case& c : cases) {
    Region region = Donut();
    ASSERT_TRUE(MapRgn(region, c.source, c.destination)) << c.why;
    EXPECT_TRUE(EqualRgn(region, c.expected)) << c.why << ": " << testing::PrintToString(region);
  }

  // A rectangle's region maps as the rectangle does.
  std::mt19937 random(7);
  // The sides are drawn independently, so many rectangles are inverted or empty; both routes must
  // then come to nothing.
  std::uniform_int_distribution<int> coordinate(-200, 200);
  for (int i = 0; i < 200; ++i) {
    Rect rect = LTRB(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
    // A source 137 wide and 153 high rarely divides evenly, so most edges need rounding down.
    Rect source = LTRB(-100, -100, 37, 53);
    Rect destination = LTRB(coordinate(random), coordinate(random), 250, 260);
    Region region(rect);
    ASSERT_TRUE(MapRgn(region, source, destination));
    Rect mapped = rect;
    MapRect(mapped, source, destination);
    EXPECT_TRUE(EqualRgn(region, Region(mapped))) << testing::PrintToString(rect);
  }
}

// ---- flattened data ----

TEST(RegionTest, FlattenedLayoutByteByByte) {
  struct Case {
    Region region;
    std::vector<uint8_t> data;
    const char* why;
  };
  // The data is a size in bytes, the bounds as top, left, bottom, right, and then, unless the
  // region is empty or a rectangle, the scan lines. A line holds its v, the h positions where the
  // pattern changes from the row above, and 0x7FFF; one more 0x7FFF ends the data. For the ring
  // that is 5 + 4 x 4 + 1 = 22 words, or 44 bytes = 0x2C. At v 10 the points 10 and 20 switch off
  // the hole within 0..30. A coordinate of 32767 equals the end mark, which is why points there
  // are left out.
  const Case cases[] = {
      {Region(), Bytes({0x00, 0x0a, 0, 0, 0, 0, 0, 0, 0, 0}), "empty"},
      {Region(LTRB(20, 10, 40, 30)), Bytes({0x00, 0x0a, 0x00, 0x0a, 0x00, 0x14, 0x00, 0x1e, 0x00, 0x28}),
       "a rectangle: top, left, bottom, right"},
      {Donut(),
       Words({0x002c, 0, 0, 30, 30,       // size 44, bounds
              0, 0, 30, 0x7fff,           // v 0: the square's top edge
              10, 10, 20, 0x7fff,         // v 10: the hole's top edge
              20, 10, 20, 0x7fff,         // v 20: the hole's bottom edge
              30, 0, 30, 0x7fff, 0x7fff}),  // v 30: the square's bottom edge
       "a square with a hole"},
      {Union({LTRB(0, 0, 10, 10), LTRB(0, 20, 10, 30)}),
       Words({0x002c, 0, 0, 30, 10, 0, 0, 10, 0x7fff, 10, 0, 10, 0x7fff, 20, 0, 10, 0x7fff, 30, 0, 10, 0x7fff,
              0x7fff}),
       "two rectangles one above the other"},
      {Union({LTRB(-2, -2, 2, 0), LTRB(-2, 0, 0, 2)}),
       Words({0x0024, 0xfffe, 0xfffe, 2, 2, 0xfffe, 0xfffe, 2, 0x7fff, 0, 0, 2, 0x7fff, 2, 0xfffe, 0, 0x7fff,
              0x7fff}),
       "an L on negative coordinates"},
      // The points on the plane's last column are not written.
      {Union({LTRB(0, 0, 32767, 10), LTRB(0, 10, 5, 20)}),
       Words({0x0020, 0, 0, 20, 0x7fff, 0, 0, 0x7fff, 10, 5, 0x7fff, 20, 0, 5, 0x7fff, 0x7fff}),
       "reaching the right edge of the plane"},
      // Nor the scan line on the plane's last row.
      {Union({LTRB(0, 32760, 10, 32767), LTRB(0, 32750, 5, 32760)}),
       Words({0x001c, 32750, 0, 0x7fff, 10, 32750, 0, 5, 0x7fff, 32760, 5, 10, 0x7fff, 0x7fff}),
       "reaching the bottom edge of the plane"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RgnToHandle(c.region), c.data) << c.why;
    // Starts as an error, so the check below proves that a successful read sets kNone.
    RegionDataError error = RegionDataError::kTooShort;
    std::optional<Region> read = HandleToRgn(c.data, &error);
    ASSERT_TRUE(read.has_value()) << c.why << ": error " << static_cast<int>(error);
    EXPECT_EQ(error, RegionDataError::kNone);
    EXPECT_TRUE(EqualRgn(*read, c.region)) << c.why;
  }
}

TEST(RegionTest, HandleToRgnRejectsWhatIsNotARegion) {
  const std::vector<uint8_t> donut = RgnToHandle(Donut());
  // Overwrites words at a byte offset without changing the length, so the size field stays right
  // unless it is the one patched. In the ring's data the bounds start at byte 2, the first line's
  // v is at 10 and its points at 12, and the second line's v is at 18.
  auto patched = [&](size_t offset, std::initializer_list<int> words) {
    std::vector<uint8_t> data = donut;
    std::vector<uint8_t> bytes = Words(words);
    std::copy(bytes.begin(), bytes.end(), data.begin() + static_cast<ptrdiff_t>(offset));
    return data;
  };
  // Writes the true length into the size field. Without it, cut or extended data would stop at
  // kSizeMismatch and never reach the check the row is about.
  auto resized = [](std::vector<uint8_t> data) {
    data[0] = static_cast<uint8_t>(data.size() >> 8);
    data[1] = static_cast<uint8_t>(data.size());
    return data;
  };
  std::vector<uint8_t> unterminated = donut;
  // Drops one word, the mark that ends the whole region; the last line's own mark stays.
  unterminated.resize(donut.size() - 2);
  std::vector<uint8_t> insideALine = donut;
  // Leaves the header, one v and one point: 10 + 2 + 2 bytes.
  insideALine.resize(14);
  std::vector<uint8_t> trailing = donut;
  trailing.insert(trailing.end(), {0, 0});

  struct Case {
    std::vector<uint8_t> data;
    RegionDataError error;
    const char* why;
  };
  // Each row spoils one thing and expects the error for just that. The kNotCanonical rows describe
  // real shapes in a longer form than RgnToHandle writes, such as a rectangle spelled out as scan
  // lines; accepting them would give one region several byte forms.
  const Case cases[] = {
      {{}, RegionDataError::kTooShort, "nothing"},
      {Bytes({0, 10, 0, 0, 0, 0, 0, 0, 0}), RegionDataError::kTooShort, "nine bytes"},
      {Words({11, 0, 0, 5, 5}), RegionDataError::kSizeMismatch, "size 11 for 10 bytes"},
      {patched(0, {0x2a}), RegionDataError::kSizeMismatch, "size short of the data"},
      {Words({10, 5, 5, 5, 5}), RegionDataError::kBadBounds, "an empty rectangle that is not 0"},
      {Words({10, 10, 0, 0, 10}), RegionDataError::kBadBounds, "inverted bounds"},
      {resized(unterminated), RegionDataError::kMissingTerminator, "no last 0x7FFF"},
      {resized(insideALine), RegionDataError::kMissingTerminator, "cut inside a scan line"},
      {patched(18, {25}), RegionDataError::kScanLinesOutOfOrder, "the second line below the third"},
      {patched(18, {0}), RegionDataError::kScanLinesOutOfOrder, "two lines at v 0"},
      {patched(12, {30, 0}), RegionDataError::kInversionPointsOutOfOrder, "points right to left"},
      {patched(12, {0, 0}), RegionDataError::kInversionPointsOutOfOrder, "a point twice"},
      {resized(Words({0, 0, 0, 0, 0, 0, 0x7fff, 0x7fff})), RegionDataError::kEmptyScanLine, "a line of no points"},
      {resized(trailing), RegionDataError::kTrailingData, "bytes after the end"},
      {patched(8, {31}), RegionDataError::kBoundsMismatch, "bounds one too wide"},
      {patched(2, {0, 0, 0, 0}), RegionDataError::kBoundsMismatch, "empty bounds on a ring"},
      {resized(Words({0, 0, 0, 10, 10, 0, 0, 10, 0x7fff, 10, 0, 10, 0x7fff, 0x7fff})),
       RegionDataError::kNotCanonical, "a rectangle as scan lines"},
      {resized(Words({0, 0, 0, 0, 0, 0x7fff})), RegionDataError::kNotCanonical, "no scan lines"},
      // One point toggles everything to its right and below, to the plane's edges.
      {resized(Words({0, 0, 5, 32767, 32767, 0, 5, 0x7fff, 0x7fff})), RegionDataError::kNotCanonical,
       "a rectangle to the plane's corner"},
  };
  for (const Case& c : cases) {
    RegionDataError error = RegionDataError::kNone;
    EXPECT_FALSE(HandleToRgn(c.data, &error).has_value()) << c.why;
    EXPECT_EQ(error, c.error) << c.why;
  }
  EXPECT_TRUE(HandleToRgn(donut).has_value());  // the unpatched data is fine
}

TEST(RegionTest, RegionsBeyondSixtyFourKilobytes) {
  // 5000 columns in two bands with a gap: four scan lines of 10,000 points each.
  Region columns = Columns(5000, 0, 0, 10);
  // The gap between the bands makes all columns end at v 10 and start again at v 20, so each of
  // the four lines lists both edges of 5000 columns. That is 10 + 4 x 20004 + 2 = 80028 bytes,
  // more than 16 bits can count.
  Region combs;
  ASSERT_TRUE(UnionRgn(columns, Columns(5000, 0, 20, 30), combs));
  std::vector<uint8_t> data = RgnToHandle(combs);
  EXPECT_EQ(data.size(), 10u + 4 * (2 + 10000 * 2 + 2) + 2);
  EXPECT_EQ(data[0], 0xFF);  // the size field saturates
  EXPECT_EQ(data[1], 0xFF);
  ExpectReadsBack(combs);

  // The low byte is still 0xFF, so the field now reads 0x12FF: neither the length nor the
  // saturated value.
  data[0] = 0x12;  // anything else is not the size
  RegionDataError error = RegionDataError::kNone;
  EXPECT_FALSE(HandleToRgn(data, &error).has_value());
  EXPECT_EQ(error, RegionDataError::kSizeMismatch);
}

TEST(RegionTest, HundredsOfThousandsOfRectangles) {
  // 512 columns xor 512 rows: on each of 1024 rows the other 512 pixels.
  Region checkerboard;
  // On even rows the xor removes the even columns and leaves odd h; on odd rows only the even
  // columns are set. That is why v 0, h 1 is inside and v 0, h 0 is not.
  ASSERT_TRUE(XorRgn(Columns(512, 0, 0, 1024), Rows(512, 0, 0, 1024), checkerboard));
  ASSERT_EQ(checkerboard.RectangleCount(), 1024u * 512u);
  EXPECT_TRUE(PtInRgn({0, 1}, checkerboard));
  EXPECT_FALSE(PtInRgn({0, 0}, checkerboard));
  ExpectReadsBack(checkerboard);

  Region shifted = checkerboard;
  // Moved by one pixel, the pattern falls exactly into its own gaps: together the two fill each
  // row and have no pixel in common.
  ASSERT_TRUE(OffsetRgn(shifted, 1, 0));
  Region both;
  ASSERT_TRUE(UnionRgn(checkerboard, shifted, both));
  // Even rows held h 1..1023 and, shifted, 2..1024, so they fill 1..1025 exclusive; odd rows start
  // one pixel earlier.
  Region evenRows = Rows(512, 0, 1, 1025);
  Region oddRows = Rows(512, 1, 0, 1024);
  Region rows;
  ASSERT_TRUE(UnionRgn(evenRows, oddRows, rows));
  EXPECT_TRUE(EqualRgn(both, rows));
  ASSERT_TRUE(SectRgn(checkerboard, shifted, both));
  EXPECT_TRUE(EmptyRgn(both));

  Region thinner = checkerboard;
  ASSERT_TRUE(InsetRgn(thinner, 1, 0));  // every piece is one pixel wide
  EXPECT_TRUE(EmptyRgn(thinner));
  Region taller = checkerboard;
  ASSERT_TRUE(InsetRgn(taller, 0, -1));
  // Even columns held the odd rows and grow to 0..1024; odd columns held the even rows
  // and grow to -1..1023.
  Region expected;
  ASSERT_TRUE(UnionRgn(Region(LTRB(0, 0, 1024, 1024)), Columns(512, 1, -1, 0), expected));
  ASSERT_TRUE(UnionRgn(expected, Columns(512, 0, 1024, 1025), expected));
  EXPECT_TRUE(EqualRgn(taller, expected));
  // 512 single pixels above the block, the block itself and 512 single pixels below it.
  EXPECT_EQ(taller.RectangleCount(), 1025u);
}

// A region of many rectangles with one rectangle takes a quick way to the room its
// result needs. The same rectangle with a pixel far from everything takes the general
// one; without that pixel both give the same region, wherever the rectangle cuts the
// bands, for every operation and either order.
TEST(RegionTest, RegionsOfManyRectanglesWithOneRectangle) {
  // 80 bands of 60 rectangles, 4 pixels high and wide, 2 apart: 4,800 rectangles.
  std::vector<Rect> cells;
  for (int32_t band = 0; band < 80; ++band)
    for (int32_t column = 0; column < 60; ++column)
      cells.push_back(LTRB(column * 6, band * 6, column * 6 + 4, band * 6 + 4));
  const Region grid = Union(cells);
  ASSERT_EQ(grid.RectangleCount(), cells.size());
  const Region farPixel(LTRB(30000, 30000, 30001, 30001));

  struct Case {
    Rect rect;
    const char* where;
  };
  using Operation = bool (*)(const Region&, const Region&, Region&);
  const std::pair<Operation, const char*> kOperations[] = {
      {UnionRgn, "union"}, {SectRgn, "sect"}, {DiffRgn, "diff"}, {XorRgn, "xor"}};
  // Bands start every 6 rows, the first at 0..4 and the last at 474..478, and the last column ends
  // at 358. The rectangles are placed against those numbers: 4..6 lies in a gap, 2..8 cuts two
  // neighbouring bands, and h 361 is just past the grid.
  for (const Case& c : {
           Case{LTRB(0, 600, 50, 620), "below every band"},
           Case{LTRB(0, -20, 50, -10), "above every band"},
           Case{LTRB(-5, 1, 400, 3), "within the first band's rows"},
           Case{LTRB(-5, 2, 400, 8), "cutting a band at its top edge and the next at its bottom"},
           Case{LTRB(100, 4, 130, 6), "in the gap between two bands"},
           Case{LTRB(-10, -10, 500, 500), "over everything"},
           Case{LTRB(7, 3, 200, 477), "cutting the first band and the last"},
           Case{LTRB(361, 0, 380, 480), "beside every band"},
       }) {
    const Region rect(c.rect);
    const Region withPixel = Union({c.rect, LTRB(30000, 30000, 30001, 30001)});
    // Confirms that the rectangle and the pixel did not merge, as a one-rectangle operand would
    // not take the general way.
    ASSERT_EQ(withPixel.RectangleCount(), 2u);
    for (const auto& [operation, name] : kOperations) {
      // Difference depends on the order of its operands, and a quick way may treat its two sides
      // differently, so both orders are tried.
      for (bool rectFirst : {false, true}) {
        const std::string what = std::string(name) + (rectFirst ? " of the rectangle and the grid, " : " ") + c.where;
        Region quick, general;
        ASSERT_TRUE(rectFirst ? operation(rect, grid, quick) : operation(grid, rect, quick)) << what;
        ASSERT_TRUE(rectFirst ? operation(withPixel, grid, general) : operation(grid, withPixel, general)) << what;
        // The pixel lies far outside the grid and stays in the result for a union, an xor, or the
        // grid taken from the rectangle. Where it is already absent, removing it changes nothing.
        ASSERT_TRUE(DiffRgn(general, farPixel, general)) << what;
        EXPECT_TRUE(EqualRgn(quick, general)) << what;
      }
    }
  }
}

TEST(RegionTest, ResultsTooLargeFailAndLeaveTheResultAsItWas) {
  // 2100 columns across 2100 rows: 4.4 million crossings, above the limit.
  Region columns = Columns(2100, 0, 0, 4200);
  Region rows = Rows(2100, 0, 0, 4200);
  // A recognisable rectangle: after three refusals it must still be there unchanged.
  Region result(LTRB(1, 2, 3, 4));
  EXPECT_FALSE(SectRgn(columns, rows, result));
  EXPECT_FALSE(XorRgn(columns, rows, result));
  EXPECT_FALSE(UnionRgn(columns, rows, result));
  EXPECT_TRUE(EqualRgn(result, Region(LTRB(1, 2, 3, 4))));

  // With 900 rows the bound (2100 + 1 in each row, 2100 below each) is within it.
  EXPECT_TRUE(SectRgn(columns, Rows(900, 0, 0, 4200), result));
  // The result holds 1,890,000 rectangles, while the bound worked out beforehand is 900 x (2101 +
  // 2100) = 3,780,900. It is the bound that has to pass, not only the final count.
  EXPECT_EQ(result.RectangleCount(), 2100u * 900u);

  // Data that would describe that many: 2048 columns crossed by 2100 later lines.
  std::vector<int> words = {0, 0, 0, 0, 0, 0};
  // 4096 points two apart switch the row on and off, which makes 2048 columns two pixels wide.
  for (int i = 0; i < 4096; ++i) words.push_back(i * 2);
  words.push_back(0x7fff);
  // Each later line adds one more pixel column at a new place, so no two rows are alike and no
  // bands can merge. Some 25,000 bytes thus describe more than 2048 x 2100 = 4.3 million
  // rectangles, and the reader has to stop before it builds them.
  for (int v = 1; v <= 2100; ++v) words.insert(words.end(), {v, 10000 + 2 * v, 10001 + 2 * v, 0x7fff});
  words.push_back(0x7fff);
  std::vector<uint8_t> data;
  for (int word : words) data.insert(data.end(), {static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)});
  // The size must be right, or the data would be refused for that first. The bounds stay zero, so
  // the error below also shows that the limit on rectangles is met before the bounds are compared.
  data[0] = static_cast<uint8_t>(data.size() >> 8);
  data[1] = static_cast<uint8_t>(data.size());
  RegionDataError error = RegionDataError::kNone;
  EXPECT_FALSE(HandleToRgn(data, &error).has_value());
  EXPECT_EQ(error, RegionDataError::kTooManyRectangles);
}

// ---- against a plain bitmap ----

// The pixels of a square of the plane; pixels off the plane are never set.
class Bitmap {
 public:
  Bitmap(int32_t left, int32_t top, int32_t size)
      : left_(left), top_(top), size_(size), bits_(static_cast<size_t>(size * size)) {}

  // Rectangles end at 32767 at most and exclude that edge, so the last row and column cannot
  // belong to a region and the model must not hold them either.
  static bool OnPlane(int32_t h, int32_t v) {
    return h >= kMinCoordinate && h < kMaxCoordinate && v >= kMinCoordinate && v < kMaxCoordinate;
  }
  // Anything outside the window reads as unset. Inset and Offset depend on this when they look
  // past the border.
  bool Get(int32_t h, int32_t v) const { return Inside(h, v) && bits_[Index(h, v)]; }
  void Set(int32_t h, int32_t v, bool on) {
    // Pixels outside the window or the plane are dropped silently, which gives the model the same
    // clipping at the plane's edge as the regions have.
    if (Inside(h, v) && OnPlane(h, v)) bits_[Index(h, v)] = on;
  }
  Bitmap Blank() const { return Bitmap(left_, top_, size_); }

  template <class Visit>
  void ForEachPixel(Visit visit) const {
    for (int32_t v = top_; v < top_ + size_; ++v)
      for (int32_t h = left_; h < left_ + size_; ++h) visit(h, v);
  }

  void Fill(const Rect& rect) {
    for (int32_t v = rect.top; v < rect.bottom; ++v)
      for (int32_t h = rect.left; h < rect.right; ++h) Set(h, v, true);
  }
  template <class Operation>
  void Combine(const Bitmap& other, Operation combine) {
    // Can work in place, since each pixel depends only on the same pixel of the two bitmaps.
    ForEachPixel([&](int32_t h, int32_t v) { Set(h, v, combine(Get(h, v), other.Get(h, v))); });
  }
  void Offset(int32_t dh, int32_t dv) {
    // Each pixel is read from a different place, so the result needs its own bitmap; in place,
    // pixels already moved would be moved again.
    Bitmap moved = Blank();
    ForEachPixel([&](int32_t h, int32_t v) { moved.Set(h, v, Get(h - dh, v - dv)); });
    *this = moved;
  }
  // A pixel stays when all pixels within `distance` along the axis are set (shrinking),
  // or comes when any is (growing).
  void Inset(int32_t distance, bool alongRows) {
    if (distance == 0) return;
    Bitmap result = Blank();
    int32_t reach = distance < 0 ? -distance : distance;
    ForEachPixel([&](int32_t h, int32_t v) {
      bool all = true, any = false;
      // Looks at the 2 x reach + 1 pixels centred on this one. Shrinking by 2 keeps a pixel only
      // if five in a row are set, so a run of 10 leaves 6.
      for (int32_t d = -reach; d <= reach; ++d) {
        bool on = alongRows ? Get(h + d, v) : Get(h, v + d);
        all = all && on;
        any = any || on;
      }
      result.Set(h, v, distance > 0 ? all : any);
    });
    *this = result;
  }
  // Pixel x covers [f(x), f(x + 1)) on each axis, f the map of MapPt.
  void Map(const Rect& source, const Rect& destination) {
    Bitmap result = Blank();
    ForEachPixel([&](int32_t h, int32_t v) {
      if (!Get(h, v)) return;
      // Set pixels lie below 32767 on both axes, so adding 1 for the far corner still fits 16
      // bits.
      Point from{static_cast<int16_t>(v), static_cast<int16_t>(h)};
      Point to{static_cast<int16_t>(v + 1), static_cast<int16_t>(h + 1)};
      MapPt(from, source, destination);
      MapPt(to, source, destination);
      // Scaled down, many pixels cover nothing. At a third of the size, pixels 0 and 1 map to 0..0
      // and pixel 2 to 0..1. Neighbours share an edge value, so scaling up leaves no gaps.
      result.Fill({from.v, from.h, to.v, to.h});
    });
    *this = result;
  }

  Rect Bounds() const {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool any = false;
    ForEachPixel([&](int32_t h, int32_t v) {
      if (!Get(h, v)) return;
      // The first set pixel starts all four sides. Left at zero they would stretch the box to the
      // origin, which is far away when the window sits in a corner of the plane. With no pixel
      // set, the zeros stay and match an empty region's bounds.
      if (!any) top = bottom = v, left = right = h;
      top = std::min(top, v), left = std::min(left, h);
      bottom = std::max(bottom, v + 1), right = std::max(right, h + 1);
      any = true;
    });
    return LTRB(left, top, right, bottom);
  }

  // The region of the set pixels, one rectangle per run of a row.
  Region ToRegion() const {
    std::vector<Rect> runs;
    for (int32_t v = top_; v < top_ + size_; ++v) {
      // The body moves h on, past one clear pixel or one whole run.
      for (int32_t h = left_; h < left_ + size_;) {
        if (!Get(h, v)) {
          ++h;
          continue;
        }
        int32_t end = h;
        while (end < left_ + size_ && Get(end, v)) ++end;
        // Runs are one row high, so equal rows must be merged by Union before the result can equal
        // a region with tall rectangles.
        runs.push_back(LTRB(h, v, end, v + 1));
        h = end;
      }
    }
    return Union(runs);
  }

  // Compares position and size as well as pixels, so two bitmaps are equal only if they cover the
  // same window.
  friend bool operator==(const Bitmap&, const Bitmap&) = default;

 private:
  int32_t left_, top_, size_;
  std::vector<bool> bits_;

  bool Inside(int32_t h, int32_t v) const { return h >= left_ && h < left_ + size_ && v >= top_ && v < top_ + size_; }
  // Rows follow one another from the top. In a window of 72, the pixel 3 right of and 2 below the
  // corner is 2 x 72 + 3 = 147. Only valid after Inside has said yes.
  size_t Index(int32_t h, int32_t v) const { return static_cast<size_t>((v - top_) * size_ + (h - left_)); }
};

// The region covers exactly the bitmap's pixels, each once, with the same bounds; it
// equals the region built from the bitmap's rows; and it reads back from its data.
void ExpectSamePixels(const Region& region, const Bitmap& bitmap, const std::string& step) {
  // The region is painted onto a blank copy of the window, one rectangle at a time, so that
  // overlaps can be seen as they happen.
  Bitmap painted = bitmap.Blank();
  for (const Rect& rect : region.Rectangles()) {
    for (int32_t v = rect.top; v < rect.bottom; ++v) {
      for (int32_t h = rect.left; h < rect.right; ++h) {
        ASSERT_FALSE(painted.Get(h, v)) << step << ": a pixel covered twice";
        painted.Set(h, v, true);
        // Set ignores pixels outside the window, so one that still reads as clear was never inside
        // it.
        ASSERT_TRUE(painted.Get(h, v)) << step << ": a rectangle outside the bitmap";
      }
    }
  }
  ASSERT_TRUE(painted == bitmap) << step;
  EXPECT_EQ(GetRegionBounds(region), bitmap.Bounds()) << step;
  EXPECT_TRUE(EqualRgn(region, bitmap.ToRegion())) << step;
  ExpectReadsBack(region);
}

// Random sequences of operations on three regions and their bitmaps, inside a square
// window that the results are clipped to; at the origin and at both corners of the plane.
TEST(RegionTest, RandomOperationsMatchABitmap) {
  constexpr int32_t kWindowSize = 40;
  // An offset reaches at most 6 pixels outside the window and an inset at most 3, so this margin
  // holds each result until it is clipped.
  constexpr int32_t kMargin = 16;
  // The first window runs from -4 to 36 and so crosses zero; the others touch the lowest and the
  // highest coordinates, where clipping at the plane comes into play.
  for (int32_t corner : {-4, kMinCoordinate, kMaxCoordinate - kWindowSize}) {
    const Rect window = LTRB(corner, corner, corner + kWindowSize, corner + kWindowSize);
    // At the corners of the plane part of the margin lies off it; those pixels can never be set.
    const Bitmap blank(corner - kMargin, corner - kMargin, kWindowSize + 2 * kMargin);
    std::mt19937 random(static_cast<uint32_t>(corner));
    auto between = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    auto randomRect = [&] {
      int32_t left = between(corner, corner + kWindowSize - 1), top = between(corner, corner + kWindowSize - 1);
      // The far sides are drawn from the near ones up, so rectangles are never inverted but can be
      // empty.
      return LTRB(left, top, between(left, corner + kWindowSize), between(top, corner + kWindowSize));
    };

    for (int sequence = 0; sequence < 40; ++sequence) {
      std::vector<Region> regions(3);
      std::vector<Bitmap> bitmaps(3, blank);
      for (int step = 0; step < 25; ++step) {
        size_t target = static_cast<size_t>(between(0, 2));
        std::string what = "corner " + std::to_string(corner) + ", sequence " + std::to_string(sequence) +
                           ", step " + std::to_string(step) + ": ";
        // References, so the operations below change the stored pair. The region and its bitmap
        // must get the same operation in every step.
        Region& region = regions[target];
        Bitmap& bitmap = bitmaps[target];
        int kind = between(0, 6);
        bool clip = false;
        if (kind <= 3) {
          // With a rectangle or with one of the three (itself included).
          Region operand;
          Bitmap operandBits = blank;
          if (between(0, 1) == 0) {
            Rect rect = randomRect();
            operand = Region(rect);
            operandBits.Fill(rect);
          } else {
            size_t other = static_cast<size_t>(between(0, 2));
            // Copied, so the operand keeps its old value even when it is the target itself. The
            // region still serves as both first source and result.
            operand = regions[other];
            operandBits = bitmaps[other];
          }
          static constexpr const char* kNames[] = {"union", "sect", "diff", "xor"};
          what += kNames[kind];
          switch (kind) {
            case 0:
              ASSERT_TRUE(UnionRgn(region, operand, region)) << what;
              bitmap.Combine(operandBits, [](bool a, bool b) { return a || b; });
              break;
            case 1:
              ASSERT_TRUE(SectRgn(region, operand, region)) << what;
              bitmap.Combine(operandBits, [](bool a, bool b) { return a && b; });
              break;
            case 2:
              ASSERT_TRUE(DiffRgn(region, operand, region)) << what;
              bitmap.Combine(operandBits, [](bool a, bool b) { return a && !b; });
              break;
            default:
              ASSERT_TRUE(XorRgn(region, operand, region)) << what;
              bitmap.Combine(operandBits, [](bool a, bool b) { return a != b; });
              break;
          }
        } else if (kind == 4) {
          int16_t dh = static_cast<int16_t>(between(-6, 6)), dv = static_cast<int16_t>(between(-6, 6));
          what += "offset " + std::to_string(dh) + " " + std::to_string(dv);
          ASSERT_TRUE(OffsetRgn(region, dh, dv)) << what;
          bitmap.Offset(dh, dv);
          clip = true;
        } else if (kind == 5) {
          int16_t dh = static_cast<int16_t>(between(-3, 3)), dv = static_cast<int16_t>(between(-3, 3));
          what += "inset " + std::to_string(dh) + " " + std::to_string(dv);
          ASSERT_TRUE(InsetRgn(region, dh, dv)) << what;
          // Rows first, then columns, because the order matters when one distance shrinks and the
          // other grows. Three pixels on a diagonal vanish when thinned along rows first, but
          // leave one if they have first grown along columns.
          bitmap.Inset(dh, true);
          bitmap.Inset(dv, false);
          clip = true;
        } else {
          // The destination lies within the window and the region does too, so a mapped region
          // cannot leave it and needs no clipping.
          Rect destination = randomRect();
          what += "map onto " + testing::PrintToString(destination);
          ASSERT_TRUE(MapRgn(region, window, destination)) << what;
          // A destination without width or height must empty the region, and the model says so
          // directly.
          if (EmptyRect(destination))
            bitmap = blank;
          else
            bitmap.Map(window, destination);
        }
        if (clip) {
          // Brings the region back into the window, so that each step starts from there and the
          // margin never fills up. The bitmap is cut the same way, or the two would part.
          ASSERT_TRUE(SectRgn(region, Region(window), region));
          Bitmap windowBits = blank;
          windowBits.Fill(window);
          bitmap.Combine(windowBits, [](bool a, bool b) { return a && b; });
        }
        ExpectSamePixels(region, bitmap, what);
        // A failed ASSERT inside the helpers returns only from them. Stopping here keeps a pair
        // that already differs from failing in all the later steps too.
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace pelo::platform
