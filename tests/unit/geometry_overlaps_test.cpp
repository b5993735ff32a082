// Which rectangles and regions overlap, against the plain answers: two nested loops over
// the rectangles, and the emptiness of the regions' intersection.

#include "geometry/overlaps.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

using platform::Region;

// The pairs come out ordered by index in a, then by index in b, each once. The tests compare whole
// vectors, so FindOverlappingRectangles has to deliver this same order, not just the same set.
std::vector<OverlapPair> NestedLoops(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  std::vector<OverlapPair> pairs;
  for (uint32_t i = 0; i < a.size(); ++i) {
    for (uint32_t j = 0; j < b.size(); ++j) {
      Rect common;
      // The shared rectangle itself is thrown away; the return value alone decides whether the
      // pair counts.
      if (platform::SectRect(a[i], b[j], common)) pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

struct RandomCase {
  const char* label;
  unsigned seed;
  int countA;
  int countB;
  int range;      // where corners fall
  int maxExtent;  // how large rectangles grow; 0 allows empty ones
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label.
std::ostream& operator<<(std::ostream& out, const RandomCase& c) { return out << c.label; }

class OverlappingRectanglesTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(OverlappingRectanglesTest, FindsWhatNestedLoopsFind) {
  const RandomCase& c = GetParam();
  std::mt19937 random(c.seed);
  // Both lists draw from the one generator, so a's rectangles decide where b's begin in the
  // sequence. Adding or moving a draw changes the data of each seeded case.
  auto rectangles = [&](int count) {
    std::vector<Rect> rects;
    for (int i = 0; i < count; ++i) {
      // The remainder is taken before the cast and centred afterwards: with a range of 10, corners
      // fall from -5 to 4.
      const int32_t left = static_cast<int32_t>(random() % c.range) - c.range / 2;
      const int32_t top = static_cast<int32_t>(random() % c.range) - c.range / 2;
      // The extent runs from 0 to maxExtent inclusive, so a width or height of 0 can come up and
      // gives a rectangle without area.
      rects.push_back(LTRB(left, top, left + static_cast<int32_t>(random() % (c.maxExtent + 1)),
                           top + static_cast<int32_t>(random() % (c.maxExtent + 1))));
    }
    return rects;
  };
  const std::vector<Rect> a = rectangles(c.countA);
  const std::vector<Rect> b = rectangles(c.countB);
  // SIZE_MAX takes the limit on pairs out of play, so an empty optional here is a failure and not
  // an early stop.
  std::optional<std::vector<OverlapPair>> found = FindOverlappingRectangles(a, b, SIZE_MAX);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, NestedLoops(a, b));
  // Against itself as well: every rectangle with an area meets itself.
  found = FindOverlappingRectangles(a, a, SIZE_MAX);
  ASSERT_TRUE(found);
  // Comparing a list with itself yields (i, j) as well as (j, i), besides (i, i) for rectangles
  // with an area.
  EXPECT_EQ(*found, NestedLoops(a, a));
}

const RandomCase kRandomCases[] = {
    {"none", 1, 0, 0, 10, 5},
    {"one side empty", 2, 20, 0, 10, 5},
    {"crowded small rectangles, with shared edges", 3, 300, 300, 20, 4},
    {"sparse", 4, 300, 200, 2000, 30},
    {"long thin ones", 5, 200, 200, 400, 300},
    {"empty ones among them", 6, 200, 200, 50, 3},
    {"one against many", 7, 1, 500, 100, 20},
    {"across the whole plane", 8, 200, 200, 65535, 32767},
    {"most pairs overlapping, over more than one block of 64 by 64", 9, 200, 150, 10, 8},
};
INSTANTIATE_TEST_SUITE_P(Overlaps, OverlappingRectanglesTest, ::testing::ValuesIn(kRandomCases));

TEST(OverlappingRectanglesTest, EdgesThatTouchDoNotOverlap) {
  const std::vector<Rect> a = {LTRB(0, 0, 10, 10)};
  // Two neighbours share an edge with the square and the third only the corner (0, 0). The fourth
  // lies inside it and covers one pixel, and the last lies inside too but has no width. That
  // leaves the single pair (0, 3).
  const std::vector<Rect> b = {LTRB(10, 0, 20, 10), LTRB(0, 10, 10, 20), LTRB(-10, -10, 0, 0), LTRB(9, 9, 10, 10),
                               LTRB(5, 5, 5, 8)};
  EXPECT_EQ(FindOverlappingRectangles(a, b, SIZE_MAX), (std::vector<OverlapPair>{{0, 3}}));
}

TEST(OverlappingRectanglesTest, StopsPastTheLimitOfPairs) {
  // Thirty equal squares give 30 * 30 = 900 pairs. A limit of exactly 900 still returns them,
  // while 899 gives no result at all rather than a shortened list.
  const std::vector<Rect> a(30, LTRB(0, 0, 10, 10));
  EXPECT_EQ(FindOverlappingRectangles(a, a, 900)->size(), 900u);
  EXPECT_FALSE(FindOverlappingRectangles(a, a, 899));
  EXPECT_EQ(FindOverlappingRectangles(a, a, 0).has_value(), false);
  // With nothing overlapping, even a limit of 0 is not passed: the result is present and holds no
  // pairs.
  const std::vector<Rect> apart = {LTRB(0, 0, 1, 1), LTRB(5, 5, 6, 6)};
  EXPECT_TRUE(FindOverlappingRectangles(apart, std::vector<Rect>{LTRB(2, 2, 3, 3)}, 0));
}

// Regions of random rectangles, some of them with holes, against the intersection.
TEST(RegionsOverlapTest, AnswersAsTheIntersectionDoes) {
  std::mt19937 random(11);
  auto randomRegion = [&](int pieces, int range) {
    Region region;
    for (int i = 0; i < pieces; ++i) {
      const int32_t left = static_cast<int32_t>(random() % range), top = static_cast<int32_t>(random() % range);
      const Rect rect = LTRB(left, top, left + 1 + static_cast<int32_t>(random() % 12),
                             top + 1 + static_cast<int32_t>(random() % 12));
      // About one piece in four is cut away and the rest are toggled in, so where two toggled
      // pieces cross, a hole appears. Each operation reads and writes the same region.
      if (random() % 4 == 0)
        EXPECT_TRUE(platform::DiffRgn(region, Region(rect), region));
      else
        EXPECT_TRUE(platform::XorRgn(region, Region(rect), region));
    }
    return region;
  };
  int overlapping = 0;
  for (int round = 0; round < 400; ++round) {
    // The range grows from 20 to 99 while a takes 1 to 15 pieces and b 1 to 7. Tight ranges favour
    // overlaps and wide ones with few pieces favour misses, so both answers turn up.
    const int range = 20 + round % 80;
    const Region a = randomRegion(1 + round % 15, range);
    const Region b = randomRegion(1 + round % 7, range);
    Region common;
    ASSERT_TRUE(platform::SectRgn(a, b, common));
    EXPECT_EQ(RegionsOverlap(a, b), !platform::EmptyRgn(common)) << "round " << round;
    // The question is symmetric, so the swapped call must agree with the same intersection.
    EXPECT_EQ(RegionsOverlap(b, a), !platform::EmptyRgn(common)) << "round " << round;
    overlapping += !platform::EmptyRgn(common);
  }
  // Both answers came up often enough for the comparison to mean something.
  EXPECT_GT(overlapping, 50);
  EXPECT_LT(overlapping, 350);
}

// Columns against rows: their intersection holds the product of their rectangles, more
// than a region may, yet whether they meet is answered.
TEST(RegionsOverlapTest, DecidesWhereTheIntersectionIsTooLargeToBuild) {
  // Each of the 2100 columns and rows is one pixel wide with a gap of one, so neighbours cannot
  // merge. Crossing them would make 2100 * 2100 = 4,410,000 separate pixels.
  Region columns, rows;
  for (int i = 0; i < 2100; ++i) {
    ASSERT_TRUE(platform::UnionRgn(columns, Region(LTRB(2 * i, 0, 2 * i + 1, 4200)), columns));
    ASSERT_TRUE(platform::UnionRgn(rows, Region(LTRB(0, 2 * i, 4200, 2 * i + 1)), rows));
  }
  Region common;
  // The failure is a precondition of the test: it shows that the next answer cannot come from a
  // finished intersection.
  EXPECT_FALSE(platform::SectRgn(columns, rows, common));
  EXPECT_TRUE(RegionsOverlap(columns, rows));
  Region shifted = rows;
  // The rows now begin at h 5000, while the last column ends at 2 * 2099 + 1 = 4199, so the two
  // regions are apart although their vertical extents still coincide.
  ASSERT_TRUE(platform::OffsetRgn(shifted, 5000, 0));
  EXPECT_FALSE(RegionsOverlap(columns, shifted));
  EXPECT_FALSE(RegionsOverlap(columns, Region()));
  EXPECT_FALSE(RegionsOverlap(Region(), Region()));
}

}  // namespace
}  // namespace pelo::geometry_testing
