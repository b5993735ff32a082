// The cookie commands of a component instance whose host has a preferences folder: the
// global cookie commands, the generic cookie commands of every class, and cookies copied
// into a text track and back.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pelo/component.h"
#include "component/instance_globals.h"
#include "component_fixture.h"
#include "cookies/cookie_file_lock.h"
#include "cookies/cookie_track.h"
#include "cookies/shared_cookie_store.h"

namespace pelo {
namespace {

namespace fs = std::filesystem;
using component_testing::BigEndian;
using component_testing::BuildAction;
using component_testing::Parameter;
using component_testing::RecordingController;
using component_testing::TestMovie;
using platform::FourCC;
using player::VariableValue;

// The host's clock, and so the write and read times expected in cookie documents. It is above
// 2147483647 and fits 32 bits only as an unsigned number.
constexpr uint32_t kNow = 3'600'000'000u;
constexpr host::TrackID kCallingTrack = 1;
constexpr host::TrackID kPlainTextTrack = 2;  // the player's text track, which takes no edits
constexpr host::TrackID kEditableTrack = 3;
constexpr int32_t kTarget = 0x12000001;
constexpr int32_t kList = 0x18000001;
constexpr int32_t kDate = 0x1B000001;
constexpr int32_t kOtherDate = 0x1B000002;
constexpr int32_t kText = 0x1D000001;

// A file that cannot be opened reads as an empty string, so a search for a cookie in it fails the
// test rather than stopping it.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The text track that cookies go into: its media counts time in 1/1000 s and holds five
// seconds of text, which the track shows, before the samples the commands add.
player::TrackStatement EditableTrack(player::TrackKind kind = player::TrackKind::kText, uint32_t refusals = 0) {
  // The last value is the media's time scale. The refusals are flags that make the media turn down
  // edits or samples, for the tests of failing writes.
  player::TrackStatement track{kEditableTrack, kind, {}, {}, 1000};
  track.refusals = refusals;
  return track;
}

// Two instances share one host, and with it one preferences folder and one cookie file, so a test
// can save with one and load with the other. Only the first is open when a test begins; the second
// opens at its first Send, which lets a test change the host or the file beforehand.
class CookieCommandTest : public testing::Test {
 protected:
  CookieCommandTest() {
    // mkdtemp replaces the X characters in the string itself, so the pattern must be a writable
    // string and is the folder's real path only after the call. Every test gets a folder of its
    // own.
    std::string pattern = (fs::temp_directory_path() / "pelo-cookie-commands-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    // Set before SetUp opens the first instance, which gets its cookie store from this folder.
    host.SetPreferencesFolder(root / "Preferences");
    movie.AddSpriteTrack(kCallingTrack);
    movie.AddTextTrack(kPlainTextTrack, "shown");
    AddEditableTrack(EditableTrack());
    target.movie = &movie;
    target.controller = &controller;
    target.defaultTrack = movie.TrackByID(kCallingTrack);
  }
  ~CookieCommandTest() override {
    // Closing saves cookies, so both instances close before the folder is removed; the other way
    // round a save could bring the folder back.
    first.Close();
    second.Close();
    // With an error code the removal reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  void SetUp() override { ASSERT_EQ(first.Open(), result::kNoError); }

  void Send(player::PlayerInstance& instance, uint32_t code, std::vector<Parameter> parameters = {}) {
    // Opens an instance on demand: the second at its first use, and the first again after a test
    // has closed it. A reopened instance starts with an empty object table, so objects of the
    // earlier one have to be made or loaded again.
    if (!instance.IsOpen()) {
      ASSERT_EQ(instance.Open(), result::kNoError);
    }
    // The action stays a local until Execute returns, because the controller compares each fetch
    // with the address of this very container. The command's result is dropped; the tests look at
    // variables, messages, files and tracks instead.
    const component_testing::WiredAction action = BuildAction(BigEndian(code), {}, parameters);
    controller.expectedContainer = &action.container;
    controller.expectedAction = action.action;
    instance.Execute(action.container, action.action, target);
  }
  void Send(uint32_t code, std::vector<Parameter> parameters = {}) { Send(first, code, std::move(parameters)); }

  std::optional<VariableValue> Variable(int32_t id) { return movie.Sprite(kCallingTrack).Variable(id); }
  // The commands write numbers as floats, so an expected value must be a float too: an int32_t
  // would be another kind of variable value and compare unequal.
  static std::optional<VariableValue> Number(float value) { return VariableValue(value); }
  // Needs an open instance. The result is null if the host had no preferences folder when the
  // instance opened.
  CookieStore* Store(player::PlayerInstance& instance) {
    return static_cast<PeloGlobals*>(instance.Globals())->context->cookieStore;
  }
  // Reads the host's current setting, so it must not be called after a test has taken the folder
  // away.
  fs::path CookieFile() const { return *host.PreferencesFolderSetting() / SharedCookieStore::kFileName; }
  // In place of the editable track there was.
  player::PlayerTrack& AddEditableTrack(const player::TrackStatement& description) {
    // The old track goes first because the new one takes the same ID. References to the old track
    // end here.
    movie.RemoveTrack(kEditableTrack);
    player::PlayerTrack& track = movie.AddTrack(description);
    // Tracks of other kinds have no text media and get no sample. For text, 5000 units at 1000 a
    // second are five seconds, or 3000 movie units at 600 a second, and the next sample added
    // starts at media time 5000.
    if (player::TextTrackMedia* text = track.Text()) text->AddSample(0, 5000, "before");
    track.EndDescription();  // the track shows it from movie time 0 to 3000
    return track;
  }
  // Looked up at each call, since AddEditableTrack may have put another track in its place.
  player::PlayerTrack& Editable() { return movie.Track(kEditableTrack); }
  int32_t EditableSampleCount() {
    // A track without media counts as having no samples.
    host::Media* media = Editable().GetMedia();
    return media ? media->SampleCount() : 0;
  }
  std::string ShownText() const {
    // A message can arrive in several pieces, so they are joined before a test compares the whole
    // text.
    std::string text;
    for (const std::string& piece : controller.shown) text += piece;
    return text;
  }
  // A Target that resolves to the track with that ID.
  void TargetTrack(host::TrackID id) { Send(FourCC("W312"), {kTarget, id}); }

  // The order of these members matters: the host is built with the stream and the instances with
  // the host, so each is declared after what it refers to and destroyed before it.
  fs::path root;
  std::ostringstream printed;
  player::PlayerHost host{{}, kNow, printed};
  player::PlayerInstance first{host};
  player::PlayerInstance second{host};
  TestMovie movie;
  RecordingController controller;
  host::TargetRecord target;
};

// ---- the store of an instance ----

TEST_F(CookieCommandTest, AnInstanceKeepsItsCookiesInThePreferencesFolder) {
  auto* store = dynamic_cast<SharedCookieStore*>(Store(first));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->FilePath(), CookieFile());
  // W004 changes only the store in memory, which is why no file exists yet; W002 writes it.
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  EXPECT_FALSE(fs::exists(CookieFile()));
  Send(FourCC("W002"));
  EXPECT_NE(ReadFile(CookieFile()).find("<count><data>42</data>"), std::string::npos) << ReadFile(CookieFile());
}

TEST_F(CookieCommandTest, AHostWithoutAPreferencesFolderKeepsNoCookies) {
  host.SetPreferencesFolder(std::nullopt);
  // Level 1 lets errors through, so the text compared at the end also shows that the four global
  // commands say nothing without a store. Only the two commands of the date object report it. This
  // Send also opens the second instance, after the folder was taken away.
  Send(second, FourCC("W006"), {1});
  EXPECT_EQ(Store(second), nullptr);
  Send(second, FourCC("W004"), {std::string("app"), std::string("count"), 42});
  Send(second, FourCC("W002"));
  Send(second, FourCC("W003"));
  Send(second, FourCC("W005"), {std::string("app"), std::string("count"), 10});
  // Without a store the read still writes its variable, with 0.
  EXPECT_EQ(Variable(10), Number(0));
  Send(second, FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  Send(second, FourCC("WC02"), {kDate, std::string("app"), std::string("date")});
  EXPECT_EQ(ShownText(), "DATE::StoreInCookie Error: Bad Cookies.\rDATE::SetFromCookie Error: Bad Cookies.\r");
}

TEST_F(CookieCommandTest, SetCookieKeepsTheDecimalTextOfA32BitNumber) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // The two ends of the 32-bit range are included. The lowest is written as a difference because
  // 2147483648 by itself does not fit an int.
  const Case cases[] = {{42, "42"}, {0, "0"}, {-1, "-1"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    Send(FourCC("W004"), {std::string("app"), std::string("value"), c.value});
    EXPECT_EQ(Store(first)->ReadCookie("app", "value"), c.text) << c.value;
  }
  // Missing or empty IDs store nothing.
  Send(FourCC("W004"), {std::string(""), std::string("value"), 1});
  Send(FourCC("W004"), {std::string("app"), std::string(""), 1});
  Send(FourCC("W004"), {std::string("app")});
  // The loop leaves the cookie at -2147483648, so data of 1 under this ID would have to come from
  // the call with the empty application ID.
  EXPECT_EQ(Store(first)->WriteCookieDocument(nullptr).find("<value><data>1</data>"), std::string::npos);
}

TEST_F(CookieCommandTest, GetCookieReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    float value;
  };
  // White space is skipped, one sign is taken, and digits count up to the first other character:
  // "12.9" gives 12, "0x1F" stops at the x with 0, and "- 3" has no digit right after its sign and
  // gives 0. As a float the upper limit 2147483647 rounds to 2147483648.
  const Case cases[] = {
      {"42", 42},
      {"  -17 apples", -17},
      {"\t+5", 5},
      {"12.9", 12},
      {"0x1F", 0},
      {"99999999999", 2147483647.0f},  // beyond 32 bits it stops at the limit
      {"-99999999999", -2147483648.0f},
      {"apples", 0},
      {"- 3", 0},
      {"<Date><Time>5</Time><Local>1</Local></Date>", 0},
  };
  // Each case writes a variable of its own, 10 to 19, so a result left by the case before cannot
  // pass for this one.
  int32_t variable = 10;
  for (const Case& c : cases) {
    // Stored directly, past W004, because these texts are not what a 32-bit number would be stored
    // as.
    Store(first)->StoreCookie("app", "value", c.text);
    Send(FourCC("W005"), {std::string("app"), std::string("value"), variable});
    EXPECT_EQ(Variable(variable), Number(c.value)) << c.text;
    ++variable;
  }
  // No such cookie, or no IDs: 0, still written.
  movie.Sprite(kCallingTrack).SetActionVariable(30, 7);
  movie.Sprite(kCallingTrack).SetActionVariable(31, 7);
  Send(FourCC("W005"), {std::string("app"), std::string("none"), 30});
  Send(FourCC("W005"), {std::string(""), std::string("value"), 31});
  // Both variables held 7 before, so 0 proves that the command wrote them.
  EXPECT_EQ(Variable(30), Number(0));
  EXPECT_EQ(Variable(31), Number(0));
}

// A cookie outlives its instance: the close saves, and the next instance reads the file.
TEST_F(CookieCommandTest, CookiesOutliveTheInstanceThatStoredThem) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), -7});
  Send(FourCC("WC11"), {kDate, 28, 2, 1850});
  Send(FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  // No W002 was sent, so the close alone must bring both cookies into the file before the second
  // instance opens and reads it.
  first.Close();
  Send(second, FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(-7));
  // Loaded into a date object that this instance has not used before, so the year 1850 can only
  // come from the cookie.
  Send(second, FourCC("WC02"), {kOtherDate, std::string("app"), std::string("date")});
  Send(second, FourCC("WC1>"), {kOtherDate, 11});
  EXPECT_EQ(Variable(11), Number(1850));
  Send(second, FourCC("WC11"), {kOtherDate, 1, 1, 2100});
  Send(second, FourCC("WC03"), {kOtherDate, std::string("app"), std::string("date")});
  // The same path in the other direction: the first instance is closed by now, and the next Send
  // opens it anew on the file saved here.
  second.Close();
  Send(first, FourCC("WC02"), {kDate, std::string("app"), std::string("date")});  // a new instance
  Send(first, FourCC("WC1>"), {kDate, 12});
  EXPECT_EQ(Variable(12), Number(2100));
}

