// PeloRectangle through its commands: 16-bit fields, combinations with other objects'
// bounds, comparison by region, the main screen and the movie's window.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/rectangle.h"
#include "geometry_test_support.h"
#include "pelo/host/system.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::Parameter;

constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kOther = 0x10000002;
constexpr int32_t kPoint = 0x16000001;
constexpr int32_t kOtherPoint = 0x16000002;
constexpr int32_t kRegion = 0x19000001;
constexpr int32_t kVector = 0x13000001;
// No command here creates this object, so it stands for a reference that leads nowhere.
constexpr int32_t kMissing = 0x10000009;
// The first of the numbers that receive answers; the four getters below use 9 to 12.
constexpr int32_t kResult = 9;

// One command to send: its code and the parameters that follow it, the receiving object first.
struct Step {
  uint32_t code;
  std::vector<Parameter> parameters;
};

struct RectangleCase {
  const char* label;
  std::vector<Step> steps;
  Rect expected;
  // Left out, it is the empty text, so such a case also requires that nothing was reported.
  const char* error = "";
};

std::ostream& operator<<(std::ostream& out, const RectangleCase& c) { return out << c.label; }

// GeometryFixture is no parameterized fixture, so the parameter interface is mixed in beside it,
// as TEST_P requires.
class RectangleCommandTest : public GeometryFixture, public ::testing::WithParamInterface<RectangleCase> {};

// Every case starts from a point at (3, 4), another at (10, 1), a region of two
// rectangles and a vector.
TEST_P(RectangleCommandTest, LeavesTheRectangleAt) {
  const RectangleCase& c = GetParam();
  Send(FourCC("W711"), {kPoint, 3, 4});
  Send(FourCC("W711"), {kOtherPoint, 10, 1});
  Send(FourCC("W111"), {kOther, 0, 0, 10, 10});
  Send(FourCC("WA14"), {kRegion, kOther});
  // The same rectangle object serves twice: its first position has already been united into the
  // region, and moving it does not change that. It is left at the second position when the steps
  // begin.
  Send(FourCC("W111"), {kOther, 20, 20, 30, 25});
  Send(FourCC("WA14"), {kRegion, kOther});
  Send(FourCC("WF11"), {kVector, 0.0f, 5.0f});
  // The level is set before the steps run, so errors they raise reach the text compared below.
  SetMessageLevel(1);
  for (const Step& step : c.steps) Send(step.code, step.parameters);
  EXPECT_EQ(ShownText(), c.error);
  const char* getters[] = {"W11;", "W11<", "W11=", "W11>"};
  // The four getters answer left, top, right and bottom, the order in which LTRB takes them.
  for (int i = 0; i < 4; ++i) Send(CodeOf(getters[i]), {kRectangle, kResult + i});
  const Rect got = LTRB(static_cast<int32_t>(Number(kResult)), static_cast<int32_t>(Number(kResult + 1)),
                        static_cast<int32_t>(Number(kResult + 2)), static_cast<int32_t>(Number(kResult + 3)));
  EXPECT_EQ(got, c.expected);
  // In the case without steps, the getters are the first commands to name this rectangle, so the
  // object must exist by now through them alone. The bounds are then read a second time directly,
  // past the commands.
  ASSERT_NE(Find<PeloRectangle>(kRectangle), nullptr);
  EXPECT_EQ(Find<PeloRectangle>(kRectangle)->Bounds(), c.expected);
}

// The command orders the corners as 32-bit values first and cuts them to 16 bits after. With x of
// 70000 and 1, left is 1 and right is 70000 - 65536 = 4464. With 65536 and 1, right is cut to 0
// and ends up left of the left side.
Step Set(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return {FourCC("W111"), {kRectangle, x1, y1, x2, y2}}; }
// Used for commands other than Set; the parameters must name the receiving rectangle themselves.
Step With(const char* code, std::vector<Parameter> parameters) { return {CodeOf(code), std::move(parameters)}; }

