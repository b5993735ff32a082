// PeloDrawingMode through its commands: colour arithmetic clamped into 0 to 65535 with its
// traces, fields stored unclamped, and comparison.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/drawing_mode.h"
#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::Parameter;

// Runs a table of command sequences against one drawing mode and checks the colour, the mode and
// the messages they leave. For each case the test prepares a second drawing mode and a point as
// operands, sends the steps, gathers clamp traces and error lines from the shown text, and reads
// the fields back through getter commands into movie variables. Set and With build the steps, with
// the tested object's ID as first parameter. A separate test works on PeloDrawingMode objects
// directly for comparison and storage text.
constexpr int32_t kMode = 0x14000001;
constexpr int32_t kOther = 0x14000002;
constexpr int32_t kPoint = 0x16000001;
// First of four consecutive variables: mode, red, green and blue are read into 9, 10, 11 and 12.
constexpr int32_t kResult = 9;

struct Step {
  uint32_t code;
  std::vector<Parameter> parameters;
};

struct ModeCase {
  const char* label;
  std::vector<Step> steps;
  int32_t mode, red, green, blue;
  std::string traces;  // what the steps write at level 4 besides the method frames
};

// GoogleTest prints a failing parameter through this operator, so the report shows the case's
// label instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ModeCase& c) { return out << c.label; }

class DrawingModeCommandTest : public GeometryFixture, public ::testing::WithParamInterface<ModeCase> {};

// The traces are what lies between a method's states: with the object's own level at 4
// and the frames' lines taken out.
TEST_P(DrawingModeCommandTest, LeavesTheColourAt) {
  const ModeCase& c = GetParam();
  // The table counts on these values: mode 7 and colour 1000, 2000, 3000 are what kOther adds,
  // subtracts or hands over.
  Send(FourCC("W511"), {kOther, 7, 1000, 2000, 3000});
  Send(FourCC("W711"), {kPoint, 1, 1});
  SetMessageLevel(1);
  std::string traces;
  for (const Step& step : c.steps) {
    // Without this, text left from an earlier step would be counted again.
    controller.shown.clear();
    Send(FourCC("W507"), {kMode, 4});
    Send(step.code, step.parameters);
    Send(FourCC("W507"), {kMode, 1});
    const std::string shown = ShownText();
    // Traces are collected in the order of this list, not in the order they were written, so
    // expected strings name red before green before blue and Max before Min within one step.
    for (const char* trace : {"Max red exceeded", "Max green exceeded", "Max blue exceeded", "Min red exceeded",
                              "Min green exceeded", "Min blue exceeded"}) {
      // Searching on from at + 1 counts repeated traces too, so a clamp reported twice in one step
      // fails the comparison.
      for (size_t at = shown.find(trace); at != std::string::npos; at = shown.find(trace, at + 1))
        traces += std::string(trace) + ";";
    }
    if (size_t error = shown.find(" Error: "); error != std::string::npos) {
      // The error line is cut from the last method name before the error up to and including its
      // carriage return, which is why the expected errors end in one.
      const size_t start = shown.rfind("DRAWING_MODE::", error);
      traces += shown.substr(start, shown.find('\r', error) + 1 - start);
    }
  }
  EXPECT_EQ(traces, c.traces);
  const char* getters[] = {"W51:", "W517", "W518", "W519"};
  for (int i = 0; i < 4; ++i) Send(CodeOf(getters[i]), {kMode, kResult + i});
  EXPECT_EQ(Number(kResult), static_cast<float>(c.mode));
  EXPECT_EQ(Number(kResult + 1), static_cast<float>(c.red));
  EXPECT_EQ(Number(kResult + 2), static_cast<float>(c.green));
  EXPECT_EQ(Number(kResult + 3), static_cast<float>(c.blue));
}

Step Set(int32_t mode, int32_t red, int32_t green, int32_t blue) {
  return {FourCC("W511"), {kMode, mode, red, green, blue}};
}
Step With(const char* code, std::initializer_list<Parameter> rest) {
  std::vector<Parameter> parameters{kMode};
  for (const Parameter& parameter : rest) parameters.push_back(parameter);
  return {CodeOf(code), std::move(parameters)};
}

