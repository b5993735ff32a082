// PeloMatrix through its commands: elements seen as 16.16 numbers, the choice between the
// two values of an 'x' parameter, the transformations, and matrices made from objects.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::Parameter;
using platform::kFixedOne;
using platform::kFractOne;

// Sends command sequences to one matrix and compares its raw fixed-point elements, its type and
// the errors shown with a table of expected results. Points, rectangles and a drawing mode are
// prepared first as operands for the commands that take objects. Further tests read single
// elements through commands, try the two forms in which a number reaches Set, and take matrices
// through their storage text and back. Expected elements are exact integers, so rounding and
// saturation are part of what is checked.
constexpr int32_t kMatrix = 0x1A000001;
constexpr int32_t kPoint = 0x16000001;
constexpr int32_t kOtherPoint = 0x16000002;
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kOtherRectangle = 0x10000002;
constexpr int32_t kDrawingMode = 0x14000001;
constexpr int32_t kResult = 9;

struct Step {
  uint32_t code;
  std::vector<Parameter> parameters;
};

struct MatrixCase {
  const char* label;
  std::vector<Step> steps;
  MatrixRecord expected;
  int32_t type;
  const char* error = "";
};

std::ostream& operator<<(std::ostream& out, const MatrixCase& c) { return out << c.label; }

class MatrixCommandTest : public GeometryFixture, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(MatrixCommandTest, LeavesTheMatrixAs) {
  const MatrixCase& c = GetParam();
  Send(FourCC("W711"), {kPoint, 10, 20});
  // The move from the first point to this one is 13 - 10 = 3 across and 16 - 20 = -4 down, the
  // translation that SetFromObjects must give.
  Send(FourCC("W711"), {kOtherPoint, 13, 16});
  Send(FourCC("W111"), {kRectangle, 0, 0, 100, 50});
  // This rectangle is 50 wide and 100 high against 100 by 50 for the first, so mapping one onto
  // the other scales by 0.5 and 2 and moves the corner to 10, 20.
  Send(FourCC("W111"), {kOtherRectangle, 10, 20, 60, 120});
  Send(FourCC("W511"), {kDrawingMode, 1, 2, 3, 4});
  SetMessageLevel(1);
  for (const Step& step : c.steps) Send(step.code, step.parameters);
  EXPECT_EQ(ShownText(), c.error);
  // In the case without steps this is the first command that names the matrix, and the assertion
  // below expects the object to exist after it.
  Send(FourCC("WB15"), {kMatrix, kResult});
  EXPECT_EQ(Number(kResult), static_cast<float>(c.type));
  // Stops the test before the next line would read through a null pointer.
  ASSERT_NE(Find<PeloMatrix>(kMatrix), nullptr);
  EXPECT_EQ(Find<PeloMatrix>(kMatrix)->Elements(), c.expected);
}

Step Code(const char* code, std::initializer_list<Parameter> rest) {
  std::vector<Parameter> parameters{kMatrix};
  for (const Parameter& parameter : rest) parameters.push_back(parameter);
  return {CodeOf(code), std::move(parameters)};
}

constexpr int32_t kHalf = kFixedOne / 2;