// A failed argument has two outcomes: SetFromObjects, InterSect and Union report it and keep the
// old bounds, while SetFromObject empties the rectangle without a message. Distances and setters
// use the low 16 bits, so 65537 moves by 1, -65537 sets -1 and 98304 sets -32768. An offset then
// stops at the plane's edge: 32760 + 10 becomes 32767. An inset of 6 on a width of 10 would put
// left at 6 and right at 4, so all four sides become 0.
const RectangleCase kRectangleCases[] = {
    {"a new rectangle is empty at the origin", {}, LTRB(0, 0, 0, 0)},
    {"Set orders the corners", {Set(50, 80, 10, 20)}, LTRB(10, 20, 50, 80)},
    {"Set keeps the low 16 bits", {Set(70000, 0, 1, 1)}, LTRB(1, 0, 4464, 1)},
    {"Set compares as 32 bits before cutting", {Set(65536, 0, 1, 2)}, LTRB(1, 0, 0, 2)},
    {"SetFromObjects of two points", {With("W112", {kRectangle, kPoint, kOtherPoint})}, LTRB(3, 1, 10, 4)},
    {"SetFromObjects of a region and a point", {With("W112", {kRectangle, kRegion, kPoint})}, LTRB(0, 0, 30, 25)},
    {"SetFromObjects without a second object",
     {Set(1, 1, 2, 2), With("W112", {kRectangle, kPoint, kMissing})},
     LTRB(1, 1, 2, 2),
     "RECTANGLE::SetFromObjects Error: Invalid objects.\r"},
    {"SetFromObjects with a vector, which has no bounds",
     {Set(1, 1, 2, 2), With("W112", {kRectangle, kVector, kPoint})},
     LTRB(1, 1, 2, 2),
     "RECTANGLE::SetFromObjects Error: Invalid objects.\r"},
    {"SetFromObject copies a region's bounding box", {With("W101", {kRectangle, kRegion})}, LTRB(0, 0, 30, 25)},
    {"SetFromObject of a point is empty at the point", {With("W101", {kRectangle, kPoint})}, LTRB(3, 4, 3, 4)},
    {"SetFromObject of an object without bounds", {Set(1, 1, 2, 2), With("W101", {kRectangle, kVector})},
     LTRB(0, 0, 0, 0)},
    {"Offset", {Set(0, 0, 10, 10), With("W115", {kRectangle, -5, 65537})}, LTRB(-5, 1, 5, 11)},
    {"Offset stops at the edge of the plane", {Set(0, 0, 10, 10), With("W115", {kRectangle, 32760, 0})},
     LTRB(32760, 0, 32767, 10)},
    {"Inset shrinks", {Set(0, 0, 10, 10), With("W116", {kRectangle, 2, 3})}, LTRB(2, 3, 8, 7)},
    {"Inset grows with negative distances", {Set(0, 0, 10, 10), With("W116", {kRectangle, -2, -3})},
     LTRB(-2, -3, 12, 13)},
    {"an inset that inverts empties", {Set(0, 0, 10, 10), With("W116", {kRectangle, 6, 0})}, LTRB(0, 0, 0, 0)},
    {"InterSect", {Set(0, 0, 10, 10), With("W117", {kRectangle, kRegion})}, LTRB(0, 0, 10, 10)},
    {"InterSect with no overlap empties",
     {Set(100, 100, 110, 110), With("W117", {kRectangle, kRegion})},
     LTRB(0, 0, 0, 0)},
    {"InterSect without an object is reported",
     {Set(0, 0, 10, 10), With("W117", {kRectangle, kMissing})},
     LTRB(0, 0, 10, 10),
     "RECTANGLE::InterSect Error: Invalid object.\r"},
    {"Union reaches out to a point", {Set(10, 10, 20, 20), With("W118", {kRectangle, kPoint})}, LTRB(3, 4, 20, 20)},
    {"Union without an object is reported",
     {Set(0, 0, 10, 10), With("W118", {kRectangle, kVector})},
     LTRB(0, 0, 10, 10),
     "RECTANGLE::Union Error: Invalid object."
     "\r"},
    {"a setter leaves an inverted rectangle", {Set(0, 0, 10, 10), With("W11?", {kRectangle, 50})},
     LTRB(50, 0, 10, 10)},
    {"setters keep the low 16 bits",
     {With("W11@", {kRectangle, -65537}), With("W11A", {kRectangle, 98304}), With("W11B", {kRectangle, 3})},
     LTRB(0, -1, -32768, 3)},
};
INSTANTIATE_TEST_SUITE_P(Rectangle, RectangleCommandTest, ::testing::ValuesIn(kRectangleCases));

