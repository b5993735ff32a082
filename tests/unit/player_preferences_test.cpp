// The player host's preferences folder, date conventions, screen and clock as scripts
// set them, and the cookie file as another process writes it.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cookies/shared_cookie_store.h"
#include "player/run/cookie_file.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with it.
class TemporaryFolder {
 public:
  // mkdtemp overwrites the six X's inside the string it is given, so the pattern has to be a
  // mutable copy and the path is taken from it only after the call. A constructor cannot use
  // ASSERT, hence the abort when no folder can be made.
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelo-player-prefs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() {
    // With an error_code, remove_all reports a failure here instead of throwing, and an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Reads in binary so that bytes such as "\r\n" compare unchanged. A file that cannot be opened
// gives an empty string, the same as an empty file, so presence has to be checked separately with
// fs::exists.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PreferencesFolderTest, ComesFromXDGConfigHomeThenHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}}, fs::path("/x/config/pelo")},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, fs::path("/home/u/.config/pelo")},
      {{{"HOME", "/home/u"}}, fs::path("/home/u/.config/pelo")},
  };
  for (const Case& c : cases) {
    // Stands in for getenv: null means the variable is not set, while a set but empty one gives a
    // pointer to "". The second case depends on that difference, as an empty XDG_CONFIG_HOME must
    // fall through to HOME. The pointers point into the case's own map, which outlives the call.
    auto variable = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(DefaultPreferencesFolder(variable), c.folder);
  }
  // Without HOME the account's home counts, which every test machine has.
  std::optional<fs::path> fromAccount = DefaultPreferencesFolder([](const char*) -> const char* { return nullptr; });
  // Has to be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(fromAccount);
  EXPECT_EQ(fromAccount->filename(), "pelo");
}

TEST(PreferencesFolderTest, IsMadeWhenAskedForAndNoneByDefault) {
  TemporaryFolder temporary;
  std::ostringstream out;
  PlayerHost host({}, 0, out);
  EXPECT_EQ(host.PreferencesFolder(), std::nullopt);
  const fs::path folder = temporary.Path() / "deep" / "pelo";
  host.SetPreferencesFolder(folder);
  // Setting the folder only records the path. The call to PreferencesFolder() below is what
  // creates it, with its missing parent "deep", so this check must come before that call.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(host.PreferencesFolder(), folder);
  EXPECT_TRUE(fs::is_directory(folder));
  // A folder that cannot be made: a file stands in its way.
  std::ofstream(temporary.Path() / "file") << "x";
  host.SetPreferencesFolder(temporary.Path() / "file" / "pelo");
  EXPECT_EQ(host.PreferencesFolder(), std::nullopt);
}