// Scaling by 2 and 3 about 10, 10 leaves that point in place, so the translation is 10 - 20 = -10
// and 10 - 30 = -20. Scaling by 2 and 4 and then moving by 10, 20 gives x' = 2x + 10 and y' = 4y +
// 20; the inverse halves and quarters, with -5 for both translations. Concat applies the point's
// move before the scale already there, so 10, 20 becomes 20, 40; the other order would leave 10,
// 20.
const MatrixCase kMatrixCases[] = {
    {"a new matrix is the identity", {}, MatrixRecord{}, 0},
    {"Offset translates by whole units", {Code("WB13", {10, 20})}, Translation(10, 20), 1},
    {"Offset saturates beyond the 16-bit range",
     {Code("WB13", {40000, -40000})},
     Elements(kFixedOne, 0, 0, kFixedOne, platform::kFixedMax, platform::kFixedMin),
     1},
    {"Set with floats", {Code("WB11", {0.5f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 3.25f, -4.0f, 16384.0f})},
     Elements(kHalf, 0, 0, 2 * kFixedOne, 3 * kFixedOne + kFixedOne / 4, -4 * kFixedOne), 3},
    {"Set with integers", {Code("WB11", {1, 0, 0, 0, 1, 0, 7, 8, 16384})}, Translation(7, 8), 1},
    {"Set takes the last column as 16.16 too", {Code("WB11", {1, 0, 0, 0, 1, 0, 0, 0, 1})},
     [] {
       MatrixRecord m;
       // The identity keeps kFractOne in this corner, which reads as 16384 in 16.16. A 1 passed to
       // Set is stored as 65536 instead, so the matrix is no identity and its type is 6, although
       // its other elements match one.
       m.matrix[2][2] = kFixedOne;
       return m;
     }(),
     6},
    {"SetElement stores value x 65536", {Code("WB1=", {7, 2.5f})}, Elements(kFixedOne, 0, 0, kFixedOne, 163840, 0), 1},
    {"SetElement outside 1 to 9 changes nothing", {Code("WB1=", {0, 2.5f}), Code("WB1=", {10, 2.5f})}, MatrixRecord{},
     0},
    {"Scale about a point", {Code("WB19", {2.0f, 3.0f, 10, 10})},
     Elements(2 * kFixedOne, 0, 0, 3 * kFixedOne, -10 * kFixedOne, -20 * kFixedOne), 3},
    {"a quarter turn and back", {Code("WB18", {90.0f, 0, 0}), Code("WB18", {-90.0f, 0, 0})}, MatrixRecord{}, 0},
    {"a quarter turn about a point", {Code("WB18", {90.0f, 10, 0})},
     Elements(0, kFixedOne, -kFixedOne, 0, 10 * kFixedOne, -10 * kFixedOne), 5},
    {"Skew", {Code("WB17", {0.5f, 0.0f, 0, 0})}, Elements(kFixedOne, 0, kHalf, kFixedOne, 0, 0), 4},
    {"Inverse of a scale and translation", {Code("WB19", {2.0f, 4.0f, 0, 0}), Code("WB13", {10, 20}), Code("WB1:", {})},
     Elements(kHalf, 0, 0, kFixedOne / 4, -5 * kFixedOne, -5 * kFixedOne), 3},
    {"Inverse of a singular matrix leaves it", {Code("WB19", {0.0f, 1.0f, 0, 0}), Code("WB1:", {})},
     Elements(0, 0, 0, kFixedOne, 0, 0), 2},
    {"SetIdentity", {Code("WB13", {1, 1}), Code("WB16", {})}, MatrixRecord{}, 0},
    {"SetFromObjects maps one rectangle onto another", {Code("WB12", {kRectangle, kOtherRectangle})},
     Elements(kHalf, 0, 0, 2 * kFixedOne, 10 * kFixedOne, 20 * kFixedOne), 3},
    {"SetFromObjects of two points is the move between them", {Code("WB12", {kPoint, kOtherPoint})},
     Translation(3, -4), 1},
    {"SetFromObjects of one point twice is the identity", {Code("WB12", {kPoint, kPoint})}, MatrixRecord{}, 0},
    {"SetFromObjects without bounds is reported",
     {Code("WB13", {1, 2}), Code("WB12", {kPoint, kDrawingMode})},
     Translation(1, 2),
     1,
     "MATRIX::SetFromObjects Error: Invalid objects.\r"},
    {"SetFromObject of a rectangle is the move to its corner", {Code("WB01", {kOtherRectangle})}, Translation(10, 20),
     1},
    {"SetFromObject of an object without a matrix is the identity",
     {Code("WB13", {5, 5}), Code("WB01", {kDrawingMode})},
     MatrixRecord{},
     0},
    {"Concat puts the object's matrix first",
     {Code("WB19", {2.0f, 2.0f, 0, 0}), Code("WB14", {kPoint})},
     Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 20 * kFixedOne, 40 * kFixedOne),
     3},
    {"Concat without a matrix is reported",
     {Code("WB13", {1, 2}), Code("WB14", {kDrawingMode})},
     Translation(1, 2),
     1,
     "MATRIX::Concat Error: Invalid object.\r"},
};
INSTANTIATE_TEST_SUITE_P(Matrix, MatrixCommandTest, ::testing::ValuesIn(kMatrixCases));

TEST_F(GeometryFixture, MatrixElementsReadAsSixteenSixteen) {
  Send(FourCC("WB1;"), {kMatrix, 1, 1});
  // Element 9 of a new matrix is kFractOne, 2 to the power 30, and divided by 65536 that gives
  // 16384. The getter does not treat the last column differently from the others.
  Send(FourCC("WB1;"), {kMatrix, 9, 2});
  // Elements are numbered from 1 to 9, so 0 and 10 lie just outside and read as 0.
  Send(FourCC("WB1;"), {kMatrix, 0, 3});
  Send(FourCC("WB1;"), {kMatrix, 10, 4});
  EXPECT_EQ(Number(1), 1.0f);
  EXPECT_EQ(Number(2), 16384.0f);
  EXPECT_EQ(Number(3), 0.0f);
  EXPECT_EQ(Number(4), 0.0f);
  Send(FourCC("WB13"), {kMatrix, 10, 20});
  // One command fills two variables, the horizontal move in the first and the vertical one in the
  // second.
  Send(FourCC("WB1<"), {kMatrix, 5, 6});
  EXPECT_EQ(Number(5), 10.0f);
  EXPECT_EQ(Number(6), 20.0f);
  EXPECT_EQ(StorageTextOf(kMatrix),
            "<Matrix><aa>1.000000</aa><ab>0.000000</ab><ac>0.000000</ac><ba>0.000000</ba><bb>1.000000</bb>"
            "<bc>0.000000</bc><ca>10.000000</ca><cb>20.000000</cb><cc>16384.000000</cc></Matrix>");
}

