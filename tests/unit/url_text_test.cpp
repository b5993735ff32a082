/*
 * Pins down how URL text is split, escaped and decoded, and how file URLs map to paths below a
 * files folder or a home folder and back. Most checks are tables: a case struct feeds a
 * value-parameterized fixture, whose single body calls one function on each row, so new behaviour
 * is usually covered by adding a row. Absence is carried as std::nullopt throughout and is
 * distinct from an empty string. The last tests tie the two directions together by turning paths
 * into URLs and reading them back.
 */
#include "net/url_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/file_paths.h"

namespace pelo {
namespace {

using namespace std::string_literals;
using url_text::Parts;

std::optional<std::string> None() { return std::nullopt; }

struct ParseCase {
  const char* text;
  Parts parts;
  const char* composed;  // the parts as one text again
};

class URLParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(URLParseTest, FindsEachPartAndComposesThemAgain) {
  const ParseCase& c = GetParam();
  const Parts parts = url_text::Parse(c.text);
  EXPECT_EQ(parts.scheme, c.parts.scheme);
  EXPECT_EQ(parts.authority, c.parts.authority);
  EXPECT_EQ(parts.path, c.parts.path);
  EXPECT_EQ(parts.file, c.parts.file);
  EXPECT_EQ(parts.query, c.parts.query);
  // Composes what Parse returned, not the expected parts, so a parsing mistake can show up here as
  // well as in the checks above.
  EXPECT_EQ(url_text::Compose(parts), c.composed);
}

// Parts in the order path, scheme, file, authority, query.
INSTANTIATE_TEST_SUITE_P(
    URLTexts, URLParseTest,
    ::testing::Values(
        ParseCase{"x://h/d/f.html?a=1", {"/d/", "x", "f.html", "h", "a=1"}, "x://h/d/f.html?a=1"},
        // Only the scheme is lowercased.
        ParseCase{"X://H/", {"/", "x", "", "H", None()}, "x://H/"},
        // The file follows the last '/' of the whole text, even inside the query.
        ParseCase{"x://h/cgi?a=1/2", {"/", "x", "2", "h", "a=1/2"}, "x://h/2?a=1/2"},
        ParseCase{"page.html", {None(), None(), "page.html", None(), None()}, "page.html"},
        // Without ':' nothing but the file, whatever it holds.
        ParseCase{"page.html?x=1", {None(), None(), "page.html?x=1", None(), None()}, "page.html?x=1"},
        ParseCase{"dir/page.html", {None(), None(), "page.html", None(), None()}, "page.html"},
        // The absolute form without "://": a scheme and a query, the file from the last '/'.
        ParseCase{"mailto:a@b?subject=hi", {None(), "mailto", "mailto:a@b?subject=hi", None(), "subject=hi"},
                  "mailto://mailto:a@b?subject=hi?subject=hi"},
        // The last '/' may be one of "://": the host is then the file as well.
        ParseCase{"http://host", {"", "http", "host", "host", None()}, "http://hosthost"},
        ParseCase{"http://host?q", {"", "http", "host", "host", "q"}, "http://hosthost?q"},
        ParseCase{"http://h/a/b/", {"/a/b/", "http", "", "h", None()}, "http://h/a/b/"},
        ParseCase{"http://h/?", {"/", "http", "", "h", ""}, "http://h/"},
        ParseCase{"1x://h/f", {None(), None(), "f", None(), None()}, "f"},
        ParseCase{"", {None(), None(), "", None(), None()}, ""}));

struct EscapeCase {
  // A std::string, not a C string, so that a NUL byte inside the text survives: "\0x"s holds two
  // bytes, where a const char* would end before the first.
  std::string text;
  const char* escaped;
};

class URLEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(URLEscapeTest, EscapesTheBytesOfTheRule) { EXPECT_EQ(url_text::Escape(GetParam().text), GetParam().escaped); }

// Bytes are escaped one at a time with uppercase digits, whatever characters they form: 0x80 and
// 0xFF become %80 and %FF. The reserved characters that give a URL its structure pass through,
// except those in the "<>#" row.
INSTANTIATE_TEST_SUITE_P(
    URLTexts, URLEscapeTest,
    ::testing::Values(EscapeCase{"a b.txt", "a%20b.txt"}, EscapeCase{"100%", "100%25"}, EscapeCase{"~", "%7E"},
                      // Escaping is never undone: an escape is escaped again.
                      EscapeCase{"a%20b", "a%2520b"},
                      EscapeCase{"<>#{}|\\^[]`", "%3C%3E%23%7B%7D%7C%5C%5E%5B%5D%60"},
                      EscapeCase{":/?&=@+;,$!*'()", ":/?&=@+;,$!*'()"},
                      EscapeCase{"\x01\x1F\x7F\x80\xFF"s, "%01%1F%7F%80%FF"}, EscapeCase{"\0x"s, "%00x"},
                      EscapeCase{"", ""}));

// In a path a bare '?' would start the query and cut the file name short, so EscapePath turns it
// into %3F. Escape leaves it, and the same input goes through both to show the difference.
TEST(EscapePathTest, EscapesTheQuestionMarkToo) {
  EXPECT_EQ(url_text::EscapePath("what?.txt"), "what%3F.txt");
  EXPECT_EQ(url_text::Escape("what?.txt"), "what?.txt");
}

struct DecodeCase {
  std::string text;
  // std::nullopt means the text was refused; an empty text decodes to an empty string instead.
  std::optional<std::string> decoded;
};

class PercentDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecodeTest, DecodesEscapesWithinTheText) { EXPECT_EQ(url_text::PercentDecode(GetParam().text), GetParam().decoded); }

// In "%%41" the first '%' is followed by "%4", which is not two hexadecimal digits, so it stays;
// the scan then moves on one byte and decodes "%41" to 'A'. The result is raw bytes: %E9 gives the
// single byte 0xE9, with no check that it is valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    URLTexts, PercentDecodeTest,
    ::testing::Values(DecodeCase{"a%20b", "a b"}, DecodeCase{"%7e%7E", "~~"}, DecodeCase{"%E9", "\xE9"},
                      // A '%' without two hexadecimal digits stays, and nothing past the end is read.
                      DecodeCase{"100%", "100%"}, DecodeCase{"%4", "%4"}, DecodeCase{"%zz", "%zz"},
                      DecodeCase{"%%41", "%A"}, DecodeCase{"%2", "%2"},
                      // No file name holds a NUL.
                      DecodeCase{"a%00b", std::nullopt}, DecodeCase{"a\0b"s, std::nullopt}, DecodeCase{"", ""}));