// Within 600 ticks an instance does not look at the file again, unless LoadCookies asks.
TEST_F(CookieCommandTest, LoadCookiesReadsWhatAnotherInstanceSaved) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 1});
  Send(FourCC("W002"));
  // The second instance opens here, after the first save, and replaces the count in the file with
  // 2. The first still answers 1 from its own memory until W003 makes it read the file.
  Send(second, FourCC("W004"), {std::string("app"), std::string("count"), 2});
  Send(second, FourCC("W002"));
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(1));
  Send(FourCC("W003"));
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 11});
  EXPECT_EQ(Variable(11), Number(2));
}

// What a cookie command that could not keep its cookie says at message level 1, and what
// it says below it: nothing.
TEST_F(CookieCommandTest, RefusedCookiesAndKeptSavesAreReported) {
  const fs::path lock = *host.PreferencesFolderSetting() / SharedCookieStore::kLockFileName;
  // Half the budget plus one, doubled in the storage text, is more than the whole budget: for a
  // budget of 1000, 501 characters become 1002.
  const std::string huge(SharedCookieStore::kMemoryBudget / 2 + 1, 'x');  // twice that as a text's storage text
  struct Case {
    const char* label;
    int32_t level;
    uint32_t code;
    std::vector<Parameter> parameters;
    const char* shown;
    // Defaults to false, so only the cases that need a busy file name it.
    bool lockTaken = false;
  };
  const Case cases[] = {
      {"SetCookieBadApplicationID", 1, FourCC("W004"), {std::string("My Game"), std::string("count"), 1},
       "COOKIES::SetCookie Error: Bad Cookies.\r"},
      {"SetCookieBadDataID", 1, FourCC("W004"), {std::string("app"), std::string("a/b"), 1},
       "COOKIES::SetCookie Error: Bad Cookies.\r"},
      {"SetCookieSilentBelowLevel1", -1, FourCC("W004"), {std::string("My Game"), std::string("count"), 1}, ""},
      {"SetCookieNoID", 1, FourCC("W004"), {std::string(""), std::string("count"), 1}, ""},
      {"StoreInCookieBadDataID", 1, FourCC("WC03"), {kDate, std::string("app"), std::string("a b")},
       "DATE::StoreInCookie Error: Bad Cookies.\r"},
      {"StoreInCookiePastTheBudget", 1, FourCC("WE03"), {kText, std::string("app"), std::string("text")},
       "TEXT::StoreInCookie Error: Not enough memory.\r"},
      {"SaveCookiesLockTaken", 1, FourCC("W002"), {}, "COOKIES::SaveCookies Error: Cookie file busy.\r", true},
      {"SaveCookiesSilentBelowLevel1", 0, FourCC("W002"), {}, "", true},
      {"SaveCookies", 1, FourCC("W002"), {}, ""},
  };
  // The text object lives through the whole loop; only the case past the budget tries to store it.
  Send(FourCC("WE11"), {kText, huge});
  for (const Case& c : cases) {
    Send(FourCC("W004"), {std::string("app"), std::string("count"), 1});  // something to save
    Send(FourCC("W006"), {c.level});
    // Cleared after the preparing commands, so what is compared comes from the case's own command.
    controller.shown.clear();
    {
      // The folder may not exist before the first save, and opening the lock file does not create
      // it.
      fs::create_directories(lock.parent_path());
      // Holds the lock for the length of this block and releases it when the descriptor closes. A
      // flock lock belongs to one opening of the file, so it also keeps out the store's own
      // opening in the same process. Without a lock to take, the descriptor is -1.
      const FileDescriptor other(c.lockTaken ? ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666) : -1);
      if (c.lockTaken) {
        ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0) << c.label;
      }
      // Sent inside the block, while the lock is still held.
      Send(c.code, c.parameters);
    }
    EXPECT_EQ(ShownText(), c.shown) << c.label;
  }
  // Nothing refused was stored; the save that found the lock taken kept the cookie.
  EXPECT_EQ(Store(first)->WriteCookieDocument("My"), "<KRO_Cookies></KRO_Cookies>");
  // The text past the budget must leave no cookie behind, not even a shortened one.
  EXPECT_EQ(Store(first)->ReadCookie("app", "text"), std::nullopt);
  EXPECT_EQ(Store(first)->ReadCookie("app", "a b"), std::nullopt);
  first.Close();
  EXPECT_NE(ReadFile(CookieFile()).find("<count><data>1</data>"), std::string::npos);
}

