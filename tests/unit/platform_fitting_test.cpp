#include "platform/fitting.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace pelo::platform {

static void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(left " << r.left << ", top " << r.top << ", right " << r.right << ", bottom " << r.bottom << ")";
}

namespace {

Rect LTRB(int16_t left, int16_t top, int16_t right, int16_t bottom) { return {top, left, bottom, right}; }

const Rect kLetter = LTRB(0, 0, 612, 792);

TEST(FittingTest, PlacesTheFrameOnThePage) {
  struct Case {
    const char* why;
    Rect frame;
    Rect page;
    int32_t fitting;
    std::optional<Rect> placed;
  };
  const Case cases[] = {
      // Centring moves the frame from where it lies, by whole halves toward zero.
      {"centred from the origin", LTRB(0, 0, 100, 50), kLetter, fitting::kCentre, LTRB(256, 371, 356, 421)},
      {"centred from its own place", LTRB(10, 20, 110, 70), kLetter, fitting::kCentre, LTRB(266, 391, 366, 441)},
      {"odd leftovers halve toward zero", LTRB(0, 0, 101, 51), LTRB(0, 0, 200, 100), fitting::kCentre,
       LTRB(49, 24, 150, 75)},
      {"exactly the page's size", LTRB(0, 0, 612, 792), kLetter, fitting::kCentre, kLetter},
      // Too wide or too tall to centre: scaled instead.
      {"too wide to centre", LTRB(0, 0, 1224, 396), kLetter, fitting::kCentre, LTRB(0, 297, 612, 495)},
      {"too tall to centre", LTRB(0, 0, 100, 1584), kLetter, fitting::kCentre, LTRB(281, 0, 331, 792)},
      // Scaling keeps the proportions, then centres on the page, its offset included.
      {"scaled up to the height", LTRB(0, 0, 100, 200), kLetter, fitting::kScale, LTRB(108, 0, 504, 792)},
      {"scaled up to the width", LTRB(0, 0, 200, 100), kLetter, fitting::kScale, LTRB(0, 243, 612, 549)},
      {"scaled onto an offset page", LTRB(5, 5, 105, 105), LTRB(-18, -18, 594, 774), fitting::kScale,
       LTRB(-18, 72, 594, 684)},
      {"equal ratios take the page's height", LTRB(0, 0, 306, 396), kLetter, fitting::kScale, kLetter},
      {"a frame far off the page", LTRB(30000, 30000, 30010, 30020), LTRB(0, 0, 100, 100), fitting::kScale,
       LTRB(25, 0, 75, 100)},
      // Stretching takes the page; any other value leaves the frame.
      {"stretched", LTRB(3, 4, 5, 6), kLetter, fitting::kStretch, kLetter},
      {"as it is", LTRB(3, 4, 50, 60), kLetter, 0, LTRB(3, 4, 50, 60)},
      {"as it is, negative fitting", LTRB(3, 4, 50, 60), kLetter, -7, LTRB(3, 4, 50, 60)},
      // Nothing to scale by: no drawing at all.
      {"empty frame, scaled", LTRB(10, 10, 10, 50), kLetter, fitting::kScale, std::nullopt},
      {"inverted frame, scaled", LTRB(50, 50, 10, 10), kLetter, fitting::kScale, std::nullopt},
      {"empty page, scaled", LTRB(0, 0, 100, 100), LTRB(0, 0, 0, 0), fitting::kScale, std::nullopt},
      {"empty page, centred", LTRB(0, 0, 100, 100), LTRB(0, 0, 612, 0), fitting::kCentre, std::nullopt},
      {"empty page, stretched", LTRB(0, 0, 100, 100), LTRB(0, 0, 0, 0), fitting::kStretch, LTRB(0, 0, 0, 0)},
      {"empty frame, centred", LTRB(10, 10, 10, 10), kLetter, fitting::kCentre, LTRB(316, 406, 316, 406)},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceFrame(c.frame, c.page, c.fitting), c.placed) << c.why;
}

// The widest frames and pages of the plane: no step leaves 64 bits, and what lies past the
// plane stops at its edge.
TEST(FittingTest, ExtremeExtentsStayOnThePlane) {
  const Rect plane = LTRB(-32768, -32768, 32767, 32767);
  EXPECT_EQ(PlaceFrame(LTRB(0, 0, 1, 1), plane, fitting::kScale), plane);
  EXPECT_EQ(PlaceFrame(plane, LTRB(0, 0, 1, 1), fitting::kScale), LTRB(0, 0, 1, 1));
  EXPECT_EQ(PlaceFrame(LTRB(0, 0, 1, 1), plane, fitting::kCentre), LTRB(32767, 32767, 32767, 32767));
}

}  // namespace
}  // namespace pelo::platform
