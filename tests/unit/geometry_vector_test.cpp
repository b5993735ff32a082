// PeloVector: the convention between components and (direction, magnitude), which Add,
// Subtract, SetFromObjects and the matrix operations all follow, and its commands.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "geometry/matrix.h"
#include "geometry/object_geometry.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

// Checks how a PeloVector turns horizontal and vertical components into a direction in degrees and
// a magnitude, and back. Table rows drive SetFromComponents and Components directly, the command
// tests send the vector commands and read the fields through result variables, and the matrix test
// runs the vector through the object matrix functions. Angles start at the right and grow towards
// the bottom, so 90 is down. Directions made from components lie from 0 up to but not including
// 360, while Set and the field commands keep what they are given.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// atan(4 / 3) and atan(4 / 18) in degrees.
constexpr float kThreeFourFive = 53.1301023541559787f;
constexpr float kFourEighteen = 12.5288077091515f;

struct ComponentsCase {
  const char* label;
  double horizontal;
  double vertical;
  float direction;
  float magnitude;
};

std::ostream& operator<<(std::ostream& out, const ComponentsCase& c) { return out << c.label; }

class VectorComponentsTest : public ::testing::TestWithParam<ComponentsCase> {
 protected:
  ObjectContext context;
};

TEST_P(VectorComponentsTest, GiveDirectionAndMagnitude) {
  const ComponentsCase& c = GetParam();
  PeloVector vector(&context);
  // Starts from values that no row expects, so a field left unwritten would show.
  vector.Set(123, -4);
  vector.SetFromComponents(c.horizontal, c.vertical);
  EXPECT_FLOAT_EQ(vector.Direction(), c.direction);
  EXPECT_FLOAT_EQ(vector.Magnitude(), c.magnitude);
  EXPECT_GE(vector.Direction(), 0.0f);
  // A tiny negative angle plus 360 rounds to 360 as a float, so the limit has to hold after
  // rounding: 1, -1e-20 gives 0.
  EXPECT_LT(vector.Direction(), 360.0f);
  EXPECT_TRUE(std::isfinite(vector.Magnitude()));
  // And back: the components of the vector made are the ones given, within float precision.
  if (std::isfinite(c.horizontal) && std::isfinite(c.vertical) && std::fabs(c.horizontal) < 1e30 &&
      std::fabs(c.vertical) < 1e30) {
    // Only rows below 1e30 come here, because infinite, NaN and largest inputs are replaced or cut
    // off and cannot come back as given.
    const VectorComponents back = vector.Components();
    // The tolerance grows with the magnitude, 6e-5 for magnitude 5, and the added 1 keeps it above
    // zero for the empty vector.
    EXPECT_NEAR(back.horizontal, c.horizontal, 1e-5 * (1 + c.magnitude));
    EXPECT_NEAR(back.vertical, c.vertical, 1e-5 * (1 + c.magnitude));
  }
}

// Two rows worked out: 18, 4 has magnitude sqrt(324 + 16), about 18.439, and two components of
// FLT_MAX would give 1.414 times FLT_MAX, so the magnitude stops at FLT_MAX while the direction
// stays 45.
const ComponentsCase kComponentsCases[] = {
    {"none", 0, 0, 0, 0},
    {"right", 5, 0, 0, 5},
    {"down", 0, 5, 90, 5},
    {"left, with a positive magnitude", -5, 0, 180, 5},
    {"up", 0, -5, 270, 5},
    {"a 3-4-5 triangle", 3, 4, kThreeFourFive, 5},
    {"its opposite", -3, -4, 180 + kThreeFourFive, 5},
    {"below the right-pointing axis", 3, -4, 360 - kThreeFourFive, 5},
    {"where the reference formula has no angle (|a| > |b|)", 18, 4, kFourEighteen, 18.4390889f},
    {"just short of a whole turn counts as none", 1, -1e-20, 0, 1},
    {"just past half a turn", -1, -1e-20, 180, 1},
    {"the largest floats stop at the largest magnitude", FLT_MAX, FLT_MAX, 45, FLT_MAX},
    {"an infinite component counts as the largest float", -std::numeric_limits<double>::infinity(), 0, 180, FLT_MAX},
    {"a component that is not a number counts as 0", std::numeric_limits<double>::quiet_NaN(), 2, 90, 2},
};
INSTANTIATE_TEST_SUITE_P(Vector, VectorComponentsTest, ::testing::ValuesIn(kComponentsCases));