// A dictionary whose key holds a line feed is stored as a cookie like any other; read
// back, in the same instance or through the file, the key is what its storage text reads
// as, with the line end a carriage return.
TEST_F(CookieCommandTest, ACookieWithALineFeedIsStored) {
  constexpr int32_t kDictionary = 0x15000001;
  constexpr int32_t kOtherDictionary = 0x15000002;
  constexpr int32_t kKey = 0x1D000002;
  constexpr int32_t kReturnKey = 0x1D000003;
  Send(FourCC("W006"), {1});
  Send(FourCC("WE11"), {kKey, std::string("one\ntwo")});
  Send(FourCC("WE11"), {kReturnKey, std::string("one\rtwo")});
  // The key with the line feed also serves as the value. Loading into a second dictionary makes
  // sure that the lookup with the carriage return key is answered by what was read, not by the
  // dictionary that was stored.
  Send(FourCC("W612"), {kDictionary, kKey, kKey});
  Send(FourCC("W603"), {kDictionary, std::string("app"), std::string("dictionary")});
  Send(FourCC("W602"), {kOtherDictionary, std::string("app"), std::string("dictionary")});
  Send(FourCC("W615"), {kOtherDictionary, kReturnKey, 10});
  EXPECT_EQ(Variable(10), Number(1));
  EXPECT_EQ(ShownText(), "");
  const std::optional<std::string> stored = Store(first)->ReadCookie("app", "dictionary");
  ASSERT_TRUE(stored);
  // The line end is changed when the storage text is read, not when the cookie is stored.
  EXPECT_NE(stored->find("one\ntwo"), std::string::npos);  // the bytes as they were given
  first.Close();
  Send(second, FourCC("W006"), {1});
  Send(second, FourCC("W602"), {kOtherDictionary, std::string("app"), std::string("dictionary")});
  // Objects belong to one instance, so the second needs a key object of its own for the lookup.
  Send(second, FourCC("WE11"), {kReturnKey, std::string("one\rtwo")});
  Send(second, FourCC("W615"), {kOtherDictionary, kReturnKey, 11});
  EXPECT_EQ(Variable(11), Number(1));
  EXPECT_EQ(ShownText(), "");
}

