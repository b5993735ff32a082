/*
 * Drives a shared cookie store through its public calls and checks the bytes it leaves in one
 * markup file that several stores or processes share. Tests place a file by hand or through a
 * store, act with StoreCookie, ReadCookie, Reload and Save, then compare the file with text built
 * by ContainerText and DocumentText, or ask a newly made store through ReadFresh. StoreCookie
 * changes memory; the file changes at Save or when the store is destroyed, so expectations about
 * bytes come after one of these. Later tests let two stores merge, put unreadable things where the
 * files belong, hold the lock, and fork children that save at once or are killed.
 */
#include "cookies/shared_cookie_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cookies/cookie_document.h"
#include "cookies/cookie_file_lock.h"
#include "player/run/host.h"

namespace pelo {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Lies above 2^31 on purpose: read as a signed 32-bit number it would be -694967296 and sort
// before a time such as 100, so a signed comparison anywhere in the store shows up in the pruning
// and merging tests.
constexpr uint32_t kNow = 3'600'000'000u;

// At this rate the 600 ticks between two looks at the file are ten seconds.
constexpr uint32_t kTicksPerSecond = 60;

// The player's clock, at tick 1000 and reading kNow there. A test may set the seconds
// it reads now without moving its ticks, as two processes' clocks disagree.
class StoreClock final : public player::VirtualClock {
 public:
  // Integer division gives 1000 / 60 = 16, so the clock starts at kNow - 16 and the 16 whole
  // seconds of tick 1000 bring it back to exactly kNow.
  StoreClock() : VirtualClock(kNow - 1000 / kTicksPerSecond) { SetNow(1000); }
  // Shifts the start rather than the tick. At tick 1000, SetSeconds(kNow + 1) makes the start kNow
  // + 1 - 16; the reload interval, which counts ticks, is not brought nearer by it.
  void SetSeconds(uint32_t seconds) {
    SetStartSeconds(seconds - static_cast<uint32_t>(Now() / kTicksPerSecond));
  }
};

// A file that cannot be opened gives an empty string, the same as an empty file, so a test for
// absence has to ask fs::exists instead.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Truncates and rewrites in place: an existing file keeps its inode, and its hard links see the
// new bytes. The stamp tests below depend on both.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One container of a cookie document as other hosts write it.
std::string ContainerText(std::string_view application, uint32_t writeTime, uint32_t readTime,
                          std::initializer_list<std::tuple<std::string_view, std::string_view, uint32_t>> cookies) {
  // The layout has to match the store's output byte for byte, because tests compare whole files
  // with it: write time, read time, then the cookies in the order given. Data goes in unescaped,
  // so callers pass it in its filed form, or broken on purpose as the hostile files do.
  std::string text = "<" + std::string(application) + ">\n<KRO_Cookie_WriteTime>" + std::to_string(writeTime) +
                     "</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>" + std::to_string(readTime) +
                     "</KRO_Cookie_ReadTime>\n";
  for (const auto& [name, data, time] : cookies) {
    text += "<" + std::string(name) + "><data>" + std::string(data) + "</data><KRO_Cookie_WriteTime>" +
            std::to_string(time) + "</KRO_Cookie_WriteTime></" + std::string(name) + ">\n";
  }
  return text + "</" + std::string(application) + ">\n";
}

// Puts nothing between the containers or around them; each ContainerText already ends with its own
// line feed, so containers are joined by plain concatenation.
std::string DocumentText(std::string_view containers) { return "<KRO_Cookies>" + std::string(containers) + "</KRO_Cookies>"; }

// Gives each test its own temporary tree and helpers to make stores on it. Stores that a test
// holds in local variables are destroyed, and so save, before the destructor here removes the
// tree.
class CookieStoreTest : public testing::Test {
 protected:
  CookieStoreTest() {
    // mkdtemp overwrites the six X's in this buffer with the name it made, which is why the
    // pattern is a mutable string and is read back afterwards.
    std::string pattern = (fs::temp_directory_path() / "pelo-cookies-XXXXXX").string();
    // A constructor cannot hold a fatal test assertion, and with no folder of its own the test has
    // nothing to work on, so the process ends here.
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    // Two levels below root and not created here. A store's first save has to make both, and a
    // test that places a file first goes through WriteFile, which makes them.
    folder = root / "config" / "Preferences";
  }
  ~CookieStoreTest() override {
    std::error_code ignored;
    // One test takes write permission off this folder. If it stopped before giving it back,
    // remove_all could not delete the entries inside, so the owner's rights are added again first.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
  }

  // The store goes on reading this clock after it is made: tests move the clock later and see the
  // new time in the cookies. The clock must therefore outlive the store.
  std::unique_ptr<SharedCookieStore> NewStore(StoreClock& storeClock) {
    return std::make_unique<SharedCookieStore>(storeClock, folder);
  }
  // Stores made this way share the fixture's clock. Tests in which two stores must disagree about
  // the time pass a clock of their own to the other overload.
  std::unique_ptr<SharedCookieStore> NewStore() { return NewStore(clock); }

  fs::path FilePath() const { return folder / SharedCookieStore::kFileName; }
  fs::path AsidePath(int number = 1) const { return SharedCookieStore::SetAsidePath(folder, number); }
  std::string FileText() const { return ReadBytes(FilePath()); }
  // Writes in place if the file exists, without the lock and without counting as a save, the way a
  // foreign host or a damaged disk would change it.
  void WriteFile(std::string_view bytes) {
    fs::create_directories(folder);
    WriteBytes(FilePath(), bytes);
  }

  // What a store that has never seen this folder finds in its file. Through the document,
  // because reading the cookie would move its read time and make the reader save.
  std::optional<std::string> ReadFresh(const char* application, const char* dataID) {
    // A separate clock, standing at tick 1000 and kNow, keeps the answer independent of how far
    // the test has moved its own.
    StoreClock otherClock;
    SharedCookieStore reader(otherClock, folder);
    reader.Reload();
    // Data goes through one more escaping and parsing on this path, so what comes back is the
    // filed form: a cookie filed from "one\ntwo" is returned as "one\rtwo".
    const auto containers = ParseCookieDocument(reader.WriteCookieDocument(application), application);
    // An application the store does not hold yields a document with no containers. That ends here
    // as nullopt, the same answer as for a container that lacks the cookie, whereas a cookie with
    // empty data gives an empty string.
    if (!containers || containers->empty()) return std::nullopt;
    for (const SCookie& cookie : containers->front().cookies) {
      if (cookie.name == dataID) return cookie.data;
    }
    return std::nullopt;
  }