// Add checks only the top and subtract only the bottom: 40000 + 40000 = 80000 becomes 65535, but
// -5000 + 1000 stays -4000, and 500 - 1000 becomes 0, but 70000 - 1000 stays 69000. The AddTo
// commands check both ends. INT32_MAX added to itself is 4294967294, which must reach the clamp
// without wrapping to a negative number.
const ModeCase kModeCases[] = {
    {"a new drawing mode is all 0", {}, 0, 0, 0, 0, ""},
    {"adding itself clamps at the top", {Set(64, 40000, 0, 65535), With("W512", {kMode})}, 64, 65535, 0, 65535,
     "Max red exceeded;Max blue exceeded;"},
    {"adding another's colour, not its mode", {Set(64, 1, 2, 3), With("W512", {kOther})}, 64, 1001, 2002, 3003, ""},
    {"adding does not clamp at the bottom", {Set(0, -5000, 0, 0), With("W512", {kOther})}, 0, -4000, 2000, 3000, ""},
    {"subtracting clamps at the bottom", {Set(1, 500, 5000, 0), With("W513", {kOther})}, 1, 0, 3000, 0,
     "Min red exceeded;Min blue exceeded;"},
    {"subtracting does not clamp at the top", {Set(1, 70000, 5000, 3000), With("W513", {kOther})}, 1, 69000, 3000, 0,
     ""},
    {"adding an object without a graphics mode is reported",
     {Set(1, 2, 3, 4), With("W512", {kPoint})},
     1,
     2,
     3,
     4,
     "DRAWING_MODE::Add Error: Invalid object.\r"},
    {"AddToRed below 0", {Set(0, 100, 0, 0), With("W514", {-70000})}, 0, 0, 0, 0, "Min red exceeded;"},
    {"AddToGreen above 65535", {With("W515", {65536})}, 0, 0, 65535, 0, "Max green exceeded;"},
    {"AddToBlue within the range", {With("W516", {12345})}, 0, 0, 0, 12345, ""},
    {"AddToBlue without 32-bit overflow", {With("W51=", {INT32_MAX}), With("W516", {INT32_MAX})}, 0, 0, 0, 65535,
     "Max blue exceeded;"},
    {"setters store anything", {With("W51;", {70000}), With("W51<", {-1}), With("W51>", {-8})}, -8, 70000, -1, 0, ""},
    {"a later AddTo clamps what a setter stored", {With("W51;", {70000}), With("W514", {0})}, 0, 65535, 0, 0,
     "Max red exceeded;"},
    {"SetFromObject copies another drawing mode", {With("W501", {kOther})}, 7, 1000, 2000, 3000, ""},
    {"SetFromObject without a graphics mode is reported",
     {Set(1, 2, 3, 4), With("W501", {kPoint})},
     1,
     2,
     3,
     4,
     "DRAWING_MODE::SetFromObject Error: Invalid object.\r"},
};
INSTANTIATE_TEST_SUITE_P(DrawingMode, DrawingModeCommandTest, ::testing::ValuesIn(kModeCases));

TEST(DrawingModeTest, CompareAndStorageText) {
  ObjectContext context;
  PeloDrawingMode a(&context), b(&context);
  a.Set(1, 2, 3, 4);
  b.Set(1, 2, 3, 4);
  EXPECT_EQ(a.Compare(&b), 0);
  b.SetGreen(5);
  EXPECT_LT(a.Compare(&b), 0);
  b.Set(INT32_MIN, 0, 0, 0);
  // The modes now differ by 2147483647 + 2147483648 = 4294967295, which would wrap to -1 in 32
  // bits and turn the order round.
  a.SetMode(INT32_MAX);
  EXPECT_GT(a.Compare(&b), 0);  // the difference keeps its sign past 32 bits
  EXPECT_LT(b.Compare(&a), 0);
  EXPECT_NE(a.Compare(nullptr), 0);
  EXPECT_EQ(a.GetStorageText(), "<DrawingMode><Mode>2147483647</Mode><Red>2</Red><Green>3</Green><Blue>4</Blue></DrawingMode>");
  b.SetFromString(a.GetStorageText());
  EXPECT_EQ(b.Compare(&a), 0);
  // A foreign outer tag does not leave the object as it was: the values just copied from a are
  // gone and every field reads 0.
  b.SetFromString("<Drawing><Mode>5</Mode></Drawing>");
  EXPECT_EQ(b.GetStorageText(), "<DrawingMode><Mode>0</Mode><Red>0</Red><Green>0</Green><Blue>0</Blue></DrawingMode>");
  // Numbers beyond 32 bits stop at the nearest limit instead of wrapping, and text that is no
  // number gives 0.
  b.SetFromString("<DrawingMode><Red>99999999999</Red><Blue>-99999999999</Blue><Green>x</Green></DrawingMode>");
  EXPECT_EQ(b.GetStorageText(),
            "<DrawingMode><Mode>0</Mode><Red>2147483647</Red><Green>0</Green><Blue>-2147483648</Blue></DrawingMode>");
}

}  // namespace
}  // namespace pelo::geometry_testing