TEST(PreferencesFolderTest, TheCommandLineWinsOverTheScriptWhichWinsOverTheFallback) {
  TemporaryFolder temporary;
  // The path is quoted because the folder's name contains spaces.
  const std::string script = "prefs \"" + (temporary.Path() / "from script").string() + "\"\ntrack 1 sprite\n";
  struct Case {
    std::optional<fs::path> commandLine;
    std::optional<fs::path> fallback;
    bool scriptSaysSo;
    std::optional<fs::path> chosen;
  };
  // None of these folders is created by the test; they are only names to tell the three sources
  // apart.
  const fs::path line = temporary.Path() / "from the command line";
  const fs::path fallback = temporary.Path() / "fallback";
  const Case cases[] = {
      {line, fallback, true, line},
      {std::nullopt, fallback, true, temporary.Path() / "from script"},
      {std::nullopt, fallback, false, fallback},
      {std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    // A new player for each case, so that a folder chosen in one case cannot carry over into the
    // next.
    Player player("t.pelo", HostFacts{}, 0, out, out);
    // Both folders are given before the script runs. In the first case the prefs line is therefore
    // played after the command line's folder is known, and still must not replace it.
    player.SetPreferences(c.commandLine, c.fallback);
    const std::string text = c.scriptSaysSo ? script : "track 1 sprite\n";
    ScriptText source(text, "t.pelo");
    ASSERT_EQ(player.Play(source, CheckScript(source)), kRunSucceeded);
    // The setting is compared and not PreferencesFolder(), which would create the folder as a side
    // effect.
    EXPECT_EQ(player.Host().PreferencesFolderSetting(), c.chosen);
  }
}

TEST(PlayerHostFactsTest, DateConventionsScreenAndClockFollowTheHostLine) {
  std::ostringstream out;
  Player player("t.pelo", HostFacts{}, 100, out, out);
  PlayerHost& host = player.Host();
  EXPECT_EQ(host.GetSystemInfo().MainScreenArea(), kDefaultScreenArea);
  // Taken before the script is played, since its host line replaces both values; the checks at the
  // end need what the machine itself gave.
  platform::DateConventions machine = host.GetSystemInfo().DateConventions();
  ScriptText source(
      "host now=\"1904-01-02 00:00:10\" zone=\"America/New_York\" locale=\"fr_CA.UTF-8@euro\" screen=1,2,3,4\n"
      "track 1 sprite\n"
      "tick 120\n",
      "t.pelo");
  ASSERT_EQ(player.Play(source, CheckScript(source)), kRunSucceeded);
  platform::DateConventions set = host.GetSystemInfo().DateConventions();
  EXPECT_EQ(set.zone, "America/New_York");
  // The codeset after the dot and the modifier after the @ are dropped, which leaves language and
  // region.
  EXPECT_EQ(set.locale, "fr_CA");
  // The script gives left, top, right, bottom, but a Rect is built from top, left, bottom, right:
  // screen=1,2,3,4 becomes {2, 1, 4, 3}.
  EXPECT_EQ(host.GetSystemInfo().MainScreenArea(), (platform::Rect{2, 1, 4, 3}));
  // One day and 10 seconds after the start of 1904 is 86400 + 10, and 120 ticks at 60 a second add
  // 2. The 100 passed to the player leaves no trace in the sum, because now= sets the clock anew.
  EXPECT_EQ(host.GetClock().SecondsSince1904(), 86400u + 10 + 2);
  EXPECT_FALSE(machine.zone.empty());
  EXPECT_FALSE(machine.locale.empty());
}

TEST(PlayerHostFactsTest, OnlyTheZoneOrOnlyTheLocaleKeepsTheOtherFromTheMachine) {
  std::ostringstream out;
  HostFacts facts;
  facts.zone = "Asia/Tokyo";
  PlayerSystemInfo system(facts, out);
  platform::DateConventions machine = PlayerSystemInfo(HostFacts{}, out).DateConventions();
  EXPECT_EQ(system.DateConventions().zone, "Asia/Tokyo");
  EXPECT_EQ(system.DateConventions().locale, machine.locale);
}

// ---- the cookie file ----

TEST(CookieFileTest, IsWrittenWholeReadBackAndDeleted) {
  TemporaryFolder temporary;
  const fs::path folder = temporary.Path() / "made" / "here";
  // The result is a variant: an optional with the bytes, a too-large report, or an error text. A
  // folder that does not exist is no error but an empty optional, and std::get throws if another
  // alternative is held.
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadCookieFile(folder)), std::nullopt);
  // The length is spelled out because the zero byte would otherwise end the literal after "a". The
  // zero and the "\r\n" show that nothing treats the contents as text.
  const std::string bytes("a\0b\r\n", 5);
  // An empty optional from WriteCookieFile means success, a value is the error. The two missing
  // folder levels are made on the way.
  ASSERT_EQ(WriteCookieFile(folder, bytes), std::nullopt);
  EXPECT_EQ(FileText(folder / SharedCookieStore::kFileName), bytes);
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadCookieFile(folder)), bytes);
  // No file may remain under the new-file name once a write is done.
  EXPECT_FALSE(fs::exists(folder / SharedCookieStore::kNewFileName));
  // Each write counts as a save in the lock file, as the stores count theirs.
  ASSERT_EQ(WriteCookieFile(folder, "again"), std::nullopt);
  EXPECT_EQ(FileText(folder / SharedCookieStore::kLockFileName), "00000000000000000002\n");
  ASSERT_EQ(WriteCookieFile(folder, std::nullopt), std::nullopt);
  EXPECT_FALSE(fs::exists(folder / SharedCookieStore::kFileName));
  EXPECT_EQ(std::get<std::optional<std::string>>(ReadCookieFile(folder)), std::nullopt);
  ASSERT_EQ(WriteCookieFile(folder, std::nullopt), std::nullopt);  // deleting no file is no error
}

