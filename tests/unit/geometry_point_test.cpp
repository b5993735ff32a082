// PeloPoint through its commands: 32-bit fields, steps along a line, the crossing of two
// lines, equality against points and other classes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::Parameter;

// Commands name their objects by these IDs, and a point that is not there yet is made at the
// origin when a command asks for it. Cases rely on this: they set only the points that matter, and
// an unset kStart serves as (0, 0). Commands that answer with a number take the slot to write it
// to as their last parameter, and the tests read that slot back with Number.
constexpr int32_t kPoint = 0x16000001;
constexpr int32_t kStart = 0x16000002;
constexpr int32_t kEnd = 0x16000003;
constexpr int32_t kThird = 0x16000004;
constexpr int32_t kFourth = 0x16000005;
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kResult = 9;

struct Step {
  uint32_t code;
  std::vector<Parameter> parameters;
};

// One row of the table: the steps are sent in order, then the point must be at left, top. An error
// left out means that the steps must show no message, since the shown text is compared whole.
struct PointCase {
  const char* label;
  std::vector<Step> steps;
  int32_t left;
  int32_t top;
  const char* error = "";  // the message the steps write at report level 1
};

std::ostream& operator<<(std::ostream& out, const PointCase& c) { return out << c.label; }

// GeometryFixture is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PointCommandTest : public GeometryFixture, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointCommandTest, LeavesThePointAt) {
  const PointCase& c = GetParam();
  // The rectangle has to exist before the steps, because some cases pass it where a point is
  // expected or read its location.
  Send(FourCC("W111"), {kRectangle, 0, 0, 5, 5});
  SetMessageLevel(1);
  for (const Step& step : c.steps) Send(step.code, step.parameters);
  EXPECT_EQ(ShownText(), c.error);
  Send(FourCC("W716"), {kPoint, kResult});
  Send(FourCC("W717"), {kPoint, kResult + 1});
  // A float holds 24 significant bits, so near INT32_MAX neighbouring integers give the same
  // number here. The checks of Left and Top on the object below are the exact ones.
  EXPECT_EQ(Number(kResult), static_cast<float>(c.left));
  EXPECT_EQ(Number(kResult + 1), static_cast<float>(c.top));
  const PeloPoint* point = Find<PeloPoint>(kPoint);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Left(), c.left);
  EXPECT_EQ(point->Top(), c.top);
}

Step Set(int32_t id, int32_t left, int32_t top) { return {FourCC("W711"), {id, left, top}}; }
// Goes from kStart toward kEnd by the distance and stores the place in kPoint. On the line to (3,
// 4), whose length is 5, a distance of 2 reaches (1.2, 1.6), which is cut to (1, 1).
Step AlongLine(int32_t distance) { return {FourCC("W712"), {kPoint, kStart, kEnd, distance}}; }
// The first line runs through kStart and kEnd, the second through kThird and kFourth. From (0, 0)
// to (3, 1) and from (0, 1) to (3, 0) they meet at (1.5, 0.5), which rounds to (2, 1).
Step Crossing() { return {FourCC("W713"), {kPoint, kStart, kEnd, kThird, kFourth}}; }

