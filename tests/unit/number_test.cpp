// PeloNumber: comparison by truncated difference, the storage text and reading it back.

#include "objects/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "collections/list.h"
#include "component/instance_globals.h"
#include "component_fixture.h"

namespace pelo {
namespace {

// Numbers are built over one ObjectContext and passed through comparison, text output, parsing,
// cloning and the factory function. The test framework makes a new fixture for each test, so
// neither messages nor levels carry over. The context is a fixture member and so outlives the
// numbers a test body creates, which keep its address. Tables pair inputs with expected results,
// and the failing row's input is printed with the mismatch.
class NumberTest : public ::testing::Test {
 protected:
  PeloNumber Number(float value) { return PeloNumber(&context, value); }
  ObjectContext context;
};

// Subtraction comes first and the fraction is then dropped: 10 - 2.5 = 7.5 gives 7, and -3 - 4.5 =
// -7.5 gives -7. A result of 0 therefore means less than one apart, not equal, and it doesn't
// chain: 0 matches 0.9 and 0.9 matches 1.8, yet 0 against 1.8 gives -1.
TEST_F(NumberTest, CompareTruncatesTheDifferenceTowardZero) {
  struct Case {
    float a;
    float b;
    int32_t result;
  };
  const Case cases[] = {
      {3.9f, 3.1f, 0},   {5.0f, 3.1f, 1},   {3.1f, 5.0f, -1},  {-0.5f, 0.4f, 0},  {2.0f, 2.0f, 0},
      {0.0f, -0.0f, 0},  {10.0f, 2.5f, 7},  {-3.0f, 4.5f, -7}, {1.0f, 0.0f, 1},   {0.0f, 0.999f, 0},
  };
  for (const Case& c : cases) {
    PeloNumber a = Number(c.a);
    PeloNumber b = Number(c.b);
    EXPECT_EQ(a.Compare(&b), c.result) << c.a << " against " << c.b;
  }
}

// The difference here is 6e9, above the int32_t maximum of 2147483647, and C++ leaves such a float
// conversion undefined. Just the sign is promised, so no exact result is checked.
TEST_F(NumberTest, CompareKeepsTheSignOfDifferencesBeyondTheIntegerRange) {
  PeloNumber large = Number(3e9f);
  PeloNumber small = Number(-3e9f);
  EXPECT_GT(large.Compare(&small), 0);
  EXPECT_LT(small.Compare(&large), 0);
  PeloNumber infinite = Number(std::numeric_limits<float>::infinity());
  PeloNumber zero = Number(0);
  EXPECT_GT(infinite.Compare(&zero), 0);
  EXPECT_LT(zero.Compare(&infinite), 0);
}

TEST_F(NumberTest, CompareAgainstAnythingButANumberIsNeverEqual) {
  PeloNumber zero = Number(0);
  PeloList list(&context);
  EXPECT_NE(zero.Compare(&list), 0);
  EXPECT_NE(zero.Compare(nullptr), 0);
  // A difference with NaN is NaN again, which has no integer value, so truncation alone can't
  // answer this case.
  PeloNumber notANumber = Number(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NE(notANumber.Compare(&zero), 0);
  EXPECT_NE(zero.Compare(&notANumber), 0);
}

// Small values are lost in the text: 1e-7 prints as 0.000000. At the other end, -FLT_MAX needs 47
// characters for the value: a sign, 39 digits, the point and six decimals.
TEST_F(NumberTest, TheStorageTextHasSixDecimals) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.0f, "<Number><Value>0.000000</Value></Number>"},
      {2.5f, "<Number><Value>2.500000</Value></Number>"},
      {-1.25f, "<Number><Value>-1.250000</Value></Number>"},
      {0.1f, "<Number><Value>0.100000</Value></Number>"},
      {1e-7f, "<Number><Value>0.000000</Value></Number>"},
      {16777216.0f, "<Number><Value>16777216.000000</Value></Number>"},
      // the largest floats still come out whole
      {FLT_MAX, "<Number><Value>340282346638528859811704183484516925440.000000</Value></Number>"},
      {-FLT_MAX, "<Number><Value>-340282346638528859811704183484516925440.000000</Value></Number>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Number(c.value).GetStorageText(), c.text) << c.value;
  EXPECT_EQ(PeloNumber(&context).GetStorageText(), "<Number><Value>0.000000</Value></Number>");
}

TEST_F(NumberTest, SetFromStringResetsThenReadsTheValue) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"<Number><Value>-1.250000</Value></Number>", -1.25f},
      {"<Number><Value>2.5</Value></Number>", 2.5f},
      {"<Number><Value>  3.5xyz</Value></Number>", 3.5f},
      {"<Number><Value>1e3</Value></Number>", 1000.0f},
      {"<Number><Value>1</Value><Value>2</Value></Number>", 2.0f},
      {"<Number><Other>9</Other><Value>4</Value></Number>", 4.0f},
      {"<List><Value>7</Value></List>", 0.0f},
      {"<number><Value>7</Value></number>", 0.0f},
      {"<Number><value>7</value></Number>", 0.0f},
      {"<Number><Value>abc</Value></Number>", 0.0f},
      {"<Number><Value></Value></Number>", 0.0f},
      {"<Number><Value/></Number>", 0.0f},
      {"<Number><Value>7</Value>", 0.0f},
      {"", 0.0f},
  };
  for (const Case& c : cases) {
    // Starting from 9 separates a reset from an untouched value: when the root is wrong or
    // unclosed, or the value unreadable, the result is 0 and not 9. With two Value elements the
    // later one wins.
    PeloNumber number = Number(9.0f);
    number.SetFromString(c.text);
    EXPECT_EQ(number.Value(), c.value) << c.text;
  }
}