// ---- cookies in a text track ----

// The description, byte for byte, as other hosts read it.
TEST(CookieSampleDescriptionTest, IsATextDescriptionOf66Bytes) {
  // The rows hold 8, 8, 8, 6, 8, 14, 6 and 8 bytes, together 66, which is also the size in the
  // first four bytes. Numbers have their high byte first.
  const std::array<uint8_t, 66> expected = {
      0, 0, 0, 66,  't', 'e', 'x', 't',                   // size, data format
      0, 0, 0, 0,   0,   0,   0,   0,                     // reserved, data reference index
      0, 0, 0, 0,   0xFF, 0xFF, 0xFF, 0xFE,               // display flags, justification -2
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                 // white
      0, 0, 0, 0, 0, 0, 0, 0,                             // text box
      0, 0, 0, 0,   0, 16, 0, 3, 0, 0, 0, 0, 0, 12,       // start, height, ascent, font, face, size
      0, 0, 0, 0, 0, 0,                                   // black
      6, 'g', 'e', 'n', 'e', 'v', 'a', 0};
  EXPECT_EQ(CookieSampleDescription(), expected);
}

TEST(CookieSampleTextTest, CountsInFrontAndReadsOnlyWhatTheSampleHolds) {
  // The count takes two bytes, high byte first. The longest text allowed gives a sample two bytes
  // longer than itself, and one character more gives no sample at all.
  EXPECT_EQ(TextSampleOf("ab"), (std::vector<uint8_t>{0, 2, 'a', 'b'}));
  EXPECT_EQ(TextSampleOf(std::string(kMaxCookieSampleText, 'x'))->size(), kMaxCookieSampleText + 2);
  EXPECT_EQ(TextSampleOf(std::string(kMaxCookieSampleText + 1, 'x')), std::nullopt);

  struct Case {
    std::vector<uint8_t> sample;
    std::optional<std::string> text;
  };
  // The text ends at the count or at the end of the sample, whichever comes first: a count of 9
  // before two characters reads two, and 65535 before none reads an empty text. Without two bytes
  // for the count there is no text, which differs from an empty one.
  const Case cases[] = {
      {{0, 2, 'a', 'b', 's', 't', 'y', 'l'}, "ab"},  // what follows the text is not text
      {{0, 9, 'a', 'b'}, "ab"},                      // a count beyond the sample
      {{0xFF, 0xFF}, ""},
      {{0, 0}, ""},
      {{0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOfSample(c.sample), c.text) << c.sample.size();
}

TEST_F(CookieCommandTest, SaveCookiesToTrackReplacesTheSegmentWithOneSample) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  // A second application in the store, which the document written for the first must leave out.
  Send(FourCC("W004"), {std::string("other"), std::string("count"), 1});
  TargetTrack(kEditableTrack);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 300, 1200});
  player::TextTrackMedia& text = *Editable().Text();
  ASSERT_EQ(text.SampleCount(), 2);
  // Sample 1 is the text the track began with; sample 2 is the one the command added.
  const host::MediaSample sample = *text.ReadSample(*text.SampleTime(2));
  // 1200 movie units of 1/600 s are 2000 of the media's 1/1000 s.
  EXPECT_EQ(Editable().Calls().Take(), "BeginEdits(), AddSample(" + std::to_string(sample.data.size()) +
                                        ", 2000), DeleteSegment(300, 1200), InsertMedia(300, 5000, 2000, 1), "
                                        "EndEdits()");
  // The new sample follows the 5000 units already in the media. The existing sample stays there
  // even though the track no longer shows the part that was replaced.
  EXPECT_EQ(sample.mediaTime, 5000);
  EXPECT_EQ(sample.duration, 2000);
  const std::string time = std::to_string(kNow);
  const std::string document = "<KRO_Cookies><app>\n<KRO_Cookie_WriteTime>" + time +
                               "</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>" + time +
                               "</KRO_Cookie_ReadTime>\n<count><data>42</data><KRO_Cookie_WriteTime>" + time +
                               "</KRO_Cookie_WriteTime></count>\n</app>\n</KRO_Cookies>";
  EXPECT_EQ(TextOfSample(sample.data), document);
  // Two bytes more than the document, for the count in front.
  EXPECT_EQ(sample.data.size(), document.size() + 2);
  const std::array<uint8_t, kCookieSampleDescriptionSize> description = CookieSampleDescription();
  // With both ends given, descriptions of different length also compare unequal.
  EXPECT_TRUE(std::equal(sample.description.begin(), sample.description.end(), description.begin(),
                         description.end()));
}