  fs::path root;
  fs::path folder;
  StoreClock clock;
};

// ---- The document --------------------------------------------------------------------

// How data is written into the document: ampersands always escaped, markup kept only
// when it reads back as text, line feeds filed as carriage returns; wherever the bytes
// to escape lie, next to each other or far apart.
TEST(CookieDocumentTest, DataIsEscapedWhereverItsSpecialBytesLie) {
  // Long enough to put the ampersand, the line feed and the less-than sign of the last case
  // 100,000 bytes apart, where an escaper that handles text in pieces has to carry on correctly
  // over long plain stretches.
  const std::string run(100000, 'y');
  struct Case {
    std::string data;
    std::string written;
  };
  // Three rules meet here. "<a>x</a>" stays markup, while "a<b" becomes "a&lt;b" because its tag
  // does not close; "<a>&</a>" keeps its tags and still has its ampersand escaped; and CR LF
  // shrinks to one CR, so "a\r\nb" is written a byte shorter than it was stored.
  for (const Case& c : {
           Case{"", ""},
           Case{"plain", "plain"},
           Case{"&a&", "&amp;a&amp;"},
           Case{"&&", "&amp;&amp;"},
           Case{"a\nb", "a\rb"},
           Case{"a\r\nb", "a\rb"},
           Case{"\n\n", "\r\r"},
           Case{"<a>x</a>", "<a>x</a>"},
           Case{"a<b", "a&lt;b"},
           Case{"<&\n", "&lt;&amp;\r"},
           Case{"<a>&</a>\n", "<a>&amp;</a>\r"},
           Case{"&" + run + "\n" + run + "<", "&amp;" + run + "\r" + run + "&lt;"},
       }) {
    // Text already in the string must survive, since the function appends to a document under
    // construction rather than returning a new string.
    std::string document = "before ";
    AppendCookieData(document, c.data);
    // The message quotes the first 20 bytes of the data, enough to recognise the case without the
    // long runs.
    EXPECT_EQ(document, "before " + c.written) << testing::PrintToString(c.data.substr(0, 20));
  }
}

TEST_F(CookieStoreTest, FirstSaveCreatesTheFolderAndOneContainerWithEqualTimes) {
  auto store = NewStore();
  store->StoreCookie("Game", "score", "12");
  // Storing touches memory alone; even the folder waits for the save.
  EXPECT_FALSE(fs::exists(folder));
  store->Save();
  // A container created by a store takes that moment as its read time too, although nobody has
  // read it yet.
  EXPECT_EQ(FileText(), DocumentText(ContainerText("Game", kNow, kNow, {{"score", "12", kNow}})));
}

TEST_F(CookieStoreTest, DocumentKeepsArrivalOrderLineFeedsAndTimes) {
  auto store = NewStore();
  store->StoreCookie("Zeta", "b", "first");
  clock.SetSeconds(kNow + 1);
  store->StoreCookie("Alpha", "x", "<Number><Value>1.500000</Value></Number>");
  clock.SetSeconds(kNow + 2);
  store->StoreCookie("Zeta", "a", "second");
  clock.SetSeconds(kNow + 3);
  store->StoreCookie("Zeta", "b", "replaced");
  store->Save();

  // Replacing "b" leaves it in first place and moves its own time and the container's write time
  // to kNow + 3. The read time stays at kNow, when Zeta was created, because storing does not
  // count as reading.
  const std::string zeta = ContainerText("Zeta", kNow + 3, kNow, {{"b", "replaced", kNow + 3}, {"a", "second", kNow + 2}});
  const std::string alpha = ContainerText("Alpha", kNow + 1, kNow + 1, {{"x", "<Number><Value>1.500000</Value></Number>", kNow + 1}});
  EXPECT_EQ(FileText(), DocumentText(zeta + alpha));
  // A null application asks for all containers, which is the very text of the file; a name asks
  // for one container, and an unknown name gives the bare root element.
  EXPECT_EQ(store->WriteCookieDocument(nullptr), FileText());
  EXPECT_EQ(store->WriteCookieDocument("Alpha"), DocumentText(alpha));
  EXPECT_EQ(store->WriteCookieDocument("Missing"), "<KRO_Cookies></KRO_Cookies>");
}

TEST_F(CookieStoreTest, OperationsThatChangeNothingWriteNothing) {
  auto store = NewStore();
  EXPECT_EQ(store->ReadCookie("Game", "score"), std::nullopt);
  EXPECT_EQ(store->GetCookieWriteTime("Game", nullptr), 0u);
  // Taking over a container from a document is not by itself a reason to save: the Save that
  // follows creates no file.
  EXPECT_TRUE(store->ReadCookieDocument(DocumentText(ContainerText("Game", 5, 5, {{"score", "1", 5}})), "Game"));
  store->Save();
  EXPECT_FALSE(fs::exists(FilePath()));

  store->StoreCookie("Game", "score", "2");
  store->Save();
  // With nothing left to save, the second Save must not replace the file even with equal bytes, so
  // the test compares modification times and not contents.
  const auto written = fs::last_write_time(FilePath());
  EXPECT_EQ(store->GetCookieWriteTime("Game", "score"), kNow);
  store->Save();
  EXPECT_EQ(fs::last_write_time(FilePath()), written);
}

TEST_F(CookieStoreTest, ReadingACookieMovesOnlyItsContainersReadTime) {
  WriteFile(DocumentText(ContainerText("Game", 100, 200, {{"score", "7", 90}})));
  auto store = NewStore();
  // The read moves the read time from 200 to kNow and gives Save something to write. The
  // container's write time 100 and the cookie's 90 come through untouched, which they would not if
  // reading counted as a change of the container.
  EXPECT_EQ(store->ReadCookie("Game", "score"), "7");
  store->Save();
  EXPECT_EQ(FileText(), DocumentText(ContainerText("Game", 100, kNow, {{"score", "7", 90}})));
}

// One question to GetCookieWriteTime and its answer, where 0 stands for nothing found.
struct WriteTimeCase {
  const char* application;
  const char* dataID;
  uint32_t expected;
};

TEST_F(CookieStoreTest, WriteTimeOfCookieOrContainer) {
  WriteFile(DocumentText(ContainerText("Game", 100, 200, {{"score", "7", 90}})));
  auto store = NewStore();
  // A null or empty data ID asks for the container's own time, 100, rather than the cookie's 90. A
  // null application, an unknown one or an unknown cookie answers 0, the value a caller must read
  // as "no such cookie".
  const WriteTimeCase cases[] = {
      {"Game", "score", 90}, {"Game", nullptr, 100}, {"Game", "", 100}, {"Game", "level", 0},
      {"Other", "score", 0}, {"Other", nullptr, 0},  {nullptr, "score", 0},
  };
  for (const WriteTimeCase& c : cases) {
    EXPECT_EQ(store->GetCookieWriteTime(c.application, c.dataID), c.expected)
        << (c.application ? c.application : "null") << "/" << (c.dataID ? c.dataID : "null");
  }
  store->Save();  // asking for times is no read
  EXPECT_EQ(FileText(), DocumentText(ContainerText("Game", 100, 200, {{"score", "7", 90}})));
}

// ---- What cannot be written ----------------------------------------------------------

struct RefusedCase {
  const char* label;
  const char* application;
  const char* dataID;
  CookieError error;  // a missing or empty ID stores nothing, as it always did, and says nothing
};

TEST_F(CookieStoreTest, RefusesOnlyIDsThatAreNoElementNamesAndKeepsTheRest) {
  const RefusedCase cases[] = {
      {"NoApplication", nullptr, "a", CookieError::kNone},
      {"NoDataID", "Game", nullptr, CookieError::kNone},
      {"EmptyApplication", "", "a", CookieError::kNone},
      {"EmptyDataID", "Game", "", CookieError::kNone},
      {"BlankInApplication", "My Game", "a", CookieError::kBadCookies},
      {"MarkupInApplication", "Game<1>", "a", CookieError::kBadCookies},
      {"SlashInDataID", "Game", "a/b", CookieError::kBadCookies},
      {"AmpersandInDataID", "Game", "a&b", CookieError::kBadCookies},
      {"NonAsciiDataID", "Game", "caf\xc3\xa9", CookieError::kBadCookies},
      {"DataIDIsTheWriteTime", "Game", "KRO_Cookie_WriteTime", CookieError::kBadCookies},
      {"DataIDIsTheReadTime", "Game", "KRO_Cookie_ReadTime", CookieError::kBadCookies},
  };
  auto store = NewStore();
  // A neighbour that is stored and saved first. Each refused call must leave this document as it
  // stands, in memory and on disk.
  store->StoreCookie("Game", "a", "kept");
  store->Save();
  const std::string before = FileText();
  for (const RefusedCase& c : cases) {
    EXPECT_EQ(store->StoreCookie(c.application, c.dataID, "1"), c.error) << c.label;
    EXPECT_EQ(store->WriteCookieDocument(nullptr), before) << c.label;
    // A refusal is reported by StoreCookie alone. Save has nothing new to write afterwards and
    // reports no error of its own.
    EXPECT_EQ(store->Save(), CookieError::kNone) << c.label;
    EXPECT_EQ(FileText(), before) << c.label;
  }
  EXPECT_EQ(store->ReadCookie("Game", "a"), "kept");
}

TEST(CookieIDs, NameBytesAreWritable) {
  // In ASCII the six characters from '[' to '`' lie between 'Z' and 'a', and this ID uses all of
  // them, so the accepted letters are the whole run from 'A' to 'z'. The IDs refused below touch
  // its edges: '{' follows 'z' directly and '@' comes directly before 'A'.
  EXPECT_TRUE(IsWritableApplicationID("A-z.0_9[\\]^`"));
  EXPECT_TRUE(IsWritableApplicationID("KRO_Cookie_WriteTime"));  // a container may be named so
  EXPECT_TRUE(IsWritableDataID("data"));
  EXPECT_FALSE(IsWritableDataID("a{b}"));
  EXPECT_FALSE(IsWritableApplicationID("@home"));
}

// ---- Data round trips ----------------------------------------------------------------

struct DataCase {
  const char* label;
  std::string data;
  bool writtenAsItIs;  // as other hosts have always written it
  // What the file gives back when not the data itself: every line end, a line feed alone
  // or a CR LF pair, as one carriage return, as the storage text reads line ends.
  std::optional<std::string> filed = std::nullopt;
};

// Nested(2) is "<a><a>core</a></a>". The table uses a depth of 20,000, at which a reader that
// called itself once per level would need as many stack frames.
std::string Nested(size_t depth) {
  std::string text;
  for (size_t k = 0; k < depth; ++k) text += "<a>";
  text += "core";
  for (size_t k = 0; k < depth; ++k) text += "</a>";
  return text;
}

// Markup is kept when its tags balance, and names are not compared: "<a></b>" stays as it is. An
// ampersand is escaped even inside balanced markup, so "EscapedInside" is not written verbatim.
// Empty forms, comments and declarations are escaped, since read as markup they would not come
// back as the same text.
const DataCase kDataCases[] = {
    {"Number", "12", true},
    {"Empty", "", true},
    {"StorageText", "<Point><Left>3</Left><Top>-4</Top></Point>", true},
    {"ListWithReturns", "<List>\r<Object><Number><Value>1.000000</Value></Number></Object>\r</List>", true},
    {"BalancedOtherNames", "<a></b>", true},
    {"DeeplyNested", Nested(20000), true},
    {"GreaterThan", "a > b", true},
    {"Returns", "\r\r", true},
    {"EscapedInside", "<Dictionary><Item><Key>a&lt;b</Key></Item></Dictionary>", false},
    {"Ampersand", "fish & chips", false},
    {"EntityText", "&amp;", false},
    {"ClosingDataTag", "</data>", false},
    {"LessThan", "a<b", false},
    {"LoneLessThanAtEnd", "a<", false},
    {"StrayClosingTag", "x</y>", false},
    {"EmptyForm", "<x/>", false},
    {"Comment", "<!-- note -->", false},
    {"Declaration", "<?xml version=\"1.0\"?>", false},
    {"UnclosedElement", "<Point><Left>3</Left>", false},
    {"NulAndHighBytes", "a\0b\xff\xfe<"s, false},
    {"LineFeed", "one\ntwo", false, "one\rtwo"},
    {"LineFeedsOnly", "\n\n", false, "\r\r"},
    {"LineFeedFirst", "\nx", false, "\rx"},
    {"ReturnLineFeed", "one\r\ntwo\r\n", false, "one\rtwo\r"},
    {"LineFeedAfterAPair", "a\r\nb\nc", false, "a\rb\rc"},
    {"ReturnReturnLineFeed", "a\r\r\nb", false, "a\r\rb"},
    {"ListWithLineFeeds", "<List>\n<Object><Number><Value>1.000000</Value></Number></Object>\n</List>", false,
     "<List>\r<Object><Number><Value>1.000000</Value></Number></Object>\r</List>"},
    {"LineFeedBesideEscapes", "a&\n<", false, "a&\r<"},
};

class CookieDataTest : public CookieStoreTest, public testing::WithParamInterface<DataCase> {};

// Checks three places in turn: the store that took the data, the file it wrote, and a store that
// received the file's text as a document. The first still holds the exact bytes; the other two see
// line ends as the file has them.
TEST_P(CookieDataTest, ReadsBackAsStoredThroughFileAndTrackDocument) {
  const DataCase& c = GetParam();
  const std::string filed = c.filed.value_or(c.data);
  {
    auto store = NewStore();
    ASSERT_EQ(store->StoreCookie("Game", "value", c.data), CookieError::kNone);
    // A second cookie behind the tested one. If data such as "</data>" or an unclosed element
    // leaked into the surrounding markup, this cookie would be lost or changed.
    store->StoreCookie("Game", "after", "next");
    EXPECT_EQ(store->ReadCookie("Game", "value"), c.data);
    EXPECT_EQ(store->Save(), CookieError::kNone);
    EXPECT_EQ(store->ReadCookie("Game", "value"), c.data);  // the same store still holds the bytes
    // The held size counts the written form, after escaping and with line ends folded, not the
    // bytes passed in. The budget and trimming rules rest on this equality with the file's size.
    EXPECT_EQ(store->HeldSize(), FileText().size());
  }
  // Read once the store of the block above is gone, so a save made by its destructor would be
  // included.
  const std::string written = FileText();
  // Looks for the raw data directly between its tags: found means written verbatim, not found
  // means something was escaped or a line end was changed.
  EXPECT_EQ(written.find("<data>" + c.data + "</data>") != std::string::npos, c.writtenAsItIs);
  EXPECT_EQ(ReadFresh("Game", "value"), filed);
  EXPECT_EQ(ReadFresh("Game", "after"), "next");

  StoreClock trackClock;
  // This folder holds no cookie file, so whatever the store answers has come from the document
  // handed to it.
  SharedCookieStore fromTrack(trackClock, root / "elsewhere");
  EXPECT_TRUE(fromTrack.ReadCookieDocument(written, "Game"));
  // What the file gives back is written as it was read.
  EXPECT_EQ(fromTrack.WriteCookieDocument(nullptr), written);
  EXPECT_EQ(fromTrack.ReadCookie("Game", "value"), filed);
}

// The test framework allows only letters, digits and underscores in a parameter's name, which is
// why labels contain no blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Data, CookieDataTest, testing::ValuesIn(kDataCases),
                         [](const testing::TestParamInfo<DataCase>& info) { return info.param.label; });