struct SchemeCase {
  const char* scheme;
  bool local;
};

class FileSchemeTest : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(FileSchemeTest, LooksAtTheFirstFourBytes) {
  EXPECT_EQ(url_text::IsFileScheme(GetParam().scheme), GetParam().local);
}

// Case is ignored and anything after the fourth byte does not count, so "files" passes, while
// "fil" is too short to match.
INSTANTIATE_TEST_SUITE_P(URLSchemes, FileSchemeTest,
                         ::testing::Values(SchemeCase{"file", true}, SchemeCase{"FILE", true}, SchemeCase{"files", true},
                                           SchemeCase{"fil", false}, SchemeCase{"http", false},
                                           SchemeCase{"", false}));

// File URLs and paths.

struct FileURLCase {
  const char* url;
  std::optional<std::string> path;
};

class FileURLTest : public ::testing::TestWithParam<FileURLCase> {};

TEST_P(FileURLTest, NamesAnItemBelowItsFolder) {
  const FileFolders folders{"/files", std::filesystem::path("/home/me")};
  std::optional<std::filesystem::path> path = FileURLToPath(GetParam().url, folders);
  std::optional<std::string> text;
  // Compared as text because path equality works by components and would let a doubled separator
  // such as "/files//a" pass as "/files/a".
  if (path) text = path->string();
  EXPECT_EQ(text, GetParam().path);
}

