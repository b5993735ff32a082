/*
 * Checks the rectangle and point routines on 16-bit coordinates: emptiness, containment,
 * intersection, union, moving, insetting and mapping between boxes. A rectangle includes its left
 * and top edges but not its right and bottom ones, and the expected values follow from that.
 * Results that leave the plane are pinned to -32768..32767, one edge at a time. Most tests loop
 * over a table and write each result over known starting values; points are written {v, h}.
 */
#include "pelo/platform/quickdraw.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pelo::platform {

// Internal to this file, found by argument-dependent lookup.
static void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(top " << r.top << ", left " << r.left << ", bottom " << r.bottom << ", right " << r.right << ")";
}
static void PrintTo(const Point& p, std::ostream* out) { *out << "(h " << p.h << ", v " << p.v << ")"; }

namespace {

// Rectangles written as the movie author reads them: left, top, right, bottom.
Rect LTRB(int16_t left, int16_t top, int16_t right, int16_t bottom) { return {top, left, bottom, right}; }

TEST(QuickDrawTest, EmptyRectAndPointsInside) {
  EXPECT_FALSE(EmptyRect(LTRB(0, 0, 1, 1)));
  EXPECT_TRUE(EmptyRect(LTRB(0, 0, 0, 10)));   // no width
  EXPECT_TRUE(EmptyRect(LTRB(0, 10, 10, 10)));  // no height
  EXPECT_TRUE(EmptyRect(LTRB(10, 0, 5, 10)));   // inverted
  EXPECT_TRUE(EmptyRect(Rect{}));

  // Covers h 10..29 and v 20..39, so the point at v 39, h 29 is the last one inside.
  Rect r = LTRB(10, 20, 30, 40);
  EXPECT_TRUE(PtInRect({20, 10}, r));   // top-left pixel
  EXPECT_TRUE(PtInRect({39, 29}, r));   // bottom-right pixel
  EXPECT_FALSE(PtInRect({20, 30}, r));  // on the right edge
  EXPECT_FALSE(PtInRect({40, 10}, r));  // on the bottom edge
  EXPECT_FALSE(PtInRect({0, 0}, Rect{}));

  EXPECT_TRUE(EqualRect(LTRB(1, 2, 3, 4), LTRB(1, 2, 3, 4)));
  EXPECT_FALSE(EqualRect(LTRB(5, 5, 5, 5), Rect{}));  // both empty, still different
}

TEST(QuickDrawTest, SectRectAndUnionRect) {
  struct Case {
    Rect a, b;
    bool overlaps;
    Rect intersection, together;
    const char* why;
  };
  // Rectangles that only share an edge have no pixel in common, and their intersection comes back
  // as Rect{} rather than a zero-width strip. The union takes the outer edges without asking
  // whether a side is empty: the points (3, 4) and (10, 1) span 3, 1, 10, 4.
  for (const Case& c : {
           Case{LTRB(0, 0, 10, 10), LTRB(5, 5, 15, 15), true, LTRB(5, 5, 10, 10), LTRB(0, 0, 15, 15), "overlap"},
           Case{LTRB(0, 0, 10, 10), LTRB(2, 3, 4, 5), true, LTRB(2, 3, 4, 5), LTRB(0, 0, 10, 10), "inside"},
           Case{LTRB(0, 0, 10, 10), LTRB(10, 0, 20, 10), false, Rect{}, LTRB(0, 0, 20, 10), "shared edge"},
           Case{LTRB(0, 0, 10, 10), LTRB(50, 50, 60, 60), false, Rect{}, LTRB(0, 0, 60, 60), "apart"},
           // An empty rectangle overlaps nothing but still stretches a union.
           Case{LTRB(0, 0, 10, 10), LTRB(5, 7, 5, 7), false, Rect{}, LTRB(0, 0, 10, 10), "empty inside"},
           Case{LTRB(3, 4, 3, 4), LTRB(10, 1, 10, 1), false, Rect{}, LTRB(3, 1, 10, 4), "two empty points"},
           Case{LTRB(-32768, -32768, 32767, 32767), LTRB(-5, -5, 5, 5), true, LTRB(-5, -5, 5, 5),
                LTRB(-32768, -32768, 32767, 32767), "the whole plane"},
       }) {
    // Starts as a valid rectangle, so the rows without overlap show that the result is cleared and
    // not just left alone.
    Rect intersection = LTRB(1, 1, 2, 2);
    EXPECT_EQ(SectRect(c.a, c.b, intersection), c.overlaps) << c.why;
    EXPECT_EQ(intersection, c.intersection) << c.why;
    Rect together;
    UnionRect(c.a, c.b, together);
    EXPECT_EQ(together, c.together) << c.why;
  }
  Rect a = LTRB(0, 0, 10, 10);
  EXPECT_TRUE(SectRect(a, LTRB(5, 5, 15, 15), a));  // the result may be a source
  EXPECT_EQ(a, LTRB(5, 5, 10, 10));
}

TEST(QuickDrawTest, OffsetAndInsetStopAtThePlaneEdges) {
  struct Case {
    Rect rect;
    int16_t dh, dv;
    Rect offset, inset;
    const char* why;
  };
  // Each edge is pinned separately, so a moved rectangle can lose its width: 32000 and 32700 plus
  // 1000 both end at 32767. An inset that leaves no width or height gives Rect{}. The distance
  // -32768 has no 16-bit opposite, so the sum must be done in a wider type: 0 + 32768 is then
  // pinned to 32767.
  for (const Case& c : {
           Case{LTRB(10, 20, 30, 40), 5, -5, LTRB(15, 15, 35, 35), LTRB(15, 15, 25, 45), "plain"},
           Case{LTRB(10, 20, 30, 40), -5, 0, LTRB(5, 20, 25, 40), LTRB(5, 20, 35, 40), "growing"},
           Case{LTRB(10, 20, 30, 40), 10, 0, LTRB(20, 20, 40, 40), Rect{}, "inset to zero width empties"},
           Case{LTRB(10, 20, 30, 40), 0, 11, LTRB(10, 31, 30, 51), Rect{}, "inset past inverted empties"},
           Case{LTRB(32000, 0, 32700, 10), 1000, 0, LTRB(32767, 0, 32767, 10), Rect{}, "moved off the right"},
           Case{LTRB(32000, 0, 32700, 10), -1000, 0, LTRB(31000, 0, 31700, 10), LTRB(31000, 0, 32767, 10),
                "grown to the right edge"},
           Case{LTRB(-32000, -32000, 0, 0), -32768, -32768, LTRB(-32768, -32768, -32768, -32768),
                LTRB(-32768, -32768, 32767, 32767), "the most negative distance"},
       }) {
    Rect moved = c.rect;
    OffsetRect(moved, c.dh, c.dv);
    EXPECT_EQ(moved, c.offset) << c.why;
    Rect inset = c.rect;
    InsetRect(inset, c.dh, c.dv);
    EXPECT_EQ(inset, c.inset) << c.why;
  }
}

TEST(QuickDrawTest, CoordinatesFromThirtyTwoBits) {
  // Truncation keeps the low 16 bits, 70000 - 65536 = 4464, where pinning stops at the nearest end
  // of the range.
  EXPECT_EQ(TruncateToCoordinate(70000), 4464);
  EXPECT_EQ(TruncateToCoordinate(65537), 1);
  EXPECT_EQ(TruncateToCoordinate(-1), -1);
  EXPECT_EQ(TruncateToCoordinate(32768), -32768);
  EXPECT_EQ(PinToCoordinate(70000), 32767);
  EXPECT_EQ(PinToCoordinate(-70000), -32768);
  EXPECT_EQ(PinToCoordinate(-12), -12);
}

TEST(QuickDrawTest, MapPtScalesFromOneBoxToAnother) {
  struct Case {
    Point point;
    Rect source, destination;
    Point mapped;
    const char* why;
  };
  // Each axis is destination start + floor((x - source start) x destination size / source size).
  // Flooring takes -1.4 to -2, where a plain integer division would give -1. A source without
  // width puts the point on the destination's left edge, 40. For the flipped box h is 10 + 2 x -10
  // / 10 = 8.
  for (const Case& c : {
           Case{{5, 5}, LTRB(0, 0, 10, 10), LTRB(0, 0, 20, 30), {15, 10}, "h x 2, v x 3"},
           Case{{10, 10}, LTRB(0, 0, 10, 10), LTRB(100, 200, 120, 230), {230, 120}, "corner onto corner"},
           Case{{3, 2}, LTRB(0, 0, 10, 10), LTRB(0, 0, 7, 7), {2, 1}, "2 x 0.7 = 1.4 floors"},
           Case{{-3, -2}, LTRB(0, 0, 10, 10), LTRB(0, 0, 7, 7), {-3, -2}, "-1.4 floors to -2"},
           Case{{20, 20}, LTRB(10, 10, 20, 20), LTRB(0, 0, 5, 5), {5, 5}, "outside the source"},
           Case{{5, 5}, LTRB(0, 0, 0, 10), LTRB(40, 0, 50, 10), {5, 40}, "no source width"},
           Case{{2, 2}, LTRB(0, 0, 10, 10), LTRB(10, 0, 0, 10), {2, 8}, "a flipped destination"},
           Case{{1000, 1000}, LTRB(0, 0, 1, 1), LTRB(0, 0, 100, 100), {32767, 32767}, "pinned to the plane"},
       }) {
    Point mapped = c.point;
    MapPt(mapped, c.source, c.destination);
    EXPECT_EQ(mapped, c.mapped) << c.why;
  }
  Rect rect = LTRB(2, 2, 4, 4);
  // Both corners map as points do: h x 2 and v x 4.
  MapRect(rect, LTRB(0, 0, 10, 10), LTRB(0, 0, 20, 40));
  EXPECT_EQ(rect, LTRB(4, 8, 8, 16));
}

}  // namespace
}  // namespace pelo::platform