// An 'x' parameter arrives twice: as the integer and as the float that the movie's
// expression gives. The integer stands in only when the float is a whole unit or more
// away from it, where the float must have been lost.
TEST_F(GeometryFixture, MatrixSetChoosesBetweenTheIntegerAndTheFloat) {
  struct {
    const char* label;
    Parameter parameter;
    int32_t element;
  } cases[] = {
      {"a float that truncates", 0.7f, static_cast<int32_t>(0.7f * 65536)},
      {"a negative float", -2.75f, -2 * kFixedOne - 3 * kFixedOne / 4},
      {"an integer", 3, 3 * kFixedOne},
      {"a large integer", 32767, 32767 * kFixedOne},
      {"beyond 16.16", 40000, platform::kFixedMax},
      {"a float too large to hold", 1e20f, platform::kFixedMax},
      {"text that is a number", std::string("1.5"), kFixedOne + kHalf},
  };
  // The value 0.7 truncates to the integer 0, less than one unit away, so the float is used and
  // 45875 is stored; taking the integer would give 0. For -2.75 the result is -180224. The value
  // 40000 is above what 16.16 can hold and stops at kFixedMax instead of wrapping.
  for (auto& c : cases) {
    // Ten parameters are the matrix ID and nine elements. All but the first element stay 0, so a
    // wrong result can come only from the parameter under test.
    std::vector<Parameter> parameters(10, Parameter{0});
    parameters[0] = kMatrix;
    parameters[1] = c.parameter;
    Send(FourCC("WB11"), parameters);
    EXPECT_EQ(Find<PeloMatrix>(kMatrix)->Elements().matrix[0][0], c.element) << c.label;
  }
}

TEST(MatrixTest, ItsStorageTextReadsBackAsItself) {
  ObjectContext context;
  PeloMatrix matrix(&context), read(&context);
  // Elements a float holds exactly read back as themselves; the others as the float.
  const int32_t values[] = {1, 5, -3, 0x12345, 0x7FFF0001, platform::kFixedMin, 65535, 999999};
  // The values cover tiny fractions, negative numbers, the lowest 16.16 value and one, 0x7FFF0001,
  // that needs more digits than a float has.
  for (int32_t value : values) {
    MatrixRecord m;
    m.matrix = {{{value, 2 * (value / 4), 1}, {2, value / 3, kFractOne}, {value, 7, kFractOne}}};
    matrix.SetElements(m);
    const std::string text = matrix.GetStorageText();
    read.SetFromString(text);
    // The text has to be stable for every value, even where the float rounded the element: writing
    // what was read must give the same text again.
    EXPECT_EQ(read.GetStorageText(), text) << value;
    // A float holds every integer up to 2 to the power 24 exactly, so only inside that range must
    // the elements themselves come back unchanged.
    if (value > -(1 << 24) && value < (1 << 24)) {
      EXPECT_EQ(read.Elements(), m) << text;
    }
  }
  // The loop left 999999 / 3 = 333333 in the middle element, so finding kFixedOne there shows that
  // reading starts afresh and does not keep old elements. Not-a-number becomes 0, values out of
  // range stop at the limits, and 2.5 in the last corner is stored as 163840.
  read.SetFromString("<Matrix><aa>nan</aa><ab>1e30</ab><ba>-inf</ba><cc>2.5</cc></Matrix>");
  EXPECT_EQ(read.Elements().matrix[0][0], 0);
  EXPECT_EQ(read.Elements().matrix[0][1], platform::kFixedMax);
  EXPECT_EQ(read.Elements().matrix[1][0], platform::kFixedMin);
  EXPECT_EQ(read.Elements().matrix[1][1], kFixedOne);  // from the identity
  EXPECT_EQ(read.Elements().matrix[2][2], 5 * kHalf);
}

}  // namespace
}  // namespace pelo::geometry_testing
