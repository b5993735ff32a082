/*
 * Checks how script values turn into text, integers and floats. The first tests take the building
 * blocks one by one: quoting bytes, writing a float, cutting a double to an integer, narrowing it
 * to a float and reading the number a text starts with. The parameterized suite then asks one
 * value for all three forms, where the same rules of truncation, saturation and leading numbers
 * show again.
 */
#include "player/model/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "player/run/wired_action.h"

namespace pelo::player {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST(QuoteTextTest, EscapesWhatIsNotPlainPrintable) {
  struct Case {
    // A std::string and not a C string, so that a case can hold a zero byte; that case gives its
    // length for the same reason.
    std::string bytes;
    const char* quoted;
  };
  // The blank and the tilde are the first and last printable ASCII characters and stay as they
  // are. Bytes outside that range become \x and two lowercase hex digits, except for \r, \n and
  // \t, which keep their short forms.
  for (const Case& c : {
           Case{"", "\"\""},
           Case{"Hello, world!", "\"Hello, world!\""},
           Case{" ~", "\" ~\""},
           Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
           Case{"a\\b", "\"a\\\\b\""},
           Case{"\r\n\t", "\"\\r\\n\\t\""},
           Case{std::string("\0\x01\x1f", 3), "\"\\x00\\x01\\x1f\""},
           Case{"\x7f\x80\xe9\xff", "\"\\x7f\\x80\\xe9\\xff\""},
           Case{"\v\f", "\"\\x0b\\x0c\""},
       }) {
    EXPECT_EQ(QuoteText(c.bytes), c.quoted);
  }
}

TEST(FormatFloatTest, ShortestTextThatReadsBackAsTheSameFloat) {
  struct Case {
    float value;
    const char* text;
  };
  // The float nearest to 0.1 is not exactly 0.1, but "0.1" is enough to read it back. The sign of
  // a negative zero must survive, which a comparison of numbers would not notice, as 0 equals -0.
  for (const Case& c : {Case{0.0f, "0"}, Case{-0.0f, "-0"}, Case{3.0f, "3"}, Case{-1.0f, "-1"},
                        Case{0.1f, "0.1"}, Case{2.75f, "2.75"}, Case{16777216.0f, "16777216"},
                        Case{4294967296.0f, "4294967296"}, Case{1e20f, "1e+20"},
                        Case{1.17549435e-38f, "1.1754944e-38"}, Case{kInfinity, "inf"}}) {
    EXPECT_EQ(FormatFloat(c.value), c.text);
  }
  EXPECT_EQ(FormatFloat(std::nanf("")), "nan");
}

TEST(TruncateToInt32Test, TowardZeroAndSaturating) {
  struct Case {
    double value;
    int32_t result;
  };
  // The fraction goes first: 2147483647.9 still fits after truncation, while 2147483648.0 is the
  // first value that has to be held at the limit. Out of range, a plain cast is undefined in C++,
  // as it is for NaN, which gives 0 here.
  for (const Case& c : {Case{2.75, 2}, Case{-2.75, -2}, Case{0.999, 0}, Case{-0.999, 0},
                        Case{2147483647.9, INT32_MAX}, Case{2147483648.0, INT32_MAX}, Case{1e30, INT32_MAX},
                        Case{-2147483648.9, INT32_MIN}, Case{-2147483649.0, INT32_MIN},
                        Case{-1e30, INT32_MIN},
                        Case{std::numeric_limits<double>::infinity(), INT32_MAX},
                        Case{-std::numeric_limits<double>::infinity(), INT32_MIN},
                        Case{std::nan(""), 0}}) {
    EXPECT_EQ(TruncateToInt32(c.value), c.result) << c.value;
  }
}

TEST(NarrowToFloatTest, OverflowBecomesInfinity) {
  EXPECT_EQ(NarrowToFloat(0.1), 0.1f);
  EXPECT_EQ(NarrowToFloat(3.4028234663852886e38), std::numeric_limits<float>::max());
  EXPECT_EQ(NarrowToFloat(0x1.fffffefffffffp127), std::numeric_limits<float>::max());  // just below halfway
  // This is exactly halfway between the largest float and 2^128. Rounding a tie to even goes up,
  // out of range, so it becomes infinity, while the double just below it still gives the largest
  // float.
  EXPECT_EQ(NarrowToFloat(0x1.ffffffp127), kInfinity);
  EXPECT_EQ(NarrowToFloat(1e300), kInfinity);
  EXPECT_EQ(NarrowToFloat(-1e300), -kInfinity);
  EXPECT_TRUE(std::isnan(NarrowToFloat(std::nan(""))));
}

TEST(LeadingNumberTest, ReadsAsStrtodDoes) {
  struct Case {
    std::string text;
    double value;
  };
  // A sign must touch its digits, so "- 1" holds no number and gives 0. The last case stops at its
  // zero byte; its literal is in two pieces because "\034" would be read as a single octal escape.
  for (const Case& c : {Case{"", 0}, Case{"abc", 0}, Case{"42", 42}, Case{"  -7.5kg", -7.5}, Case{"+3", 3},
                        Case{"0x1F", 31}, Case{"1e3x", 1000}, Case{".5", 0.5}, Case{"- 1", 0},
                        Case{std::string("12\0" "34", 5), 12}}) {
    EXPECT_EQ(LeadingNumber(c.text), c.value) << c.text;
  }
  EXPECT_EQ(LeadingNumber("inf"), std::numeric_limits<double>::infinity());
}

// ---- a parameter asked for as another type ----

struct Conversion {
  Literal value;
  int32_t asInteger;
  float asFloat;
  const char* asText;
};

class ParameterConversionTest : public testing::TestWithParam<Conversion> {};

TEST_P(ParameterConversionTest, ConvertsAsTheControllerDoes) {
  const Conversion& c = GetParam();
  EXPECT_EQ(ParameterAsInteger(c.value), c.asInteger);
  EXPECT_EQ(ParameterAsFloat(c.value), c.asFloat);
  EXPECT_EQ(ParameterAsText(c.value), c.asText);
}

// Two cases show what gets lost: 16777217 needs 25 bits and a float has 24, so it becomes
// 16777216, and the text "1e40" is too large for both numeric types, giving INT32_MAX and
// infinity. Text asked for as text comes back unchanged, leading blank included.
INSTANTIATE_TEST_SUITE_P(
    Values, ParameterConversionTest,
    testing::Values(
        Conversion{int32_t{7}, 7, 7.0f, "7"},
        Conversion{int32_t{-1}, -1, -1.0f, "-1"},  // 0xFFFFFFFF in a script
        Conversion{int32_t{INT32_MIN}, INT32_MIN, -2147483648.0f, "-2147483648"},
        Conversion{int32_t{16777217}, 16777217, 16777216.0f, "16777217"},
        Conversion{2.75f, 2, 2.75f, "2.75"},
        Conversion{-2.75f, -2, -2.75f, "-2.75"},
        Conversion{0.1f, 0, 0.1f, "0.1"},
        Conversion{3.0f, 3, 3.0f, "3"},
        Conversion{1e10f, INT32_MAX, 1e10f, "1e+10"},
        Conversion{-1e10f, INT32_MIN, -1e10f, "-1e+10"},
        Conversion{std::string("12abc"), 12, 12.0f, "12abc"},
        Conversion{std::string(" -3.9"), -3, -3.9f, " -3.9"},
        Conversion{std::string("abc"), 0, 0.0f, "abc"},
        Conversion{std::string(""), 0, 0.0f, ""},
        Conversion{std::string("0x10"), 16, 16.0f, "0x10"},
        Conversion{std::string("1e40"), INT32_MAX, kInfinity, "1e40"},
        Conversion{std::string("99999999999"), INT32_MAX, 99999999999.0f, "99999999999"}));

}  // namespace
}  // namespace pelo::player
