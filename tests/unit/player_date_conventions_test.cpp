/*
 * Checks how a locale and a time zone are worked out from a machine's settings. The fixture
 * invents the machine: Read() lays out its files in a private folder, answers for its environment
 * variables and hands both to ReadDateConventions. The locale comes from the variables alone; the
 * zone comes from TZ, then the localtime link, then the timezone file, and is Etc/UTC when none of
 * them gives a known one. The last test leaves the fixture aside and goes through the real process
 * environment.
 */
#include "player/run/date_conventions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace pelo::player {
namespace {

namespace fs = std::filesystem;

// A machine of the test's making: environment variables, and a folder that holds what
// stands for /etc/localtime and /etc/timezone.
class ConventionsTest : public testing::Test {
 protected:
  fs::path folder;

  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    folder = fs::path(testing::TempDir()) / ("date_conventions_" + std::to_string(::getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  struct Machine {
    std::map<std::string, std::string> variables;
    std::optional<std::string> localtimeLink;  // the link's target
    bool localtimeIsAFile = false;
    std::optional<std::string> timezoneFile;
  };

  // Starts from an empty folder on each call, because a test reads many machines in turn: a link
  // left by the case before would make create_symlink throw, and a leftover file could supply a
  // zone.
  platform::DateConventions Read(const Machine& machine) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ConventionSources sources;
    sources.localtimePath = (folder / "localtime").string();
    sources.timezonePath = (folder / "timezone").string();
    // The target need not exist. A relative one such as ../usr/share/zoneinfo/Europe/Berlin leads
    // nowhere from this folder, so the zone has to come from the text of the link.
    if (machine.localtimeLink) fs::create_symlink(*machine.localtimeLink, sources.localtimePath);
    // A plain file has no target to take a name from, so the zone must come from the timezone
    // file.
    if (machine.localtimeIsAFile) std::ofstream(sources.localtimePath) << "TZif2";
    if (machine.timezoneFile) std::ofstream(sources.timezonePath) << *machine.timezoneFile;
    // Like getenv, this gives null for a variable that is not set and "" for one set to nothing.
    // The pointer leads into the machine's map, which outlives the call below.
    sources.variable = [&machine](const char* name) -> const char* {
      auto found = machine.variables.find(name);
      return found == machine.variables.end() ? nullptr : found->second.c_str();
    };
    return ReadDateConventions(sources);
  }
};

TEST_F(ConventionsTest, LocaleComesFromTheFirstSetting) {
  struct Case {
    std::map<std::string, std::string> variables;
    const char* locale;
  };
  // LC_ALL goes before LC_TIME, and that before LANG; an empty one is passed over and LC_MESSAGES
  // has no say. The name ends at '.' or '@', so fr_FR.UTF-8@euro gives fr_FR. C, POSIX, or nothing
  // at all gives en_US_POSIX, and a POSIX in LC_ALL counts as set, so LANG is not asked.
  const Case cases[] = {
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "fr_FR.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "de_DE"},
      {{{"LC_ALL", ""}, {"LC_TIME", "fr_FR.UTF-8@euro"}, {"LANG", "ja_JP.UTF-8"}}, "fr_FR"},
      {{{"LC_MESSAGES", "de_DE"}, {"LANG", "ja_JP.eucJP"}}, "ja_JP"},
      {{{"LANG", "sr_RS@latin"}}, "sr_RS"},
      {{{"LANG", "en_AU"}}, "en_AU"},
      {{{"LANG", "C.UTF-8"}}, "en_US_POSIX"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "de_DE.UTF-8"}}, "en_US_POSIX"},
      {{{"LANG", "C"}}, "en_US_POSIX"},
      {{{"LANG", ".UTF-8"}}, "en_US_POSIX"},
      {{}, "en_US_POSIX"},
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.variables = c.variables;
    machine.variables["TZ"] = "Europe/Berlin";
    EXPECT_EQ(Read(machine).locale, c.locale) << c.locale;
  }
}