TEST(VectorTest, ComponentsOfWholeQuarterTurnsAreExact) {
  ObjectContext context;
  PeloVector vector(&context);
  const struct {
    float direction;
    double horizontal;
    double vertical;
  } cases[] = {{0, 2, 0}, {90, 0, 2}, {180, -2, 0}, {270, 0, -2}, {360, 2, 0}, {-90, 0, -2}, {450, 0, 2}, {-720, 2, 0}};
  // EXPECT_EQ is meant exactly: the cosine of a rounded 90 degrees is about 6e-17 and would leave
  // a trace in the horizontal component. Whole turns drop out, so 450 acts as 90 and -90 as 270.
  for (const auto& c : cases) {
    vector.Set(c.direction, 2);
    EXPECT_EQ(vector.Components().horizontal, c.horizontal) << c.direction;
    EXPECT_EQ(vector.Components().vertical, c.vertical) << c.direction;
  }
}

constexpr int32_t kVector = 0x13000001;
constexpr int32_t kOther = 0x13000002;
constexpr int32_t kPoint = 0x16000001;
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kMatrix = 0x1A000001;
constexpr int32_t kResult = 9;

class VectorCommandTest : public GeometryFixture {
 protected:
  // Reads both fields through their commands into variables 9 and 10. Number gives NaN for a
  // variable without a number, and EXPECT_NEAR fails on NaN, so a missing result cannot pass.
  void ExpectVector(float direction, float magnitude) {
    Send(FourCC("WF15"), {kVector, kResult});
    Send(FourCC("WF16"), {kVector, kResult + 1});
    EXPECT_NEAR(Number(kResult), direction, 1e-4);
    EXPECT_NEAR(Number(kResult + 1), magnitude, 1e-5);
  }
};

TEST_F(VectorCommandTest, SetAndFieldsKeepWhatTheyAreGiven) {
  Send(FourCC("WF11"), {kVector, 1.5f, 2.25f});
  Send(FourCC("WF15"), {kVector, kResult});
  Send(FourCC("WF16"), {kVector, kResult + 1});
  EXPECT_EQ(Number(kResult), 1.5f);
  EXPECT_EQ(Number(kResult + 1), 2.25f);
  // Neither a direction outside a whole turn nor a negative magnitude is normalised when a field
  // is set.
  Send(FourCC("WF17"), {kVector, -720.5f});
  Send(FourCC("WF18"), {kVector, -3.0f});
  EXPECT_EQ(StorageTextOf(kVector), "<Vector><Direction>-720.500000</Direction><Magnitude>-3.000000</Magnitude></Vector>");
  // No command has named kOther yet, so there is no object to find; the GetStorage command below
  // creates it with both fields at 0.
  EXPECT_EQ(StorageTextOf(kOther), "");
  Send(FourCC("WF05"), {kOther, kResult});
  EXPECT_EQ(StorageTextOf(kOther), "<Vector><Direction>0.000000</Direction><Magnitude>0.000000</Magnitude></Vector>");
  EXPECT_EQ(Number(kResult), 8.0f);
}