TEST(CookieFileTest, AStoreSeesEveryVersionWrittenBesideIt) {
  TemporaryFolder temporary;
  std::ostringstream out;
  VirtualClock clock(3'800'000'000u);
  // One store lives through all five rounds, so each Reload has to notice a file that changed
  // since the store last read it.
  SharedCookieStore store(clock, temporary.Path());
  // Only the one-digit value differs between versions; the times inside stay 1. Neither the size
  // nor the recorded times can therefore tell a store that the file is new.
  auto document = [](int value) {
    return "<KRO_Cookies><app>\n<KRO_Cookie_WriteTime>1</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>1"
           "</KRO_Cookie_ReadTime>\n<n><data>" +
           std::to_string(value) + "</data><KRO_Cookie_WriteTime>1</KRO_Cookie_WriteTime></n>\n</app>\n</KRO_Cookies>";
  };
  // The same size each time, written within one tick of the file clock.
  for (int value = 1; value <= 5; ++value) {
    ASSERT_EQ(WriteCookieFile(temporary.Path(), document(value)), std::nullopt);
    store.Reload();
    EXPECT_EQ(store.ReadCookie("app", "n"), std::to_string(value));
  }
}

TEST(CookieFileTest, AFileNoStoreReadsIsTooLargeAndAFolderInTheWayFails) {
  TemporaryFolder temporary;
  {
    // The block closes the stream, so the file has its full size before it is read.
    std::ofstream file(temporary.Path() / SharedCookieStore::kFileName, std::ios::binary);
    // Seeking to the limit and writing one byte gives a file of kMaxFileSize + 1 bytes without
    // writing all those before it.
    file.seekp(static_cast<std::streamoff>(SharedCookieStore::kMaxFileSize));
    file.put('x');
  }
  auto read = ReadCookieFile(temporary.Path());
  ASSERT_TRUE(std::holds_alternative<CookieFileTooLarge>(read));
  EXPECT_EQ(std::get<CookieFileTooLarge>(read).size, SharedCookieStore::kMaxFileSize + 1);
  std::ofstream(temporary.Path() / "plain") << "x";
  // The folder named here is a plain file, so no cookie file can be put inside it and the write
  // must return an error.
  EXPECT_TRUE(WriteCookieFile(temporary.Path() / "plain", "text").has_value());
}

// What stands at the file's name is looked at without waiting: a pipe there is reported,
// and so is each copy of a damaged file that is no plain file.
TEST(CookieFileTest, APipeIsReportedNotWaitedFor) {
  TemporaryFolder temporary;
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here: a
  // reader that simply opened the file would hang the test.
  ASSERT_EQ(mkfifo((temporary.Path() / SharedCookieStore::kFileName).c_str(), 0600), 0);
  EXPECT_EQ(std::get<std::string>(ReadCookieFile(temporary.Path())), "the cookie file is not a plain file");
  // Copies 2 and 4 exist while 1 and 3 do not, so the search must pass over gaps in the numbering
  // and not stop at the first one. The bad copy is listed with its error and does not hide the
  // good one after it.
  ASSERT_EQ(mkfifo(SharedCookieStore::SetAsidePath(temporary.Path(), 2).c_str(), 0600), 0);
  std::ofstream(SharedCookieStore::SetAsidePath(temporary.Path(), 4)) << "kept";
  const auto copies = ReadSetAsideCookieFiles(temporary.Path());
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].first, 2);
  EXPECT_EQ(std::get<std::string>(copies[0].second), "cookie file copy 2 is not a plain file");
  EXPECT_EQ(copies[1].first, 4);
  EXPECT_EQ(std::get<std::optional<std::string>>(copies[1].second), "kept");
}

}  // namespace
}  // namespace pelo::player