TEST_F(ConventionsTest, ZoneComesFromTZOrElseTheSystem) {
  constexpr std::nullopt_t kUnset = std::nullopt;
  const std::string berlin = "../usr/share/zoneinfo/Europe/Berlin";
  struct Case {
    const char* what;
    std::optional<std::string> tz;
    std::optional<std::string> localtimeLink;
    bool localtimeIsAFile;
    std::optional<std::string> timezoneFile;
    const char* zone;
  };
  // A TZ that is set but names no known zone gives Etc/UTC and does not fall back on the system;
  // those cases carry the Berlin link to prove it. An empty or missing TZ does go on to the
  // system. There the link wins over the file, but a link to an unknown zone passes on to the
  // file, whose line is trimmed of blanks and its newline.
  const Case cases[] = {
      {"a name", "Australia/Sydney", berlin, false, kUnset, "Australia/Sydney"},
      {"a name after ':'", ":America/New_York", berlin, false, kUnset, "America/New_York"},
      {"a zone file", ":/usr/share/zoneinfo/Asia/Tokyo", kUnset, false, kUnset, "Asia/Tokyo"},
      {"a POSIX zone file", "/usr/share/zoneinfo/posix/Europe/Paris", kUnset, false, kUnset, "Europe/Paris"},
      {"a legacy name", "EST5EDT", kUnset, false, kUnset, "EST5EDT"},
      {"a POSIX rule", "JST-9", berlin, false, kUnset, "Etc/UTC"},
      {"a POSIX offset", "GMT+5", berlin, false, kUnset, "Etc/UTC"},  // not the library's made-up GMT+05:00
      {"an unknown name", "Nowhere/Land", berlin, false, kUnset, "Etc/UTC"},
      {"an unknown path", ":/nowhere/at/all", berlin, false, kUnset, "Etc/UTC"},
      {"empty: the system's link", "", berlin, false, kUnset, "Europe/Berlin"},
      {"unset: the system's link", kUnset, "/usr/share/zoneinfo/America/Sao_Paulo", false, "Asia/Tokyo\n",
       "America/Sao_Paulo"},
      {"a copied zone file", kUnset, kUnset, true, " America/New_York \n", "America/New_York"},
      {"a link to an unknown zone", kUnset, "/usr/share/zoneinfo/Nowhere/Land", false, "Australia/Sydney",
       "Australia/Sydney"},
      {"an unknown system zone", kUnset, kUnset, false, "Nowhere/Land\n", "Etc/UTC"},
      {"a long line", kUnset, kUnset, false, std::string(100000, 'x'), "Etc/UTC"},
      {"no system zone", kUnset, kUnset, false, kUnset, "Etc/UTC"},
  };
  for (const Case& c : cases) {
    Machine machine;
    machine.variables["LANG"] = "de_DE.UTF-8";
    if (c.tz) machine.variables["TZ"] = *c.tz;
    machine.localtimeLink = c.localtimeLink;
    machine.localtimeIsAFile = c.localtimeIsAFile;
    machine.timezoneFile = c.timezoneFile;
    EXPECT_EQ(Read(machine).zone, c.zone) << c.what;
  }
}

// TZ may name a link of its own, which stands for the zone file it leads to.
TEST_F(ConventionsTest, ZoneOfALinkNamedByTZ) {
  // The link's own name says nothing of a zone, and both system paths name a file that does not
  // exist, so Europe/Rome can come only from following the link.
  const fs::path link = folder / "my_zone";
  fs::create_symlink("/usr/share/zoneinfo/Europe/Rome", link);
  ConventionSources sources;
  sources.localtimePath = (folder / "none").string();
  sources.timezonePath = (folder / "none").string();
  const std::string tz = ":" + link.string();
  sources.variable = [&tz](const char* name) -> const char* {
    return std::string_view(name) == "TZ" ? tz.c_str() : nullptr;
  };
  EXPECT_EQ(ReadDateConventions(sources).zone, "Europe/Rome");
}

TEST(ZoneOfZoneFilePathTest, NameAfterTheZoneFilesFolder) {
  struct Case {
    const char* path;
    const char* zone;
  };
  // What stands before the zoneinfo folder does not matter, and a right/ just after it is dropped,
  // as the posix/ is in the zone cases above. A path without that folder gives an empty name.
  const Case cases[] = {{"/usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin"},
                        {"../usr/share/zoneinfo/Etc/UTC", "Etc/UTC"},
                        {"/usr/share/zoneinfo/right/America/New_York", "America/New_York"},
                        {"/var/db/timezone/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
                        {"/etc/localtime", ""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(ZoneOfZoneFilePath(c.path), c.zone) << c.path;
}

// The machine's own sources are the process environment.
TEST(MachineConventionsTest, ReadsTheProcessEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // An empty optional means that the variable was not set, so that it can be unset again rather
  // than left as an empty string.
  Saved saved[] = {{"LC_ALL", {}}, {"TZ", {}}};
  for (Saved& variable : saved) {
    // The value is copied into a string, since the pointer from getenv may not survive the setenv
    // calls below.
    if (const char* value = std::getenv(variable.name)) variable.value = value;
  }
  ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
  ::setenv("TZ", ":Australia/Sydney", 1);
  platform::DateConventions conventions = MachineDateConventions();
  // The environment belongs to the whole process, so it is put back before anything is checked,
  // and later tests see it as it was.
  for (const Saved& variable : saved) {
    if (variable.value) {
      ::setenv(variable.name, variable.value->c_str(), 1);
    } else {
      ::unsetenv(variable.name);
    }
  }
  EXPECT_EQ(conventions.locale, "fr_FR");
  EXPECT_EQ(conventions.zone, "Australia/Sydney");
}

}  // namespace
}  // namespace pelo::player