TEST_F(CookieStoreTest, FilesOfOtherHostsReadAsTheyAlwaysDid) {
  // Raw markup in data, an entity that other hosts' writers never escaped, CR LF line ends.
  WriteFile("<?xml version=\"1.0\"?>\r\n<KRO_Cookies><Game>\r\n<KRO_Cookie_WriteTime>100</KRO_Cookie_WriteTime>\r\n"
            "<KRO_Cookie_ReadTime>200</KRO_Cookie_ReadTime>\r\n"
            "<pos><data><Point><Left>3</Left><Top>-4</Top></Point></data><KRO_Cookie_WriteTime>90</KRO_Cookie_WriteTime></pos>\r\n"
            "<name><data>Tom &amp; Jerry</data><KRO_Cookie_WriteTime>91</KRO_Cookie_WriteTime></name>\r\n"
            "</Game>\r\n</KRO_Cookies>");
  auto store = NewStore();
  EXPECT_EQ(store->ReadCookie("Game", "pos"), "<Point><Left>3</Left><Top>-4</Top></Point>");
  EXPECT_EQ(store->ReadCookie("Game", "name"), "Tom & Jerry");
  // The read of "pos" above has moved the container's read time to kNow, yet both write times are
  // still those from the file.
  EXPECT_EQ(store->GetCookieWriteTime("Game", "pos"), 90u);
  EXPECT_EQ(store->GetCookieWriteTime("Game", nullptr), 100u);
}

// ---- Reading documents ---------------------------------------------------------------

TEST_F(CookieStoreTest, ReadingKeepsOnlyCookiesWithDataAndContainersWithCookies) {
  WriteFile(DocumentText(
      "<Empty>\n<KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime>\n<nodata><KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime></nodata>\n</Empty>\n"
      "<Game>\n<KRO_Cookie_WriteTime>6</KRO_Cookie_WriteTime>\n"
      "<lost></lost>\n<kept><data/></kept>\n<twice><data>first</data></twice>\n<twice><data>second</data></twice>\n"
      "</Game>\n"));
  auto store = NewStore();
  store->ReloadIfStale();
  // "Empty" disappears because its one cookie has no data element, and "lost" for the same reason.
  // "<data/>" counts as data, though empty. Of the two cookies named "twice" the first stays, and
  // times that are missing in the file read as 0.
  EXPECT_EQ(store->WriteCookieDocument(nullptr),
            DocumentText(ContainerText("Game", 6, 0, {{"kept", "", 0}, {"twice", "first", 0}})));
}

struct TimeCase {
  const char* text;
  std::optional<uint32_t> expected;
};