TEST_F(CookieCommandTest, SaveCookiesToTrackChangesNothingWhereItCannotWriteOneSample) {
  // The calls are "" when none is made, and each AddSample stands for one of the document.
  struct Case {
    const char* what;
    // The expected calls in order. A refused AddSample is written without its numbers, which the
    // loop fills in because the document's size is known only there.
    std::vector<std::string> calls;
    player::TrackKind kind = player::TrackKind::kText;
    uint32_t refusals = 0;
    bool tooLong = false;
    const char* applicationID = "app";
  };
  // The first four cases are turned away before editing begins, so they leave no calls. When the
  // sample is refused, editing is still ended, and no segment is deleted, so the track keeps
  // showing what it did.
  const Case cases[] = {
      {"a track without media", {}, player::TrackKind::kNone},
      {"media that is not text", {}, player::TrackKind::kSprite},
      {"an empty application ID", {}, player::TrackKind::kText, 0, false, ""},
      {"a document too long for one sample", {}, player::TrackKind::kText, 0, true},
      {"media that cannot be edited", {"BeginEdits() refused"}, player::TrackKind::kText, player::refusal::kEdits},
      {"media that refuses the sample", {"BeginEdits()", "AddSample refused", "EndEdits()"},
       player::TrackKind::kText, player::refusal::kSamples},
  };
  for (const Case& c : cases) {
    AddEditableTrack(EditableTrack(c.kind, c.refusals));
    const int32_t samples = EditableSampleCount();
    // The data alone is as long as a sample's text may be, so the tags around it push the document
    // past the limit.
    Store(first)->StoreCookie("app", "data", c.tooLong ? std::string(kMaxCookieSampleText, 'x') : "short");
    // The two extra bytes are the count. The duration expected with this size is 1000, as 600
    // movie units are one second of the media's time.
    const std::string sampleSize = std::to_string(Store(first)->WriteCookieDocument("app").size() + 2);
    TargetTrack(kEditableTrack);
    Send(FourCC("W00V"), {kTarget, std::string(c.applicationID), 0, 600});
    std::string calls;
    for (const std::string& call : c.calls) {
      if (!calls.empty()) calls += ", ";
      calls += call == "AddSample refused" ? "AddSample(" + sampleSize + ", 1000) refused" : call;
    }
    // The track reports "none" for an empty record of calls, so an empty expectation is turned
    // into that word.
    EXPECT_EQ(Editable().Calls().Take(), calls.empty() ? "none" : calls) << c.what;
    EXPECT_EQ(EditableSampleCount(), samples) << c.what;
  }
}