TEST_F(NumberTest, TheStorageTextReadsBack) {
  // Each of these values is exact in binary and within six decimals, so strict equality holds
  // after the round trip.
  for (float value : {0.0f, 2.5f, -1.25f, 1024.75f, -16777216.0f}) {
    PeloNumber number = Number(value);
    PeloNumber copy = Number(0);
    copy.SetFromString(number.GetStorageText());
    EXPECT_EQ(copy.Value(), value);
  }
}

TEST_F(NumberTest, CloneCopiesTheValueAndTheBase) {
  PeloNumber number = Number(-4.5f);
  number.SetTraceLevel(2);
  ObjectRef clone = number.Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetTypeCode(), platform::FourCC("Wnum"));
  EXPECT_EQ(As<PeloNumber>(clone.get())->Value(), -4.5f);
  EXPECT_EQ(clone->TraceLevel(), 2);
  EXPECT_EQ(clone->Context(), &context);
  // Compare would also give 0 for a value less than one away, which is why Value is checked
  // separately above.
  EXPECT_EQ(clone->Compare(&number), 0);
}

TEST_F(NumberTest, TheClassConstants) {
  PeloNumber number = Number(1);
  EXPECT_EQ(number.GetTypeCode(), platform::FourCC("Wnum"));
  EXPECT_STREQ(number.GetTypeName(), "Number");
  EXPECT_STREQ(number.GetMessagePrefix(), "NUMBER::");
  EXPECT_EQ(number.GetParseDepth(), 1);
  EXPECT_EQ(number.GetStorage(), 4);
}

// Even another number is not copied: 1.5 stays although the source holds 8, and null is accepted.
TEST_F(NumberTest, SetFromObjectChangesNothing) {
  PeloNumber number = Number(1.5f);
  PeloNumber other = Number(8);
  number.SetFromObject(&other);
  number.SetFromObject(nullptr);
  EXPECT_EQ(number.Value(), 1.5f);
}

TEST_F(NumberTest, ANumberNeverWritesMessages) {
  // These numbers have no trace level of their own, so the context's level applies. Even a value
  // that can't be parsed is reported nowhere.
  context.messageReportLevel = 4;
  PeloNumber number = Number(1);
  PeloNumber other = Number(2);
  number.SetFromString("<Number><Value>abc</Value></Number>");
  number.SetFromString("<Number><Value>3</Value></Number>");
  number.Compare(&other);
  number.GetStorageText();
  number.GetStorage();
  number.Clone();
  EXPECT_TRUE(context.messages.Empty());
}

TEST_F(NumberTest, MakeNumberCarriesTheMovie) {
  component_testing::TestMovie movie;
  ObjectRef number = MakeNumber(&context, &movie, 6.25f);
  EXPECT_EQ(number->Movie(), &movie);
  EXPECT_EQ(As<PeloNumber>(number.get())->Value(), 6.25f);
  // The returned reference is the sole owner, so the number dies with it. The movie is declared
  // earlier and is therefore destroyed later.
  EXPECT_EQ(number->ReferenceCount(), 1);
}

}  // namespace
}  // namespace pelo