TEST(CookieTime, ReadsAsTheLongUnsignedFormatDoes) {
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit, so "12abc" is 12. "-1" wraps round to 4294967295, while 4294967296 is held at that
  // maximum instead of wrapping to 0. Text without digits gives no value, which differs from a
  // time of 0.
  const TimeCase cases[] = {
      {"42", 42u},          {" \t42", 42u},       {"+7", 7u},           {"12abc", 12u},
      {"-1", 4294967295u},  {"4294967295", 4294967295u},                {"4294967296", 4294967295u},
      {"99999999999999999999999", 4294967295u},   {"", std::nullopt},   {"abc", std::nullopt},
      {"-", std::nullopt},  {"0", 0u},
  };
  for (const TimeCase& c : cases) EXPECT_EQ(ReadCookieTime(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(CookieStoreTest, TrackDocumentReplacesTheContainerWhateverItsTimes) {
  auto store = NewStore();
  store->StoreCookie("Game", "score", "new");
  store->StoreCookie("Other", "x", "1");
  // Both containers carry time 1, far older than the kNow of those in the store, so a comparison
  // of times would reject them. "Other" is included to show that reading for "Game" leaves it
  // alone.
  const std::string track = DocumentText(ContainerText("Other", 1, 1, {{"y", "from track", 1}}) +
                                         ContainerText("Game", 1, 1, {{"level", "old", 1}}));
  EXPECT_TRUE(store->ReadCookieDocument(track, "Game"));
  // The container is replaced as a whole, not merged cookie by cookie: "score" is gone although
  // the document says nothing about it.
  EXPECT_EQ(store->ReadCookie("Game", "score"), std::nullopt);
  EXPECT_EQ(store->ReadCookie("Game", "level"), "old");
  EXPECT_EQ(store->ReadCookie("Other", "y"), std::nullopt);
  EXPECT_EQ(store->ReadCookie("Other", "x"), "1");
  // A document that does not parse, and a sound one without the wanted application, both return
  // false and leave the container already held in place.
  EXPECT_FALSE(store->ReadCookieDocument("<KRO_Cookies><Game>", "Game"));
  EXPECT_FALSE(store->ReadCookieDocument(track, "Missing"));
  EXPECT_EQ(store->ReadCookie("Game", "level"), "old");
}

// ---- Reloading -----------------------------------------------------------------------

struct StaleCase {
  const char* label;
  uint32_t firstTick;
  uint32_t laterTick;
  bool reloads;
};

TEST_F(CookieStoreTest, LooksAtTheFileAtMostOncePer600Ticks) {
  // The distance has to exceed 600: 1600 - 1000 is not enough, 1601 - 1000 is. Ticks are
  // subtracted unsigned, so the count goes on across the wrap: from 0xFFFFFF00 to 0x100 are 512
  // ticks and to 0x159 are 601. A plain comparison of the two ticks would get these last cases
  // wrong.
  const StaleCase cases[] = {
      {"SameTick", 1000, 1000, false},
      {"TenSeconds", 1000, 1600, false},
      {"JustOver", 1000, 1601, true},
      {"AcrossWrapWithin", 0xFFFFFF00u, 0x100, false},
      {"AcrossWrapOver", 0xFFFFFF00u, 0x159, true},
  };
  for (const StaleCase& c : cases) {
    fs::remove_all(folder);
    // Separate from the fixture's clock, which the loop sets to the case's ticks; the writer's
    // time stands still throughout.
    StoreClock writerClock;
    auto writer = NewStore(writerClock);
    writer->StoreCookie("Game", "score", "1");
    writer->Save();

    // Must come before the reader's first access, whose tick starts the interval.
    clock.SetNow(c.firstTick);
    auto reader = NewStore();
    EXPECT_EQ(reader->ReadCookie("Game", "score"), "1") << c.label;
    writer->StoreCookie("Game", "score", "2");
    writer->Save();
    clock.SetNow(c.laterTick);
    EXPECT_EQ(reader->ReadCookie("Game", "score"), c.reloads ? "2" : "1") << c.label;
    reader.reset();  // its save of the read time must not undo the writer's cookie
    EXPECT_EQ(ReadFresh("Game", "score"), "2") << c.label;
  }
}

TEST_F(CookieStoreTest, BeforeTheFileExistsEveryAccessLooksAgain) {
  auto reader = NewStore();
  // Finding no file does not start the interval: the clock stays at one tick in this test, and the
  // second read still finds what the writer has saved meanwhile.
  EXPECT_EQ(reader->ReadCookie("Game", "score"), std::nullopt);
  StoreClock writerClock;
  auto writer = NewStore(writerClock);
  writer->StoreCookie("Game", "score", "1");
  writer->Save();
  EXPECT_EQ(reader->ReadCookie("Game", "score"), "1");
}

TEST_F(CookieStoreTest, ReloadSaysWhetherTheStoreChanged) {
  StoreClock writerClock;
  auto writer = NewStore(writerClock);
  auto reader = NewStore();
  // False means the look changed nothing, here for want of a file and further down because the
  // file is the one already read. A caller can thus tell whether cookies it holds may be out of
  // date.
  EXPECT_FALSE(reader->Reload());
  writer->StoreCookie("Game", "score", "1");
  writer->Save();
  EXPECT_TRUE(reader->Reload());
  EXPECT_FALSE(reader->Reload());
  writer->StoreCookie("Game", "level", "3");
  writer->Save();
  EXPECT_TRUE(reader->Reload());
  EXPECT_EQ(reader->ReadCookie("Game", "level"), "3");
}

// A rewrite of the file that an earlier reader must notice, though its second-resolution
// time may not have moved.
struct RewriteCase {
  const char* label;
  // Receives the file and the text to leave in it, and must keep all of the stamp but the one part
  // its label names.
  std::function<void(const fs::path& file, const std::string& text)> rewrite;
};

void SetModified(const fs::path& file, timespec when) {
  // The first entry is the access time and the second the modification time. Both get the same
  // value, down to the nanosecond.
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Returns the full timespec, because the seconds alone could not show the one-nanosecond change
// made in the first case below.
timespec ModifiedOf(const fs::path& file) {
  struct stat status;
  ::stat(file.c_str(), &status);
  return status.st_mtim;
}

TEST_F(CookieStoreTest, AnyChangeOfTheFilesStampIsAChange) {
  // Inode, size and modification time each differ alone in one case, so a store that left one of
  // them out of its comparison would miss that rewrite.
  const RewriteCase cases[] = {
      {"SameSizeInPlaceWithinTheSecond",
       [](const fs::path& file, const std::string& text) {
         timespec before = ModifiedOf(file);
         WriteBytes(file, text);
         // Moves the time by a single nanosecond inside the same second. A value of 0 goes up to
         // 1, because going down would make the field negative and utimensat would refuse it.
         before.tv_nsec = before.tv_nsec == 0 ? 1 : before.tv_nsec - 1;
         SetModified(file, before);
       }},
      {"SameSizeAndTimeNewFile",
       [](const fs::path& file, const std::string& text) {
         const timespec before = ModifiedOf(file);
         const fs::path replacement = file.string() + ".other";
         // Old and new file exist side by side until the rename, so they must have different
         // inodes; the rename keeps the new one's.
         WriteBytes(replacement, text);
         fs::rename(replacement, file);
         SetModified(file, before);
       }},
      {"OtherSizeSameTimeInPlace",
       [](const fs::path& file, const std::string& text) {
         const timespec before = ModifiedOf(file);
         // The extra line feed behind the root element changes the size by one byte and leaves the
         // document valid, so the reader still has to find score 2 in it.
         WriteBytes(file, text + "\n");
         SetModified(file, before);
       }},
  };
  for (const RewriteCase& c : cases) {
    // The two versions differ in one digit of the data and so have equal length, which the
    // same-size cases need.
    const std::string old = DocumentText(ContainerText("Game", kNow, kNow, {{"score", "1", kNow}}));
    const std::string rewritten = DocumentText(ContainerText("Game", kNow, kNow, {{"score", "2", kNow}}));
    WriteFile(old);
    auto reader = NewStore();
    EXPECT_EQ(reader->ReadCookie("Game", "score"), "1") << c.label;
    c.rewrite(FilePath(), rewritten);
    EXPECT_TRUE(reader->Reload()) << c.label;
    EXPECT_EQ(reader->ReadCookie("Game", "score"), "2") << c.label;
  }
}

// A save by another store can leave a file whose stamp equals an older version's: the
// inode number freed by one save is reused by the next within one tick of the file clock,
// at the same size. Here the old inode is kept alive and handed back on purpose.
TEST_F(CookieStoreTest, SaveCountTellsApartAFileWhoseStampRepeats) {
  WriteFile(DocumentText(ContainerText("Game", kNow, kNow, {{"score", "1", kNow}})));
  auto reader = NewStore();
  // Makes the reader load the file without moving a read time, so it has nothing to save yet and
  // remembers exactly this version's stamp.
  EXPECT_EQ(reader->GetCookieWriteTime("Game", "score"), kNow);
  const timespec readVersion = ModifiedOf(FilePath());
  const fs::path oldInode = folder / "old inode";
  // A second name keeps the inode in existence while the writer's save puts another file in its
  // place.
  fs::create_hard_link(FilePath(), oldInode);

  StoreClock writerClock;
  auto writer = NewStore(writerClock);
  writer->StoreCookie("Game", "score", "2");
  writer->Save();
  // Written in place, so the old inode now carries the writer's cookie at the same length: "2" for
  // "1", with equal times. With the time set back and the rename done, inode, size and time are
  // those the reader remembers, over different contents.
  WriteBytes(oldInode, FileText());
  SetModified(oldInode, readVersion);
  fs::rename(oldInode, FilePath());

  // Gives the reader something to save. Trusting the stamp alone, it would keep its own Game
  // container and write score 1 over the 2.
  reader->StoreCookie("Other", "a", "1");
  reader->Save();
  EXPECT_EQ(ReadFresh("Game", "score"), "2");
  EXPECT_EQ(ReadFresh("Other", "a"), "1");
}

// ---- Two stores on one folder --------------------------------------------------------

class TwoStoresTest : public CookieStoreTest {
 protected:
  TwoStoresTest() {
    StoreClock setupClock;
    SharedCookieStore setup(setupClock, folder);
    setup.StoreCookie("Game", "score", "0");
    setup.StoreCookie("Game", "level", "0");
    setup.StoreCookie("Prefs", "sound", "on");
    setup.Save();
    first = NewStore(firstClock);
    second = NewStore(secondClock);
    EXPECT_EQ(first->ReadCookie("Game", "score"), "0");
    EXPECT_EQ(second->ReadCookie("Game", "score"), "0");
  }

  // Declared before the stores, so they are destroyed after them: a store may still save in its
  // destructor, and that save needs its clock.
  StoreClock firstClock;
  StoreClock secondClock;
  std::unique_ptr<SharedCookieStore> first;
  std::unique_ptr<SharedCookieStore> second;
};

TEST_F(TwoStoresTest, UnchangedContainerTakesTheFilesVersionWithinTheSameSecond) {
  first->StoreCookie("Game", "score", "1");
  first->Save();
  // The second store has only read Game, and its copy carries the same write time as the first
  // store's new version. Taking equal times to mean equal contents would put the old score back.
  second->Save();  // saves its read: reloads first
  EXPECT_EQ(second->ReadCookie("Game", "score"), "1");
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
}

TEST_F(TwoStoresTest, ChangedContainerWinsThoughItsWriteTimeIsEarlier) {
  firstClock.SetSeconds(kNow + 100);
  first->StoreCookie("Game", "score", "first");
  first->Save();
  second->StoreCookie("Game", "score", "second");
  // The second store's clock is 100 seconds behind, so its change bears the earlier time. It wins
  // because it was made after that store's last look, and the container keeps the later write
  // time, kNow + 100, so that it does not go backwards.
  second->Save();
  EXPECT_EQ(ReadFresh("Game", "score"), "second");
  EXPECT_EQ(second->GetCookieWriteTime("Game", nullptr), kNow + 100);
}

TEST_F(TwoStoresTest, CookiesOfBothStoresInOneContainerSurvive) {
  first->StoreCookie("Game", "score", "9");
  second->StoreCookie("Game", "level", "4");
  second->StoreCookie("Game", "bonus", "2");
  first->Save();
  // This save reads the first store's version and adds its own two cookies to it. The container is
  // merged cookie by cookie, so "score" comes from the file while "level" and "bonus" come from
  // memory.
  second->Save();
  // With nothing changed since its last save, the first store must not write its view of Game,
  // which lacks "bonus", over the merged file.
  first->Save();
  EXPECT_EQ(ReadFresh("Game", "score"), "9");
  EXPECT_EQ(ReadFresh("Game", "level"), "4");
  EXPECT_EQ(ReadFresh("Game", "bonus"), "2");
  EXPECT_EQ(first->ReadCookie("Game", "bonus"), std::nullopt);  // its last look predates the save
  first->Reload();
  EXPECT_EQ(first->ReadCookie("Game", "bonus"), "2");
}

TEST_F(TwoStoresTest, AReadTimeThatMovedIsNoChangeButStays) {
  secondClock.SetSeconds(kNow + 50);
  EXPECT_EQ(second->ReadCookie("Game", "level"), "0");
  firstClock.SetSeconds(kNow + 10);
  first->StoreCookie("Game", "level", "5");
  first->Save();
  second->Save();
  // The file's version of Game arrives in the second store as a newer container does.
  EXPECT_EQ(FileText(), DocumentText(ContainerText("Prefs", kNow, kNow, {{"sound", "on", kNow}}) +
                                     ContainerText("Game", kNow + 10, kNow + 50,
                                                   {{"score", "0", kNow}, {"level", "5", kNow + 10}})));
}

TEST_F(TwoStoresTest, NewContainersOfEitherStoreAreKept) {
  first->StoreCookie("FirstOnly", "a", "1");
  second->StoreCookie("SecondOnly", "b", "2");
  second->Save();
  // The first store has not seen SecondOnly, which is in the file by now, and must take it over
  // instead of writing just what it holds.
  first->Save();
  EXPECT_EQ(ReadFresh("FirstOnly", "a"), "1");
  EXPECT_EQ(ReadFresh("SecondOnly", "b"), "2");
  EXPECT_EQ(ReadFresh("Prefs", "sound"), "on");
}

TEST_F(TwoStoresTest, TrackContainerWinsOverTheFilesAtTheNextSave) {
  first->StoreCookie("Game", "score", "from first");
  first->Save();
  EXPECT_TRUE(second->ReadCookieDocument(DocumentText(ContainerText("Game", 1, 1, {{"level", "from track", 1}})), "Game"));
  // A container read from a document does not cause a save by itself, so this change gives Save
  // something to write. Game then goes out with it and replaces the file's version whole, the
  // first store's "score" included.
  second->StoreCookie("Prefs", "sound", "off");
  second->Save();
  EXPECT_EQ(ReadFresh("Game", "level"), "from track");
  EXPECT_EQ(ReadFresh("Game", "score"), std::nullopt);
  EXPECT_EQ(ReadFresh("Prefs", "sound"), "off");
}

TEST_F(CookieStoreTest, DestructionSaves) {
  // The store is a temporary that dies at the end of this statement, so its save is complete
  // before the next line reads the file.
  NewStore()->StoreCookie("Game", "score", "3");
  EXPECT_EQ(ReadFresh("Game", "score"), "3");
}

// ---- Trimming ------------------------------------------------------------------------

struct AgedContainer {
  std::string name;
  uint32_t writeTime;
  uint32_t readTime;
  std::string data;
};

std::string AgedText(const AgedContainer& c) {
  return ContainerText(c.name, c.writeTime, c.readTime, {{"cookie", c.data, c.writeTime}});
}

// Keeps the order of the vector as file order, which decides between containers of equal age.
std::string AgedDocument(const std::vector<AgedContainer>& containers) {
  std::string text;
  for (const AgedContainer& c : containers) text += AgedText(c);
  return DocumentText(text);
}

// Files just over the trim size: many large containers, and many small ones whose markup
// and times take more than their IDs and data.
struct LargeFileCase {
  const char* label;
  int containers;
  size_t dataSize;
};

// The test framework finds this function through the type's namespace and prints the label in
// place of the raw bytes of the struct.
void PrintTo(const LargeFileCase& c, std::ostream* out) { *out << c.label; }

class LargeFileTest : public CookieStoreTest, public testing::WithParamInterface<LargeFileCase> {};

// Works out the expected remainder with a slow, plain method and compares it with the store's
// result, in memory and then in the file.
TEST_P(LargeFileTest, LosesItsOldestContainersUntilItFitsAndIsRewritten) {
  const LargeFileCase& c = GetParam();
  std::vector<AgedContainer> aged;
  // A fixed seed, and an engine whose sequence the language standard fixes, give the same file in
  // every run.
  std::mt19937 random(7);
  for (int k = 0; k < c.containers; ++k) {
    const uint32_t time = 1000 + random() % 400;  // many equal times: ties go by file order
    // About one container in five was read before it was written. The earlier of its two times is
    // "time" in either case, so a store that judged by one of them alone would choose others.
    const bool readBeforeWritten = random() % 5 == 0;
    aged.push_back({"App" + std::to_string(k), readBeforeWritten ? time + 500 : time, readBeforeWritten ? time : time + 500,
                    std::string(c.dataSize + random() % (c.dataSize / 8 + 1), 'd')});
  }
  const std::string text = AgedDocument(aged);
  WriteFile(text);
  // Without this check a larger trim size would let the test pass with nothing removed.
  ASSERT_GT(text.size(), SharedCookieStore::kTrimSize);

  // The oldest first, picked one at a time, each with all its text, until the rest fits.
  std::vector<AgedContainer> remaining = aged;
  uint64_t size = text.size();
  while (size > SharedCookieStore::kTrimSize) {
    // min_element returns the first of several equal elements, which gives exactly the rule that
    // ties go in file order.
    auto oldest = std::min_element(remaining.begin(), remaining.end(), [](const AgedContainer& a, const AgedContainer& b) {
      return std::min(a.writeTime, a.readTime) < std::min(b.writeTime, b.readTime);
    });
    // Counts the container's whole text, tags and times included. The root element's own tags stay
    // in the size, as they stay in the file.
    size -= AgedText(*oldest).size();
    remaining.erase(oldest);
  }
  const std::string expected = AgedDocument(remaining);

  auto store = NewStore();
  EXPECT_TRUE(store->Reload());
  EXPECT_EQ(store->WriteCookieDocument(nullptr), expected);
  EXPECT_EQ(store->HeldSize(), expected.size());
  // Trimming at the reload counts as a change: nothing was stored, and yet this save has to shrink
  // the file.
  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(FileText(), expected);
}

// A container here takes about 200 bytes around its data. That is little beside 900 bytes and most
// of the total beside 28, so a store that counted only IDs and data would stop trimming too early
// in the second case.
const LargeFileCase kLargeFileCases[] = {
    {"LargeContainers", 1100, 900},
    {"ManySmallContainers", 4500, 28},
};

INSTANTIATE_TEST_SUITE_P(Files, LargeFileTest, testing::ValuesIn(kLargeFileCases),
                         [](const testing::TestParamInfo<LargeFileCase>& info) { return info.param.label; });

// Which containers a file just over the trim size keeps: the oldest go first, a
// container's age being the earlier of its write and read times, compared unsigned; of
// equally old ones the first in the file; and no more go than the rest needs to fit.
struct PruneCase {
  const char* label;
  std::vector<AgedContainer> containers;  // in file order
  std::vector<std::string> kept;          // in file order
};

// The data's content does not matter, only its length, which sets how much room the removal of
// this container frees.
AgedContainer Aged(const char* name, uint32_t writeTime, uint32_t readTime, size_t dataSize) {
  return {name, writeTime, readTime, std::string(dataSize, 'd')};
}

TEST_F(CookieStoreTest, PruningOrder) {
  // In the first five cases two containers of 400,000 bytes fit and three do not, so exactly one
  // goes. "AsManyAsNeeded" starts near 1,150,000; without A it is still near 1,050,000, so B goes
  // too and leaves about 900,000. "NoMoreThanNeeded" drops from about 1,024,000 to 994,000 with A
  // alone, and B stays. "TimesCompareUnsigned" would lose A if kNow were compared as a negative
  // number.
  const PruneCase cases[] = {
      {"ReadBeforeWritten",
       {Aged("A", 500, 100, 400'000), Aged("B", 200, 300, 400'000), Aged("C", 900, 900, 400'000)},
       {"B", "C"}},
      {"WrittenBeforeRead",
       {Aged("A", 100, 800, 400'000), Aged("B", 300, 300, 400'000), Aged("C", 900, 900, 400'000)},
       {"B", "C"}},
      {"TiesGoInFileOrder",
       {Aged("A", 200, 700, 400'000), Aged("B", 700, 200, 400'000), Aged("C", 900, 900, 400'000)},
       {"B", "C"}},
      {"TimesCompareUnsigned",
       {Aged("A", kNow, kNow, 400'000), Aged("B", 100, 100, 400'000), Aged("C", kNow + 1, kNow + 1, 400'000)},
       {"A", "C"}},
      {"OldestThatIsNotFirst",
       {Aged("A", 900, 900, 400'000), Aged("B", 600, 600, 400'000), Aged("C", 300, 300, 400'000)},
       {"A", "B"}},
      {"AsManyAsNeeded",
       {Aged("A", 100, 100, 100'000), Aged("B", 200, 200, 150'000), Aged("C", 300, 300, 400'000),
        Aged("D", 400, 400, 500'000)},
       {"C", "D"}},
      {"NoMoreThanNeeded",
       {Aged("A", 100, 100, 30'000), Aged("B", 200, 200, 497'000), Aged("C", 300, 300, 497'000)},
       {"B", "C"}},
  };
  for (const PruneCase& c : cases) {
    fs::remove_all(folder);
    const std::string text = AgedDocument(c.containers);
    ASSERT_GT(text.size(), SharedCookieStore::kTrimSize) << c.label;
    WriteFile(text);
    auto store = NewStore();
    store->Reload();
    // The store's contents are read back through the document, since its containers cannot be
    // listed directly; the null application asks for all of them.
    const auto containers = ParseCookieDocument(store->WriteCookieDocument(nullptr), nullptr);
    ASSERT_TRUE(containers) << c.label;
    std::vector<std::string> kept;
    for (const SCookieContainer& container : *containers) kept.push_back(container.name);
    EXPECT_EQ(kept, c.kept) << c.label;
    EXPECT_LE(store->HeldSize(), SharedCookieStore::kTrimSize) << c.label;
  }
}

// ---- The store's budget --------------------------------------------------------------

TEST_F(CookieStoreTest, ACookiePastTheBudgetIsRefusedAndTheStoreKeepsWhatItHeld) {
  auto store = NewStore();
  ASSERT_EQ(store->StoreCookie("Small", "a", "1"), CookieError::kNone);
  EXPECT_EQ(store->HeldSize(), store->WriteCookieDocument(nullptr).size());
  // What a container of one cookie takes besides its data.
  const size_t markup = ContainerText("Huge", kNow, kNow, {{"blob", "", kNow}}).size();
  const size_t room = SharedCookieStore::kMemoryBudget - store->HeldSize() - markup;
  const std::string before = store->WriteCookieDocument(nullptr);

  // One byte more than fits. The refusal must leave no trace, not even an empty container named
  // Huge.
  EXPECT_EQ(store->StoreCookie("Huge", "blob", std::string(room + 1, 'x')), CookieError::kNotEnoughMemory);
  EXPECT_EQ(store->WriteCookieDocument(nullptr), before);
  EXPECT_EQ(store->ReadCookie("Huge", "blob"), std::nullopt);

  ASSERT_EQ(store->StoreCookie("Huge", "blob", std::string(room, 'x')), CookieError::kNone);
  EXPECT_EQ(store->HeldSize(), SharedCookieStore::kMemoryBudget);
  EXPECT_EQ(store->StoreCookie("Small", "b", "1"), CookieError::kNotEnoughMemory);  // no more room
  // Replacing "1" by "22" adds a single byte, and that is refused in a full store; the old value
  // then has to be still there.
  EXPECT_EQ(store->StoreCookie("Small", "a", "22"), CookieError::kNotEnoughMemory);
  EXPECT_EQ(store->ReadCookie("Small", "a"), "1");
  // Replacing is judged by the size afterwards, so shorter data is accepted even with no room
  // left.
  EXPECT_EQ(store->StoreCookie("Small", "a", ""), CookieError::kNone);  // a store may always shrink
  EXPECT_EQ(store->HeldSize(), store->WriteCookieDocument(nullptr).size());

  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(fs::file_size(FilePath()), store->HeldSize());
  // A store filled to its budget must write a file that a later look still accepts, so the budget
  // may not exceed the largest size that is read.
  EXPECT_LE(fs::file_size(FilePath()), SharedCookieStore::kMaxFileSize);
}

// Other processes' containers arrive whatever the budget says; what takes the store past
// it at a reload goes again, the oldest first, so that the next save can write it all.
TEST_F(CookieStoreTest, WhatAReloadBringsPastTheBudgetIsPruned) {
  auto store = NewStore();
  // Leaves 300,000 bytes of the budget, less than the 500,000 that "Older" is about to bring.
  const std::string mine(SharedCookieStore::kMemoryBudget - 300'000, 'm');
  ASSERT_EQ(store->StoreCookie("Mine", "blob", mine), CookieError::kNone);
  {
    StoreClock writerClock;
    // Makes both of the writer's containers 100 seconds older than Mine. They are equally old
    // between themselves, so Older goes first by file order; once it is gone the rest fits, and
    // Small stays.
    writerClock.SetSeconds(kNow - 100);
    SharedCookieStore writer(writerClock, folder);
    writer.StoreCookie("Older", "a", std::string(500'000, 'o'));
    writer.StoreCookie("Small", "a", "1");
  }
  // The writer's block has ended, so its destructor has saved and there is a file to find.
  EXPECT_TRUE(store->Reload());
  EXPECT_LE(store->HeldSize(), SharedCookieStore::kMemoryBudget);
  EXPECT_EQ(store->HeldSize(), store->WriteCookieDocument(nullptr).size());
  EXPECT_EQ(store->ReadCookie("Older", "a"), std::nullopt);
  EXPECT_EQ(store->ReadCookie("Small", "a"), "1");
  EXPECT_EQ(store->ReadCookie("Mine", "blob"), mine);
}

// ---- Hostile files and folders -------------------------------------------------------

struct HostileCase {
  const char* label;
  std::function<void(const fs::path& file)> make;
  bool keptAside;  // a file that no store reads stays whole beside the new one
};

// The sound document that several of the damaged files are cut from. Its application "Old" is what
// the test asks for afterwards, so a store that accepted part of a damaged file would give itself
// away.
const std::string kValid = DocumentText(ContainerText("Old", 5, 5, {{"a", "<Point><Left>3</Left></Point>", 5}}));

const HostileCase kHostileCases[] = {
    {"Empty", [](const fs::path& file) { WriteBytes(file, ""); }, false},
    {"Truncated", [](const fs::path& file) { WriteBytes(file, kValid.substr(0, kValid.size() - 20)); }, true},
    {"CutInsideData", [](const fs::path& file) { WriteBytes(file, kValid.substr(0, kValid.find("<Left>") + 3)); }, true},
    {"Binary",
     [](const fs::path& file) {
       std::mt19937 random(3);
       std::string bytes(200'000, '\0');
       for (char& byte : bytes) byte = static_cast<char>(random());
       WriteBytes(file, bytes);
     },
     true},
    {"UnescapedClosingDataTag",
     [](const fs::path& file) { WriteBytes(file, DocumentText(ContainerText("Old", 5, 5, {{"a", "</data>", 5}}))); }, true},
    {"DeeplyNestedElements",
     [](const fs::path& file) {
       std::string text;
       // A million and a half bytes of tags that open and do not close, to try a parser's use of
       // the stack as well as its checks.
       for (int k = 0; k < 500'000; ++k) text += "<a>";
       WriteBytes(file, text);
     },
     true},
    {"HundredMegabytes",
     [](const fs::path& file) {
       WriteBytes(file, kValid);
       // Growing a file this way fills it with zero bytes, so it starts with a sound document and
       // is refused for what follows or for its size.
       fs::resize_file(file, 100u << 20);
     },
     true},
    {"Directory", [](const fs::path& file) { fs::create_directory(file); }, true},
    {"Pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, true},
};

class HostileFileTest : public CookieStoreTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFileTest, ReadsNothingThenSavesBesideIt) {
  const HostileCase& c = GetParam();
  fs::create_directories(folder);
  c.make(FilePath());
  struct stat hostile;
  ASSERT_EQ(::lstat(FilePath().c_str(), &hostile), 0);
  // Contents are compared for regular files under a mebibyte only. Reading the pipe would block,
  // and the hundred-megabyte file is sufficiently identified by inode and size.
  const bool small = S_ISREG(hostile.st_mode) && hostile.st_size < (1 << 20);
  const std::string hostileBytes = small ? ReadBytes(FilePath()) : "";

  auto store = NewStore();
  EXPECT_EQ(store->ReadCookie("Old", "a"), std::nullopt);
  EXPECT_FALSE(store->Reload());
  store->StoreCookie("Game", "score", "1");
  store->Save();
  EXPECT_EQ(ReadFresh("Game", "score"), "1");

  struct stat aside;
  EXPECT_EQ(::lstat(AsidePath().c_str(), &aside) == 0, c.keptAside);
  if (c.keptAside) {
    // An equal inode shows that the thing itself was renamed, not copied; for the pipe and the
    // directory a copy of bytes would not even make sense.
    EXPECT_EQ(aside.st_ino, hostile.st_ino);
    EXPECT_EQ(aside.st_size, hostile.st_size);
    if (small) {
      EXPECT_EQ(ReadBytes(AsidePath()), hostileBytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(kHostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.label; });

TEST_F(CookieStoreTest, FolderThatCannotBeMadeKeepsTheCookiesForTheNextSave) {
  fs::create_directories(folder.parent_path());
  // A regular file where the folder belongs makes creating the folder impossible. The save must
  // report that, leave the file alone and keep the cookie as unsaved, so that it succeeds once the
  // obstacle is gone.
  WriteBytes(folder, "a file where the folder should be");
  auto store = NewStore();
  store->StoreCookie("Game", "score", "1");
  EXPECT_EQ(store->Save(), CookieError::kFileUnwritable);
  EXPECT_TRUE(fs::is_regular_file(folder));
  fs::remove(folder);
  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
}

TEST_F(CookieStoreTest, FolderThatCannotBeWrittenLeavesTheFileAsItWas) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  WriteFile(kValid);
  // Read and search permission stay, so the existing file can be loaded, but no entry can be
  // created or renamed in the folder.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  auto store = NewStore();
  store->StoreCookie("Game", "score", "1");
  EXPECT_EQ(store->Save(), CookieError::kFileUnwritable);
  EXPECT_EQ(FileText(), kValid);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
}

// Runs body in a child process and returns its exit status; the child never returns
// into the test framework.
int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and buffered output inherited from the parent. The body has
  // returned by then, so stores local to it have been destroyed and have made their last save.
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  // Death by a signal is reported as 128 plus its number, so it cannot pass for success: an alarm,
  // signal 14, gives 142.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(CookieStoreTest, FullDiskLeavesTheOldFileWhole) {
  {
    auto store = NewStore();
    store->StoreCookie("Game", "score", "1");
  }
  const std::string before = FileText();
  const int status = RunInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Files of this process may grow to 65,536 bytes and no further, less than the 200,000 stored
    // below. With SIGXFSZ ignored, writing past that fails with an error, as on a full disk,
    // instead of ending the process. A child takes the limit because a lowered hard limit cannot
    // be raised again without privilege.
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    StoreClock childClock;
    SharedCookieStore store(childClock, folder);
    store.StoreCookie("Game", "blob", std::string(200'000, 'x'));
    const bool refused = store.Save() == CookieError::kFileUnwritable;
    const bool whole = ReadBytes(FilePath()) == before;
    // The half-written new file has to be removed after the failure, or it would go on taking up
    // the space that was short.
    const bool noLeftover = !fs::exists(folder / SharedCookieStore::kNewFileName);
    // Still unsaved: the destructor tries again, and fails the same way.
    return refused && whole && noLeftover ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(FileText(), before);
}

// The cookie file cannot be opened for as long as this lives, as when a host runs out of
// descriptors or access for a moment. The superuser opens anything, so a child process
// of the superuser takes another user's identity for the while; anyone else takes the
// file's permissions away.
class ReadDenied {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit ReadDenied(const fs::path& file) : file_(file) {
    if (::geteuid() == 0) {
      // Only the effective user changes, so the process keeps the right to return to user 0 in the
      // destructor. This also affects the whole process, a reason to use it inside a child.
      superuser_ = ::seteuid(kNobody) == 0;
    } else {
      fs::permissions(file_, fs::perms::none);
    }
  }
  ~ReadDenied() {
    if (superuser_) {
      (void)!::seteuid(0);
    } else {
      // Restores read and write for the owner, whatever was there before, so a test sets exactly
      // these permissions first.
      fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  // What the other user needs: to reach the folder and to make the lock file in it.
  static void OpenTheWayTo(const fs::path& root, const fs::path& folder) {
    // Walks from the folder's parent up to and including root: for root/config/Preferences these
    // are config and root. Execute permission lets another user pass through them without listing
    // them.
    for (fs::path level = folder.parent_path(); level != root.parent_path(); level = level.parent_path()) {
      fs::permissions(level, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    }
    // The folder itself needs write permission for everyone, because the lock file and the new
    // cookie file are created there under the other identity.
    fs::permissions(folder, fs::perms::all);
  }

 private:
  fs::path file_;
  bool superuser_ = false;
};

// What a failed check in a child process gives back: each check its own bit.
class ChildChecks {
 public:
  void operator()(bool held) {
    // If the third check alone fails, the status is 1 << 2 = 4, so the number printed by the
    // parent names the checks that failed. An exit status carries eight bits, which limits a child
    // to eight checks.
    if (!held) failed_ |= 1 << count_;
    ++count_;
  }
  int Status() const { return failed_; }

 private:
  int failed_ = 0;
  int count_ = 0;
};

// The file cannot be opened at the store's first look. It is another host's, with no
// lock file beside it, so that the count of saves tells nothing and only what the store
// made of that look tells versions apart. The save reads it again: when it can, it
// merges; when it still cannot, it leaves the file as it is and keeps its cookies.
// Nothing is set aside either way.
struct PassingFailureCase {
  const char* label;
  bool deniedAtTheFirstSave;
  CookieError firstSave;
};

TEST_F(CookieStoreTest, AFileThatCannotBeReadNowIsReadAgainAtTheSave) {
  const PassingFailureCase cases[] = {
      {"ReadAtTheSave", false, CookieError::kNone},
      {"StillUnreadableAtTheSave", true, CookieError::kFileUnreadable},
  };
  const std::string theirs = DocumentText(ContainerText("Other", 5, 5, {{"a", "theirs", 5}}));
  for (const PassingFailureCase& c : cases) {
    fs::remove_all(folder);
    WriteFile(theirs);
    // The permissions ReadDenied will put back, and ones that shut out the other user when the
    // superuser runs the test.
    fs::permissions(FilePath(), fs::perms::owner_read | fs::perms::owner_write);
    ReadDenied::OpenTheWayTo(root, folder);
    const int status = RunInChild([&] {
      ChildChecks check;
      StoreClock childClock;
      SharedCookieStore store(childClock, folder);
      {
        const ReadDenied denied(FilePath());
        // The store's first look falls inside this block and fails. The cookie is taken all the
        // same, and the file's cookies are simply not there yet.
        check(store.StoreCookie("Game", "score", "1") == CookieError::kNone);
        check(store.ReadCookie("Other", "a") == std::nullopt);
      }
      {
        // An optional lets the denial last through the save in one case and be absent in the
        // other, with the same code for both.
        std::optional<ReadDenied> denied;
        if (c.deniedAtTheFirstSave) denied.emplace(FilePath());
        check(store.Save() == c.firstSave);
      }
      // Merging was impossible because the file could not be read, so writing would have lost the
      // other host's cookie.
      if (c.firstSave != CookieError::kNone) check(ReadBytes(FilePath()) == theirs);
      // In the second case this is the first save that can read the file, and it has to bring both
      // sides together; in the first case it has nothing left to do.
      check(store.Save() == CookieError::kNone);
      check(store.ReadCookie("Other", "a") == "theirs");
      return check.Status();
    });
    EXPECT_EQ(status, 0) << c.label;
    EXPECT_EQ(ReadFresh("Other", "a"), "theirs") << c.label;
    EXPECT_EQ(ReadFresh("Game", "score"), "1") << c.label;
    EXPECT_FALSE(fs::exists(AsidePath())) << c.label;
  }
}

// No damaged file is written over: each is kept under the next number, and at the bound
// only the newest copy gives way, so the first damaged files stay.
TEST_F(CookieStoreTest, EveryDamagedFileIsKeptAsideTheFirstOnesLongest) {
  constexpr int kCopies = SharedCookieStore::kMaxSetAsideCopies;
  // Numbered contents show afterwards which round each copy came from.
  const auto damaged = [](int k) { return "damaged " + std::to_string(k) + " <"; };
  auto store = NewStore();
  for (int k = 1; k <= kCopies + 3; ++k) {
    // Overwrites the sound file of the round before, so the store meets a new damaged file at
    // every save.
    WriteFile(damaged(k));
    store->StoreCookie("Game", "round", std::to_string(k));
    ASSERT_EQ(store->Save(), CookieError::kNone) << k;
    EXPECT_EQ(ReadFresh("Game", "round"), std::to_string(k)) << k;
  }
  // The first rounds fill the numbers 1 up to the bound in order. The three rounds beyond it
  // replace the last number each time, so it ends with the newest damage while lower numbers keep
  // their first contents.
  for (int n = 1; n < kCopies; ++n) EXPECT_EQ(ReadBytes(AsidePath(n)), damaged(n)) << n;
  EXPECT_EQ(ReadBytes(AsidePath(kCopies)), damaged(kCopies + 3));
  EXPECT_FALSE(fs::exists(AsidePath(kCopies + 1)));
  EXPECT_FALSE(fs::exists(AsidePath(0)));
}

TEST_F(CookieStoreTest, ACopyThatCannotBeRemovedAtTheBoundLeavesTheDamagedFile) {
  constexpr int kCopies = SharedCookieStore::kMaxSetAsideCopies;
  fs::create_directories(folder);
  for (int n = 1; n < kCopies; ++n) WriteBytes(AsidePath(n), "earlier");
  // A folder with something in it can be neither unlinked nor replaced by a rename, so the last
  // number cannot be freed.
  fs::create_directories(AsidePath(kCopies) / "not empty");
  WriteFile("damaged <");
  auto store = NewStore();
  store->StoreCookie("Game", "score", "1");
  // With no place to put the damaged file, saving would mean writing over it. The save is refused
  // instead, and the cookie waits until the folder has been removed.
  EXPECT_EQ(store->Save(), CookieError::kFileUnwritable);
  EXPECT_EQ(FileText(), "damaged <");
  fs::remove_all(AsidePath(kCopies));
  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(ReadBytes(AsidePath(kCopies)), "damaged <");
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
}

// ---- The lock file -------------------------------------------------------------------

// What may stand where the lock file goes. Nothing outside the folder is ever written,
// followed or made, and no look at the lock file waits.
struct LockFileCase {
  const char* label;
  std::function<void(const fs::path& lock, const fs::path& outside)> make;
  CookieError saved;
};

// Opening the lock path carelessly would write through the links into "outside", create the
// ".made" file behind the dangling link, or wait on the pipe. These entries still end in a
// successful save; a folder cannot serve as a lock file, and there the save is refused.
const LockFileCase kLockFileCases[] = {
    {"None", [](const fs::path&, const fs::path&) {}, CookieError::kNone},
    {"PlainFile", [](const fs::path& lock, const fs::path&) { WriteBytes(lock, "00000000000000000007\n"); },
     CookieError::kNone},
    {"LinkToAFileOutside", [](const fs::path& lock, const fs::path& outside) { fs::create_symlink(outside, lock); },
     CookieError::kNone},
    {"LinkToNothing",
     [](const fs::path& lock, const fs::path& outside) { fs::create_symlink(outside.string() + ".made", lock); },
     CookieError::kNone},
    {"HardLinkToAFileOutside", [](const fs::path& lock, const fs::path& outside) { fs::create_hard_link(outside, lock); },
     CookieError::kNone},
    {"Pipe", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
     CookieError::kNone},
    {"Folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }, CookieError::kFileUnwritable},
};

void PrintTo(const LockFileCase& c, std::ostream* out) { *out << c.label; }

class LockFileTest : public CookieStoreTest, public testing::WithParamInterface<LockFileCase> {};

TEST_P(LockFileTest, IsAPlainFileOfTheFolderOrRefused) {
  const LockFileCase& c = GetParam();
  const fs::path lock = folder / SharedCookieStore::kLockFileName;
  const fs::path outside = root / "outside";
  const std::string outsideBytes = "another program's file, 21 bytes and more";
  WriteFile(kValid);
  WriteBytes(outside, outsideBytes);
  c.make(lock, outside);

  const int status = RunInChild([&] {
    ::alarm(30);  // a look that waits for ever fails the test instead of hanging it
    ChildChecks check;
    StoreClock childClock;
    SharedCookieStore store(childClock, folder);
    // Reading the cookies works whatever stands in the lock file's place; only saving depends on
    // it.
    check(store.ReadCookie("Old", "a") == "<Point><Left>3</Left></Point>");
    store.StoreCookie("Game", "score", "1");
    // Where this save is refused, the store tries again when the body ends and fails alike, so the
    // parent finds no score in the file.
    check(store.Save() == c.saved);
    store.Reload();
    return check.Status();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadBytes(outside), outsideBytes);
  EXPECT_FALSE(fs::exists(outside.string() + ".made"));
  EXPECT_EQ(ReadFresh("Game", "score"), c.saved == CookieError::kNone ? std::optional<std::string>("1") : std::nullopt);
  if (c.saved == CookieError::kNone) {
    struct stat status;
    // lstat looks at the entry itself, so a link that was left in place would be seen as a link.
    ASSERT_EQ(::lstat(lock.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // One name only: the hard link to the outside file has been replaced by a file of the folder's
    // own, not merely left unwritten.
    EXPECT_EQ(status.st_nlink, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockFileTest, testing::ValuesIn(kLockFileCases),
                         [](const testing::TestParamInfo<LockFileCase>& info) { return info.param.label; });

// Another process's save holds the lock for as long as this one would wait: the save
// returns, and the cookies wait for the next save, or for the one at the end.
TEST_F(CookieStoreTest, ASaveThatFindsTheLockTakenKeepsItsCookiesForTheNextSave) {
  fs::create_directories(folder);
  const fs::path lock = folder / SharedCookieStore::kLockFileName;
  auto store = NewStore();
  store->StoreCookie("Game", "score", "1");
  auto ending = NewStore();
  ending->StoreCookie("Ending", "a", "2");
  {
    // The lock goes when this descriptor is closed at the end of the block, as it does when
    // another process finishes its save.
    const FileDescriptor other(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    // Such a lock belongs to the open file and not to the process, so the store's own open of the
    // same path is kept out even though both are in this test.
    ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
    EXPECT_EQ(store->Save(), CookieError::kFileBusy);
    // Asked again on purpose: the first refusal must not have marked the cookie as saved.
    EXPECT_EQ(store->Save(), CookieError::kFileBusy);
    EXPECT_EQ(ending->Save(), CookieError::kFileBusy);
    EXPECT_FALSE(fs::exists(FilePath()));
  }
  EXPECT_EQ(store->Save(), CookieError::kNone);
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
  // Its only earlier save was refused, so the cookie reaches the file through the save made on
  // destruction, which also has to keep the score already there.
  ending.reset();
  EXPECT_EQ(ReadFresh("Ending", "a"), "2");
  EXPECT_EQ(ReadFresh("Game", "score"), "1");
}

// The store's last save, as it is freed after its instance's close, has no next save to
// leave its cookies to: it waits longer than a save does, and a lock let go after a
// save's wait but within the last one's loses nothing.
TEST_F(CookieStoreTest, TheLastSaveWaitsLongerForTheLockThanASave) {
  fs::create_directories(folder);
  const fs::path lock = folder / SharedCookieStore::kLockFileName;
  auto store = NewStore();
  store->StoreCookie("Last", "a", "3");
  // Stays open until the test ends, so the lock is given up by the explicit unlock in the thread
  // and not by closing.
  const FileDescriptor other(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
  // Shows that the lock really outlasts an ordinary save's patience before the longer wait is
  // tried.
  EXPECT_EQ(store->Save(), CookieError::kFileBusy);
  // The lock is released after twice the ordinary patience. If the last save waited no longer than
  // that, the test would prove nothing or fail by chance, so the constants are checked when
  // compiling.
  static_assert(2 * SharedCookieStore::kLockPatience < SharedCookieStore::kLastSavePatience);
  std::thread otherSaveEnds([&] {
    std::this_thread::sleep_for(2 * SharedCookieStore::kLockPatience);
    ::flock(other.Get(), LOCK_UN);
  });
  // Starts the last save while the lock is still held; it returns once the thread has let go and
  // the file is written.
  store.reset();
  otherSaveEnds.join();
  EXPECT_EQ(ReadFresh("Last", "a"), "3");
}

// ---- Several processes ---------------------------------------------------------------

std::string ChildApplication(int child, int application) {
  return "P" + std::to_string(child) + "App" + std::to_string(application);
}

TEST_F(CookieStoreTest, ProcessesSavingAtOnceLoseNothing) {
  constexpr int kChildren = 4;
  constexpr int kApplications = 3;
  constexpr int kRounds = 40;
  fs::create_directories(folder);
  // A starting gate: children block reading from this pipe until the parent has forked them all
  // and writes one byte for each.
  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int child = 0; child < kChildren; ++child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      char go;
      if (::read(start[0], &go, 1) != 1) ::_exit(2);
      StoreClock childClock;  // every child in the same second, the hard case
      // The child leaves through _exit, which runs no destructor, so this store makes no last save
      // of its own; the retry loop after the rounds stands in for it.
      SharedCookieStore store(childClock, folder);
      const std::string shared = "p" + std::to_string(child);
      for (int round = 0; round < kRounds; ++round) {
        for (int application = 0; application < kApplications; ++application) {
          store.StoreCookie(ChildApplication(child, application).c_str(), "round", std::to_string(round));
        }
        // Every child writes a cookie of its own in the same container, which survives only if
        // saves merge container contents cookie by cookie.
        store.StoreCookie("Shared", shared.c_str(), std::to_string(round));
        store.Save();
        // One tick per round takes the clock from 1000 to 1040, so its seconds step just once, at
        // tick 1020, and give little help in ordering the saves.
        childClock.SetNow(childClock.Now() + 1);
      }
      // A save that found the lock taken for long (a loaded machine) kept its cookies for
      // the next one: the last is tried again, as a host's close would, until it lands.
      for (int attempt = 0; attempt < 1000 && store.Save() == CookieError::kFileBusy; ++attempt) {
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ASSERT_EQ(::write(start[1], std::string(kChildren, 'g').data(), kChildren), kChildren);
  ::close(start[1]);
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::optional<std::vector<SCookieContainer>> containers = ParseCookieDocument(FileText(), nullptr);
  ASSERT_TRUE(containers);
  // Four children with three containers each, and the shared one: 13. Fewer would mean that one
  // save had written over another's container.
  EXPECT_EQ(containers->size(), size_t{kChildren * kApplications + 1});
  // Rounds count from 0, so the last value stored is "39".
  const std::string last = std::to_string(kRounds - 1);
  for (int child = 0; child < kChildren; ++child) {
    for (int application = 0; application < kApplications; ++application) {
      EXPECT_EQ(ReadFresh(ChildApplication(child, application).c_str(), "round"), last) << child << "/" << application;
    }
    EXPECT_EQ(ReadFresh("Shared", ("p" + std::to_string(child)).c_str()), last) << child;
  }
}

TEST_F(CookieStoreTest, KilledWhileSavingLeavesTheOldOrTheNewFileWhole) {
  {
    auto store = NewStore();
    store->StoreCookie("Keep", "a", "kept");
  }
  constexpr size_t kBlobSize = 64 * 1024;
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    // Tells the parent that the child has completed one save, so the kill does not come before
    // there is a blob to look for.
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(progress[0]);
      StoreClock childClock;
      SharedCookieStore store(childClock, folder);
      for (int save = 0;; ++save) {
        // Each blob repeats one letter and the letter changes with every save, so bytes mixed from
        // two saves would be seen. The loop has no end of its own; the parent's kill stops it.
        store.StoreCookie("Killed", "blob", std::string(kBlobSize, static_cast<char>('a' + save % 26)));
        store.Save();
        if (save == 0 && ::write(progress[1], "s", 1) != 1) ::_exit(2);
      }
    }
    ::close(progress[1]);
    char saved = 0;
    // If the child dies early, its end of the pipe closes and read returns 0, so the parent does
    // not wait for ever. For that the parent has closed its own writing end just before.
    const bool savedOnce = ::read(progress[0], &saved, 1) == 1;
    ::close(progress[0]);
    // A pause of 0 to 3999 microseconds spreads the kills over different moments of a save; the
    // seed is fixed, but where in a save each one lands depends on the machine.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Checked after the child has been killed and waited for, since this assertion leaves the test
    // and would otherwise leave the child running.
    ASSERT_TRUE(savedOnce) << "round " << round;

    ASSERT_TRUE(ParseCookieDocument(FileText(), nullptr)) << "round " << round;
    ASSERT_EQ(ReadFresh("Keep", "a"), "kept") << "round " << round;
    const std::optional<std::string> blob = ReadFresh("Killed", "blob");
    ASSERT_TRUE(blob) << "round " << round;
    ASSERT_EQ(blob->size(), kBlobSize) << "round " << round;
    // The number of bytes equal to the first must be the whole length, so the blob comes from a
    // single save.
    ASSERT_EQ(std::count(blob->begin(), blob->end(), blob->front()), static_cast<std::ptrdiff_t>(kBlobSize))
        << "round " << round;
  }
  // Whatever the killed children left behind, such as a held lock or a partly written new file,
  // must not hinder a later store's save.
  auto store = NewStore();
  store->StoreCookie("After", "a", "1");
  store->Save();
  EXPECT_EQ(ReadFresh("After", "a"), "1");
  EXPECT_EQ(ReadFresh("Keep", "a"), "kept");
}

}  // namespace
}  // namespace pelo