// Components are decoded first and then walked in order, so %7E and %2E%2E act like '~' and "..".
// A '~' means the home folder only while the walk is still at its start: in "/./a/../~/b" the ".."
// undoes "a", so '~' counts, but in "/a/~/b" it is an ordinary name. A host other than localhost
// becomes the first folder.
INSTANTIATE_TEST_SUITE_P(
    FileURLs, FileURLTest,
    ::testing::Values(FileURLCase{"file:///Disk/a%20b.txt", "/files/Disk/a b.txt"},
                      FileURLCase{"file://localhost/Disk/a%20b.txt", "/files/Disk/a b.txt"},
                      FileURLCase{"file://Disk/a.txt", "/files/Disk/a.txt"},
                      FileURLCase{"file:///Disk/Users/", "/files/Disk/Users"},
                      FileURLCase{"file:///a/./b/../c", "/files/a/c"},
                      FileURLCase{"file:///a//b", "/files/a/b"},
                      FileURLCase{"file:///", "/files"},
                      FileURLCase{"file:///%7E/notes.txt", "/home/me/notes.txt"},
                      FileURLCase{"file:///~", "/home/me"},
                      FileURLCase{"file:///a/~/b", "/files/a/~/b"},
                      FileURLCase{"file://///~/b", "/home/me/b"},
                      FileURLCase{"file:///./a/../~/b", "/home/me/b"},
                      FileURLCase{"file:///~/~/b", "/home/me/~/b"},
                      // Out of the folder a path starts in: refused, not clamped.
                      FileURLCase{"file:///../etc/passwd", std::nullopt},
                      FileURLCase{"file:///a/../../etc", std::nullopt},
                      FileURLCase{"file:///%2E%2E/etc", std::nullopt},
                      FileURLCase{"file:///~/../x", std::nullopt},
                      FileURLCase{"file:///a%00b", std::nullopt},
                      FileURLCase{"FILE:///a", std::nullopt},
                      FileURLCase{"http://h/a", std::nullopt}));

// A plain TEST can share the fixture's name because the parameterized suite is registered with its
// prefix, as FileURLs/FileURLTest.
TEST(FileURLTest, HomeWithoutAHomeFolderNamesNothing) {
  EXPECT_EQ(FileURLToPath("file:///~/a", {"/files", std::nullopt}), std::nullopt);
}

struct ItemCase {
  const char* item;
  bool folder;
  std::optional<std::string> url;
};

class ItemURLTest : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemURLTest, IsItsPathBelowTheFilesFolderEscaped) {
  EXPECT_EQ(PathToFileURL(GetParam().item, GetParam().folder, "/files"), GetParam().url);
}

// Dots are resolved before the folder check, so /files/a/../b is accepted as /files/b, while
// /files/../a is /a and lies outside. A first component '~' has no URL, since even as %7E it would
// read back as the home folder; deeper down it is harmless.
INSTANTIATE_TEST_SUITE_P(
    FileItems, ItemURLTest,
    ::testing::Values(ItemCase{"/files/Disk/Users", true, "file:///Disk/Users/"},
                      ItemCase{"/files/Disk/a b.txt", false, "file:///Disk/a%20b.txt"},
                      ItemCase{"/files/what?.txt", false, "file:///what%3F.txt"},
                      ItemCase{"/files/100%", false, "file:///100%25"},
                      ItemCase{"/files", true, "file:///"},
                      ItemCase{"/files/a/../b", false, "file:///b"},
                      ItemCase{"/elsewhere/a", false, std::nullopt},
                      ItemCase{"/files/~/a", false, std::nullopt},
                      ItemCase{"/files/a/~", false, "file:///a/%7E"},
                      ItemCase{"/files/../a", false, std::nullopt}));

// What a movie reads back from a file URL is the item it came from.
TEST(ItemURLTest, ReadsBackAsTheSameItem) {
  const FileFolders folders{"/files", std::nullopt};
  // Each name holds something that could be lost on the way: a space, a '%', a non-ASCII letter,
  // '#', or a '?' that would otherwise begin a query.
  for (const char* item : {"/files/a b/c%d.txt", "/files/é~[x]#y", "/files/what?.txt", "/files/dir"}) {
    std::optional<std::string> url = PathToFileURL(item, false, folders.files);
    // ASSERT rather than EXPECT, because the next line dereferences the URL; a failure ends the
    // test without trying the remaining items.
    ASSERT_TRUE(url) << item;
    EXPECT_EQ(FileURLToPath(*url, folders), std::filesystem::path(item)) << *url;
  }
}

// Works on the text alone: escapes stay as they are, leading ".." components are dropped with the
// rest, and a closing '/' leaves an empty name.
TEST(LastComponentTest, IsWhatFollowsTheLastSlash) {
  EXPECT_EQ(LastComponent("../../etc/passwd"), "passwd");
  EXPECT_EQ(LastComponent("a%20b.txt"), "a%20b.txt");
  EXPECT_EQ(LastComponent("dir/"), "");
}

}  // namespace
}  // namespace pelo