TEST_F(CookieCommandTest, CookiesInATrackNeedATargetThatResolves) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  Send(FourCC("W914"), {kList});
  Send(FourCC("W00V"), {kList, std::string("app"), 0, 600});       // not a Target
  TargetTrack(99);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 0, 600});     // no such track
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});
  TargetTrack(kPlainTextTrack);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 0, 600});     // a track that takes no edits
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});          // nor holds a cookie document
  // None of the failed commands may fall back on another track. The cookie below still reads 42,
  // so the failed loads left the store alone too.
  EXPECT_EQ(Editable().Calls().Take(), "none");
  EXPECT_EQ(Store(first)->ReadCookie("app", "count"), "42");
}

// The track's container replaces the store's whatever its times; other applications'
// containers in the document are left out.
TEST_F(CookieCommandTest, LoadCookiesFromTrackTakesTheApplicationsContainer) {
  movie.SetClock(1200, 0);  // movie time in 1/1200 s
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 1});
  const std::string document =
      "<KRO_Cookies><app>\n<KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>5"
      "</KRO_Cookie_ReadTime>\n<count><data>-12</data><KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime></count>\n"
      "</app>\n<other>\n<KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>5</KRO_Cookie_ReadTime>\n"
      "<x><data>3</data><KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime></x>\n</other>\n</KRO_Cookies>";
  player::PlayerTrack& track = Editable();
  host::TextMedia& text = *track.Text();
  ASSERT_TRUE(text.BeginEdits());
  const std::array<uint8_t, kCookieSampleDescriptionSize> description = CookieSampleDescription();
  // The sample is made by hand instead of by W00V, so the document can hold a second application
  // and old times. It starts at 5000, where the existing text ends.
  ASSERT_EQ(text.AddSample(*TextSampleOf(document), 1000, description), 5000);
  text.EndEdits();
  ASSERT_TRUE(track.InsertMedia(1200, 5000, 1000, 0x10000));  // movie 1200..2400 shows the sample
  // Empties the record of the calls made so far, so that only those of the load are compared.
  track.Calls().Take();
  TargetTrack(kEditableTrack);
  // The command counts time in 1/600 s: 900 is 1.5 s, or 1800 at this movie's 1200 a second. That
  // is half a second into the inserted segment, within the sample.
  Send(FourCC("W00W"), {kTarget, std::string("app"), 900});  // 1.5 s: movie time 1800
  EXPECT_EQ(track.Calls().Take(), "MediaTimeOf(1800)");
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 10});
  // The document's write time of 5 is far older than the store's, yet its -12 replaces the 1.
  EXPECT_EQ(Variable(10), Number(-12));
  Send(FourCC("W005"), {std::string("other"), std::string("x"), 11});
  EXPECT_EQ(Variable(11), Number(0));

  // A time the track shows nothing at reads nothing.
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 2});
  // The count was set to 2 just before, so a load that took the container again would show as -12.
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 12});
  EXPECT_EQ(Variable(12), Number(2));
}

TEST_F(CookieCommandTest, CookiesGoIntoATrackAndComeBack) {
  Send(FourCC("WC11"), {kDate, 1, 7, 2050});
  Send(FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  TargetTrack(kEditableTrack);
  // The sample is shown from movie time 600 to 1200, so the load at 900 below falls inside it.
  Send(FourCC("W00V"), {kTarget, std::string("app"), 600, 600});
  Send(FourCC("WC11"), {kOtherDate, 1, 1, 1850});
  // Overwrites the cookie with the year 1850 and leaves the same year in the date object. Reading
  // 2050 at the end therefore needs both the load from the track and the load from the cookie.
  Send(FourCC("WC03"), {kOtherDate, std::string("app"), std::string("date")});
  Send(FourCC("W00W"), {kTarget, std::string("app"), 900});
  Send(FourCC("WC02"), {kOtherDate, std::string("app"), std::string("date")});
  Send(FourCC("WC1>"), {kOtherDate, 10});
  EXPECT_EQ(Variable(10), Number(2050));
}

}  // namespace
}  // namespace pelo