TEST_F(VectorCommandTest, AddAndSubtractWorkOnComponents) {
  // An example: 90 degrees with 2 is (0, 2) and 270 with 2 is (0, -2), so the difference is (0,
  // 4), or 90 with 4. Opposite vectors have to cancel exactly, since any remainder would have a
  // direction of its own instead of 0. An infinite magnitude counts as FLT_MAX.
  const struct {
    float d1, m1, d2, m2;
    bool subtract;
    float direction, magnitude;
  } cases[] = {
      {0, 3, 90, 4, false, kThreeFourFive, 5},
      {0, 1, 180, 1, false, 0, 0},  // exactly nothing left
      {90, 2, 270, 2, true, 90, 4},
      {180, 2, 0, 3, true, 180, 5},
      {45, 2, 45, 2, true, 0, 0},
      {30, 1, 210, 1, true, 30, 2},
      {0, 1, 0, kInfinity, false, 0, FLT_MAX},
  };
  for (const auto& c : cases) {
    Send(FourCC("WF11"), {kVector, c.d1, c.m1});
    Send(FourCC("WF11"), {kOther, c.d2, c.m2});
    // The code depends on the row, so CodeOf builds it at run time.
    Send(CodeOf(c.subtract ? "WF14" : "WF13"), {kVector, kOther});
    ExpectVector(c.direction, c.magnitude);
  }
}

TEST_F(VectorCommandTest, AVectorOfAnotherClassChangesNothing) {
  Send(FourCC("WF11"), {kVector, 10.0f, 1.0f});
  Send(FourCC("W111"), {kRectangle, 0, 0, 1, 1});
  SetMessageLevel(1);
  Send(FourCC("WF13"), {kVector, kRectangle});
  Send(FourCC("WF14"), {kVector, kRectangle});
  EXPECT_EQ(ShownText(),
            "Type mismatch error. Expecting (Vector) but got (Rectangle)."
            "Type mismatch error. Expecting (Vector) but got (Rectangle).");
  // The type error leaves the target as it was.
  ExpectVector(10, 1);
  // A new ID is a vector of nothing.
  Send(FourCC("WF13"), {kVector, 0x13000009});
  ExpectVector(10, 1);
}

TEST_F(VectorCommandTest, FromObjectsIsTheMoveOfTheTopRightCorner) {
  Send(FourCC("W711"), {kPoint, 2, 3});
  Send(FourCC("W111"), {kRectangle, 5, 7, 20, 30});
  Send(FourCC("WF12"), {kVector, kPoint, kRectangle});
  // The rectangle's top right corner is 20, 7, and less the point 2, 3 that is the move (18, 4).
  // With the objects swapped below, the direction turns by 180 and the magnitude stays.
  ExpectVector(kFourEighteen, std::sqrt(340.0f));
  Send(FourCC("WF12"), {kVector, kRectangle, kPoint});
  ExpectVector(180 + kFourEighteen, std::sqrt(340.0f));
  Send(FourCC("WF12"), {kVector, kRectangle, kRectangle});
  ExpectVector(0, 0);
  SetMessageLevel(1);
  Send(FourCC("WF11"), {kVector, 1.0f, 1.0f});
  Send(FourCC("WF12"), {kVector, kPoint, kMatrix});
  EXPECT_EQ(ShownText(), "VECTOR::SetFromObjects Error: Invalid objects.\r");
  ExpectVector(1, 1);
  // SetFromObject takes only vectors, and says nothing otherwise.
  Send(FourCC("WF01"), {kVector, kRectangle});
  ExpectVector(1, 1);
  Send(FourCC("WF11"), {kOther, 33.0f, 4.0f});
  Send(FourCC("WF01"), {kVector, kOther});
  ExpectVector(33, 4);
  // The text has not grown since the last check, which shows that SetFromObject was silent about
  // the rectangle.
  EXPECT_EQ(ShownText(), "VECTOR::SetFromObjects Error: Invalid objects.\r");
}