// Equality is asked of the areas covered, so a rectangle can equal a region or a point's single
// pixel, and an empty one equals whatever covers nothing.
TEST_F(GeometryFixture, RectangleEqualityIsEqualityOfRegions) {
  Send(FourCC("W111"), {kRectangle, 0, 0, 10, 10});
  Send(FourCC("W111"), {kOther, 0, 0, 10, 10});
  Send(FourCC("WA14"), {kRegion, kOther});
  Send(FourCC("W711"), {kPoint, 4, 5});
  Send(FourCC("WF11"), {kVector, 0.0f, 5.0f});
  struct {
    std::vector<Step> steps;
    int32_t other;
    float equal;
  } cases[] = {
      {{}, kOther, 1},
      {{}, kRegion, 1},
      {{With("W111", {kOther, 0, 0, 10, 11})}, kOther, 0},
      {{}, kPoint, 0},
      {{Set(4, 5, 5, 6)}, kPoint, 1},       // exactly the point's pixel
      {{Set(0, 0, 0, 0)}, kMissing, 1},     // an empty rectangle equals nothing at all
      {{Set(5, 5, 5, 9)}, kVector, 1},      // and nothing is what a vector covers
      {{Set(0, 0, 1, 1)}, kMissing, 0},
      {{Set(9, 9, 3, 3), With("W111", {kOther, 3, 3, 9, 9})}, kOther, 1},
  };
  // The objects are not reset between cases: each case starts from what the earlier ones left. The
  // third changes kOther's height to 11, and that stays until the last case sets it anew.
  for (auto& c : cases) {
    for (const Step& step : c.steps) Send(step.code, step.parameters);
    Send(FourCC("W119"), {kRectangle, c.other, kResult});
    EXPECT_EQ(Number(kResult), c.equal) << StorageTextOf(kRectangle) << " against " << StorageTextOf(c.other);
  }
  // A height of 5 does not help when the width is 0: the rectangle counts as empty. Setting the
  // right side to 1 gives it an area and turns the answer.
  Send(FourCC("W111"), {kRectangle, 0, 0, 0, 5});
  Send(FourCC("W11:"), {kRectangle, kResult});
  EXPECT_EQ(Number(kResult), 1.0f);
  Send(FourCC("W11A"), {kRectangle, 1});
  Send(FourCC("W11:"), {kRectangle, kResult});
  EXPECT_EQ(Number(kResult), 0.0f);
}

TEST_F(GeometryFixture, RectangleFromTheMainScreen) {
  SetMessageLevel(1);
  // The area need not start at the origin; its top of 22 must arrive unchanged.
  host.System().Facts().mainScreenArea = LTRB(0, 22, 1440, 900);
  Send(FourCC("W113"), {kRectangle});
  EXPECT_EQ(Find<PeloRectangle>(kRectangle)->Bounds(), LTRB(0, 22, 1440, 900));
  EXPECT_EQ(ShownText(), "");
  // Without a known screen the rectangle is emptied, not left at the bounds it took from the
  // earlier call, and the error is reported.
  host.System().Facts().mainScreenArea.reset();
  Send(FourCC("W113"), {kRectangle});
  EXPECT_EQ(Find<PeloRectangle>(kRectangle)->Bounds(), LTRB(0, 0, 0, 0));
  EXPECT_EQ(ShownText(), "RECTANGLE::SetFromMainMonitorSize Error: Monitor Size unavailable.\r");
}

// The window's rectangle wins when there is one. Otherwise the error is reported and the rectangle
// still takes the movie's box, or becomes empty when there is no box either.
TEST_F(GeometryFixture, RectangleFromTheMoviesWindow) {
  player::PlayerMovie shown;
  target.movie = &shown;
  SetMessageLevel(1);
  struct {
    std::optional<Rect> window;
    std::optional<Rect> box;
    Rect expected;
    const char* error;
  } cases[] = {
      {LTRB(100, 80, 740, 560), LTRB(0, 0, 640, 480), LTRB(100, 80, 740, 560), ""},
      // No window: the bounds of the port the movie draws into, its box.
      {std::nullopt, LTRB(10, 10, 330, 250), LTRB(10, 10, 330, 250), "RECTANGLE::SetFromWindowSize Error: No window.\r"},
      // No window, and a box that nothing fills.
      {std::nullopt, std::nullopt, LTRB(0, 0, 0, 0), "RECTANGLE::SetFromWindowSize Error: No window.\r"},
  };
  for (auto& c : cases) {
    player::MovieStatement description;
    // The outer optional is engaged in all three cases, also when c.window holds nothing.
    description.window = std::optional<std::optional<Rect>>(c.window);  // an inner nothing: no window
    description.box = c.box;
    shown.Describe(description);
    // The three cases share one controller, so earlier messages must go before the next
    // comparison.
    controller.shown.clear();
    // Bounds that none of the cases expect, so a command that did nothing would be noticed even
    // where zeros are the answer.
    Send(FourCC("W111"), {kRectangle, 1, 2, 3, 4});
    Send(FourCC("W114"), {kRectangle});
    EXPECT_EQ(Find<PeloRectangle>(kRectangle)->Bounds(), c.expected);
    EXPECT_EQ(ShownText(), c.error);
  }
}

// The object is built straight on a context that was given no movie. This is told apart from a
// movie without a window by its message, and there is no box to fall back on, so the old bounds
// give way to zeros.
TEST(RectangleTest, WithoutAMovieThereIsNoWindow) {
  ObjectContext context;
  context.messageReportLevel = 1;
  PeloRectangle rectangle(&context);
  rectangle.SetBounds(LTRB(1, 2, 3, 4));
  rectangle.SetFromWindowSize();
  EXPECT_EQ(rectangle.Bounds(), LTRB(0, 0, 0, 0));
  EXPECT_EQ(context.messages.Text(), "RECTANGLE::SetFromWindowSize Error: Bad movie.\r");
}

}  // namespace
}  // namespace pelo::geometry_testing