// Results past 32 bits are treated in two ways: Offset wraps, so INT32_MAX + 1 becomes INT32_MIN,
// while a step along a line stops at the edge of the plane. Rounding differs too: steps are cut
// toward zero, crossings are rounded. A reported error leaves the point as it was.
const PointCase kPointCases[] = {
    {"a new point is at the origin", {}, 0, 0},
    {"Set keeps 32 bits", {Set(kPoint, 70000, -3)}, 70000, -3},
    {"Offset adds", {Set(kPoint, 10, 20), {FourCC("W715"), {kPoint, -15, 5}}}, -5, 25},
    {"Offset wraps around 32 bits",
     {Set(kPoint, INT32_MAX, INT32_MIN), {FourCC("W715"), {kPoint, 1, -1}}},
     INT32_MIN,
     INT32_MAX},
    {"SetLeft and SetTop store the values", {{FourCC("W718"), {kPoint, -7}}, {FourCC("W719"), {kPoint, 1 << 30}}}, -7,
     1 << 30},
    {"along a 3-4-5 line by 10", {Set(kEnd, 3, 4), AlongLine(10)}, 6, 8},
    {"a negative distance counts as its size", {Set(kEnd, 3, 4), AlongLine(-10)}, 6, 8},
    {"steps are truncated", {Set(kEnd, 3, 4), AlongLine(2)}, 1, 1},
    {"toward zero on negative lines", {Set(kEnd, -3, -4), AlongLine(2)}, -1, -1},
    {"from a start away from the origin", {Set(kStart, 10, 10), Set(kEnd, 13, 14), AlongLine(5)}, 13, 14},
    {"coincident ends leave the point at the start", {Set(kStart, 4, 9), Set(kEnd, 4, 9), AlongLine(3)}, 4, 9},
    {"across the whole 32-bit plane",
     {Set(kStart, INT32_MIN, 0), Set(kEnd, INT32_MAX, 0), AlongLine(INT32_MAX)},
     -1,
     0},
    {"a point beyond the plane stops at its edge",
     {Set(kStart, INT32_MAX - 10, INT32_MIN + 10), Set(kEnd, INT32_MAX, INT32_MIN), AlongLine(1000)},
     INT32_MAX,
     INT32_MIN},
    {"a start of another class is reported",
     {Set(kPoint, 1, 2), {FourCC("W712"), {kPoint, kRectangle, kEnd, 3}}},
     1,
     2,
     "POINT::SetFromPointAlongLine Error: Invalid object.\r"},
    {"diagonals cross in the middle",
     {Set(kEnd, 10, 10), Set(kThird, 0, 10), Set(kFourth, 10, 0), Crossing()},
     5,
     5},
    {"a crossing between pixels rounds halves upward",
     {Set(kEnd, 3, 1), Set(kThird, 0, 1), Set(kFourth, 3, 0), Crossing()},
     2,
     1},
    {"lines cross beyond their segments",
     {Set(kStart, 0, 0), Set(kEnd, 1, 0), Set(kThird, 100, -5), Set(kFourth, 100, 5), Crossing()},
     100,
     0},
    {"parallel lines leave the point as it was",
     {Set(kPoint, 7, 7), Set(kEnd, 10, 0), Set(kThird, 0, 5), Set(kFourth, 10, 5), Crossing()},
     7,
     7,
     "POINT::SetFromIntersectingPoint Error: Lines do not intersect.\r"},
    {"equal points make no line",
     {Set(kPoint, 7, 7), Set(kThird, 0, 5), Set(kFourth, 10, 5), Crossing()},
     7,
     7,
     "POINT::SetFromIntersectingPoint Error: Lines do not intersect.\r"},
    {"a crossing of lines far apart stays exact",
     {Set(kStart, INT32_MIN, INT32_MIN), Set(kEnd, INT32_MAX, INT32_MAX), Set(kThird, INT32_MIN, INT32_MAX),
      Set(kFourth, INT32_MAX, INT32_MIN), Crossing()},
     0,
     0},
    {"a missing fourth point is reported",
     {Set(kPoint, 1, 1), {FourCC("W713"), {kPoint, kStart, kEnd, kThird, kRectangle}}},
     1,
     1,
     "POINT::SetFromIntersectingPoint Error: Invalid object.\r"},
    {"SetFromObject takes a rectangle's top-left", {{FourCC("W701"), {kPoint, kRectangle}}}, 0, 0},
    {"SetFromObject of an object without a location is the origin",
     {Set(kPoint, 3, 3), {FourCC("W701"), {kPoint, 0x18000001}}},
     0,
     0},
};
INSTANTIATE_TEST_SUITE_P(Point, PointCommandTest, ::testing::ValuesIn(kPointCases));

TEST_F(GeometryFixture, PointEqualityAgainstPointsAndOtherClasses) {
  Send(FourCC("W711"), {kPoint, 3, 4});
  Send(FourCC("W711"), {kStart, 3, 4});
  Send(FourCC("W711"), {kEnd, 4, 3});
  // The rectangle's corner is also (3, 4), so the unequal answer below comes from its class and
  // not from its place.
  Send(FourCC("W111"), {kRectangle, 3, 4, 3, 4});
  SetMessageLevel(1);
  Send(FourCC("W714"), {kPoint, kStart, 1});
  Send(FourCC("W714"), {kPoint, kEnd, 2});
  // This has to be read before the rectangle is compared: two points that differ are an ordinary
  // answer of 0, with no message.
  EXPECT_EQ(ShownText(), "");
  Send(FourCC("W714"), {kPoint, kRectangle, 3});
  EXPECT_EQ(ShownText(), "Type mismatch error. Expecting (Point) but got (Rectangle).");
  // A new ID makes a point at the origin to compare with.
  Send(FourCC("W714"), {kPoint, kThird, 4});
  EXPECT_EQ(Number(1), 1.0f);
  EXPECT_EQ(Number(2), 0.0f);
  EXPECT_EQ(Number(3), 0.0f);
  EXPECT_EQ(Number(4), 0.0f);
  // The comparison itself has made the third point; no command set it.
  ASSERT_NE(Find<PeloPoint>(kThird), nullptr);
}

TEST_F(GeometryFixture, PointRectangleLocationIsItsTopLeftWidened) {
  // -30000 fits in 16 bits and must keep its sign when widened; read as unsigned it would turn
  // into 35536.
  Send(FourCC("W111"), {kRectangle, 7, -30000, 40, 12});
  Send(FourCC("W701"), {kPoint, kRectangle});
  EXPECT_EQ(StorageTextOf(kPoint), "<Point><Left>7</Left><Top>-30000</Top></Point>");
}

}  // namespace
}  // namespace pelo::geometry_testing