TEST(VectorTest, MatricesSeeTheVectorAsItsComponents) {
  ObjectContext context;
  PeloVector vector(&context);
  PeloMatrix matrix(&context);

  vector.Set(90, 5);
  ObjectMatrix translation = GetObjectMatrix(&vector);
  EXPECT_TRUE(translation.found);
  EXPECT_FALSE(translation.size);
  EXPECT_EQ(translation.matrix, Translation(0, 5));

  vector.Set(180, 2.5f);
  // -0x28000 is -2.5 in 16.16 fixed point, as 2.5 times 65536 is 163840.
  EXPECT_EQ(GetObjectMatrix(&vector).matrix, Elements(platform::kFixedOne, 0, 0, platform::kFixedOne, -0x28000, 0));

  // Turning a vector by a quarter turn turns its direction by 90 degrees.
  vector.Set(0, 5);
  matrix.Rotate(90, 0, 0);
  CopyObjectMatrix(&matrix, &vector);
  EXPECT_FLOAT_EQ(vector.Direction(), 90);
  EXPECT_FLOAT_EQ(vector.Magnitude(), 5);

  // A translation moves the vector's end.
  vector.Set(0, 3);
  // The matrix is applied to the vector and does not replace it: (3, 0) moved by 1, 4 ends at (4,
  // 4).
  SetObjectMatrix(&vector, Translation(1, 4), std::nullopt);
  EXPECT_FLOAT_EQ(vector.Direction(), 45);
  EXPECT_FLOAT_EQ(vector.Magnitude(), 4 * std::sqrt(2.0f));

  // Components round to the nearest coordinate on the way: 2.9999 is 3, not 2.
  vector.Set(60, 6);
  SetObjectMatrix(&vector, MatrixRecord{}, std::nullopt);
  // At 60 degrees and magnitude 6 the components are 3 and about 5.196, which round to 3 and 5, so
  // even the identity changes the magnitude, to about 5.83.
  EXPECT_FLOAT_EQ(vector.Magnitude(), std::sqrt(3.0f * 3 + 5.0f * 5));

  // What cannot be a number ends as nothing rather than as a fault.
  vector.Set(kNaN, kInfinity);
  SetObjectMatrix(&vector, MatrixRecord{}, std::nullopt);
  EXPECT_EQ(vector.Direction(), 0);
  EXPECT_EQ(vector.Magnitude(), 0);
  vector.Set(45, kInfinity);
  // Both components are infinite and stop at the largest fixed-point value.
  EXPECT_EQ(GetObjectMatrix(&vector).matrix, Elements(platform::kFixedOne, 0, 0, platform::kFixedOne,
                                                       platform::kFixedMax, platform::kFixedMax));
}

TEST(VectorTest, CompareOrdersByMagnitudeThenDirection) {
  ObjectContext context;
  PeloVector a(&context), b(&context);
  PeloMatrix other(&context);
  // The second and third rows set a larger direction against a smaller magnitude, and the
  // magnitude decides; direction counts only when the magnitudes are equal.
  const struct {
    float d1, m1, d2, m2;
    int32_t order;
  } cases[] = {
      {10, 2, 10, 2, 0}, {90, 1, 0, 2, -1}, {0, 3, 90, 2, 1}, {10, 2, 20, 2, -1}, {20, 2, 10, 2, 1},
  };
  for (const auto& c : cases) {
    a.Set(c.d1, c.m1);
    b.Set(c.d2, c.m2);
    EXPECT_EQ(a.Compare(&b), c.order) << c.d1 << " " << c.m1 << " against " << c.d2 << " " << c.m2;
  }
  a.Set(kNaN, 1);
  b.Set(kNaN, 1);
  // NaN equals nothing, so two vectors set alike still differ; only a result other than 0 is
  // required, not its sign.
  EXPECT_NE(a.Compare(&b), 0);
  EXPECT_NE(a.Compare(&other), 0);
  EXPECT_NE(a.Compare(nullptr), 0);
}

}  // namespace
}  // namespace pelo::geometry_testing
