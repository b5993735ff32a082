/*
 * Checks the services a PeloText offers beyond editing: exchange with the host's clipboard, URL
 * escaping and unescaping, key-based scrambling, and the trace messages some of these calls leave.
 * The tests build a text through MakeText, call the service, then compare the raw bytes and often
 * the selection, since a service may replace the bytes yet must leave the selection where the test
 * says. ClipboardTest puts a host into the shared context before the body runs, while tests on
 * plain TextTest rely on there being none. Escaping and scrambling are driven by case tables,
 * where an empty optional means the call must return false and change nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "collections/text.h"
#include "player/run/host.h"
#include "text_test_support.h"

namespace pelo {
namespace {

using namespace std::string_literals;
using testing_support::TextTest;

class ClipboardTest : public TextTest {
 protected:
  // The player's desktop, whose only service that matters here is the clipboard.
  std::ostringstream printed;
  // Members are initialised in declaration order, so printed must precede desktop, which takes it,
  // and desktop must precede board, which is obtained from it.
  player::PlayerHost desktop{player::HostFacts{}, 0, printed};
  player::PlayerClipboard& board = desktop.Clipboard();
  void SetUp() override { context.host = &desktop; }
};

// With no text on the clipboard the call is a no-op that keeps even the selection; a successful
// read resets the selection to 0..0.
TEST_F(ClipboardTest, ReadsTheClipboardOnlyWhenItHoldsText) {
  PeloText& text = MakeText("keep", 1, 3);
  EXPECT_FALSE(text.ClipboardHoldsText());
  text.SetFromClipboard();
  EXPECT_EQ(text.Bytes(), "keep");
  EXPECT_EQ(Selected(text), "1..3");

  // The s suffix keeps the embedded null, which a plain literal would end at, so this proves the
  // copy goes by length.
  board.PutText("from\0board"s);
  EXPECT_TRUE(text.ClipboardHoldsText());
  text.SetFromClipboard();
  EXPECT_EQ(text.Bytes(), "from\0board"s);
  EXPECT_EQ(Selected(text), "0..0");

  // Empty text still counts as text: it replaces the old contents instead of being ignored.
  board.PutText("");
  text.SetFromClipboard();
  EXPECT_EQ(text.Length(), 0);
}

TEST_F(ClipboardTest, PastingReplacesTheClipboard) {
  board.PutText("old");
  PeloText& text = MakeText("a\xff\0b"s, 2, 2);
  text.PasteToClipboard();
  EXPECT_EQ(board.Text(), "a\xff\0b"s);
  EXPECT_EQ(Selected(text), "2..2");
  // Pasting an empty text leaves the clipboard without text, rather than keeping the previous
  // bytes or holding an empty string.
  MakeText("").PasteToClipboard();
  EXPECT_EQ(board.Text(), std::nullopt);
}

TEST_F(ClipboardTest, TheClipboardsLinesAreCountedAfresh) {
  std::string lines, fewerLines;
  for (int n = 0; n < 2000; ++n) lines += "line\r";
  for (int n = 0; n < 1000; ++n) fewerLines += "two lines\r\n";
  PeloText& text = MakeText(lines);
  // The position lies far past the end and lands at the end. Asking for the line before the
  // replacement matters, because line positions remembered from the old text would then spoil the
  // second answer. The new text is longer (11000 bytes against 10000) but has half the lines, and
  // each \r\n counts as one break.
  text.SetInsertionPoint(INT32_MAX);
  EXPECT_EQ(text.GetCurrentLine(), 2000);
  board.PutText(fewerLines);
  text.SetFromClipboard();
  text.SetInsertionPoint(INT32_MAX);
  EXPECT_EQ(text.GetCurrentLine(), 1000);
}

TEST_F(TextTest, WithoutAHostThereIsNoClipboard) {
  PeloText& text = MakeText("abc");
  EXPECT_FALSE(text.ClipboardHoldsText());
  text.SetFromClipboard();
  text.PasteToClipboard();
  EXPECT_EQ(text.Bytes(), "abc");
}

// URL escapes.

struct EscapeCase {
  std::string text;
  std::optional<std::string> encoded;  // none: refused
};

class URLEncodeTest : public TextTest, public testing::WithParamInterface<EscapeCase> {};

// The selection stays 2..5 although escaping changes the length, as when "a b/c" grows from 5 to 9
// bytes.
TEST_P(URLEncodeTest, EscapesAllButLettersAndDigits) {
  const EscapeCase& c = GetParam();
  PeloText& text = MakeText(c.text, 2, 5);
  EXPECT_EQ(text.URLEncode(), c.encoded.has_value());
  EXPECT_EQ(text.Bytes(), c.encoded.value_or(c.text));
  EXPECT_EQ(Selected(text), "2..5");
}

INSTANTIATE_TEST_SUITE_P(All, URLEncodeTest,
                         testing::Values(EscapeCase{"a b/c", "a%20b%2Fc"},
                                         EscapeCase{"AZaz09", "AZaz09"},
                                         EscapeCase{"\0\xff\x7f"s, "%00%FF%7F"},
                                         EscapeCase{"+-._~%", "%2B%2D%2E%5F%7E%25"},
                                         EscapeCase{"", std::nullopt}));

class URLDecodeTest : public TextTest, public testing::WithParamInterface<EscapeCase> {};

// One bad escape refuses the whole text, so "%41%" stays as it is instead of becoming "A%".
// Decoding is a single pass: "%2541" gives "%41", not "A". The selection is not clamped either,
// staying 1..4 when "%41%62" shrinks to 2 bytes.
TEST_P(URLDecodeTest, DecodesEveryEscapeOrNone) {
  const EscapeCase& c = GetParam();
  PeloText& text = MakeText(c.text, 1, 4);
  EXPECT_EQ(text.URLDecode(), c.encoded.has_value());
  EXPECT_EQ(text.Bytes(), c.encoded.value_or(c.text));
  EXPECT_EQ(Selected(text), "1..4");
}

// Here `encoded` holds the decoded text.
INSTANTIATE_TEST_SUITE_P(All, URLDecodeTest,
                         testing::Values(EscapeCase{"a%20b%2Fc", "a b/c"},
                                         EscapeCase{"%41%62", "Ab"},
                                         EscapeCase{"%4a%4A%4b", "JJK"},
                                         EscapeCase{"a+b", "a+b"},
                                         EscapeCase{"%00%ff", "\0\xff"s},
                                         EscapeCase{"%2541", "%41"},
                                         EscapeCase{"plain", "plain"},
                                         EscapeCase{"", std::nullopt},
                                         EscapeCase{"abc%4", std::nullopt},
                                         EscapeCase{"%", std::nullopt},
                                         EscapeCase{"%41%", std::nullopt},
                                         EscapeCase{"%G1", std::nullopt},
                                         EscapeCase{"%1g", std::nullopt},
                                         EscapeCase{"100% sure", std::nullopt}));

// Scrambling.

struct ScrambleCase {
  // Becomes the test's name, so it must be unique within the table and hold only characters
  // GoogleTest accepts.
  const char* label;
  std::string text;
  // In the cases below, 2 adds the key read as a number, 3 adds the key's bytes in rotation, and 1
  // and 7 both XOR with 0x5A.
  int32_t method;
  const char* key;
  std::string scrambled;
};

class ScrambleTest : public TextTest, public testing::WithParamInterface<ScrambleCase> {};

TEST_P(ScrambleTest, DecryptUndoesEncrypt) {
  const ScrambleCase& c = GetParam();
  PeloText& text = MakeText(c.text, 1, 2);
  text.Encrypt(c.method, c.key);
  EXPECT_EQ(text.Bytes(), c.scrambled);
  text.Decrypt(c.method, c.key);
  EXPECT_EQ(text.Bytes(), c.text);
  EXPECT_EQ(Selected(text), "1..2");
}

// Sums keep only their low byte: 0xFF + 2 gives 0x01, and 0xF0 + 0x41 gives 0x31. A numeric key is
// read up to the first non-digit after leading spaces, so " 2 pears" is 2.
INSTANTIATE_TEST_SUITE_P(
    All, ScrambleTest,
    testing::Values(
        ScrambleCase{"AddNumber", "abc", 2, "3", "def"},
        ScrambleCase{"AddLowBitsOfNumber", "abc", 2, "300", "\x8d\x8e\x8f"},  // 300 & 0xFF = 44
        ScrambleCase{"AddNumberWraps", "\xfe\xff", 2, " 2 pears", "\x00\x01"s},
        ScrambleCase{"ZeroKeyChangesNothing", "abc", 2, "0", "abc"},
        ScrambleCase{"NegativeKeyChangesNothing", "abc", 2, "-5", "abc"},
        ScrambleCase{"WordKeyChangesNothing", "abc", 2, "five", "abc"},
        ScrambleCase{"MissingKeyChangesNothing", "abc", 2, nullptr, "abc"},
        // Keys beyond the 32-bit range read as its ends: the largest adds 0xFF.
        ScrambleCase{"HugeKeySaturates", "abc", 2, "99999999999", "\x60\x61\x62"},
        ScrambleCase{"HugeNegativeKeyChangesNothing", "abc", 2, "-99999999999", "abc"},
        ScrambleCase{"AddKeyBytes", "\x00\x00\x00"s, 3, "AB", "ABA"},
        ScrambleCase{"AddKeyBytesWraps", "\xf0\x10", 3, "\x41\xff", "\x31\x0f"},
        ScrambleCase{"EmptyKeyBytes", "abc", 3, nullptr, "abc"},
        ScrambleCase{"Constant", "\x00\x5a\xff"s, 1, nullptr, "\x5a\x00\xa5"s},
        ScrambleCase{"ConstantIgnoresKey", "ab", 7, "key", "\x3b\x38"},
        ScrambleCase{"EmptyText", "", 3, "AB", ""}),
    [](const testing::TestParamInfo<ScrambleCase>& info) { return std::string(info.param.label); });

// Encrypting twice restores the text because XOR with a fixed byte cancels itself. The check in
// between keeps an Encrypt that does nothing from passing.
TEST_F(TextTest, ConstantScramblingIsItsOwnInverse) {
  PeloText& text = MakeText("secret \xff\0"s);
  text.Encrypt(1, nullptr);
  EXPECT_NE(text.Bytes(), "secret \xff\0"s);
  text.Encrypt(1, nullptr);
  EXPECT_EQ(text.Bytes(), "secret \xff\0"s);
}

// Clipboard calls are traced even when there is no clipboard to reach, and each message ends in
// \r.
TEST_F(TextTest, ServicesAreTracedUnderTheirNames) {
  PeloText& text = MakeText("abc");
  context.messageReportLevel = 3;
  text.Print();
  text.Encrypt(1, nullptr);
  text.Decrypt(1, nullptr);
  text.URLEncode();  // untraced
  text.SetFromClipboard();
  text.PasteToClipboard();
  EXPECT_EQ(Messages(), "TEXT::Print\rTEXT::Encrypt\rTEXT::Decrypt\rTEXT::SetFromClipboard\rTEXT::PasteToClipboard\r");
}

}  // namespace
}  // namespace pelo
